#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it as a distribution would: lintian,
# desktop-file-validate and appstreamcli on what it installs; then installs it with apt, starts the
# installed program from its desktop entry's Exec line (offscreen, fresh HOME, private D-Bus
# session with an unlocked keyring) until its sign-in form accepts a key (the start-up probe's
# way), removes it and checks that nothing of it is left. Changes the machine: run as root.
# Usage: tools/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-build}" && pwd)
id=$(sed -n 's/^KESTROVA_DESKTOP_ID:STRING=//p' "$build_dir/CMakeCache.txt")
probe="$build_dir/bench/libbench_startup_probe.so"
[ -f "$probe" ] || cmake --build "$build_dir" --target bench_startup_probe

package_dir="$build_dir/package"
rm -rf "$package_dir"
(cd "$build_dir" && cpack -G DEB -B "$package_dir" >/dev/null)
deb=$(ls "$package_dir"/kestrova_*.deb)
echo "check-package: $(basename "$deb"), $(du -h "$deb" | cut -f1)"
dpkg-deb -f "$deb" Depends | sed 's/^/check-package: depends: /'

lintian --fail-on error "$deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/$id.desktop"
appstreamcli validate --no-net --explain "$unpacked/usr/share/metainfo/$id.metainfo.xml"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
files=$(dpkg-query -L kestrova)

exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$id.desktop" | sed 's/ *%[fFuUdDnNickvm]//g')
result="$unpacked/start-result"
status=0
# shellcheck disable=SC2086
QT_QPA_PLATFORM=offscreen KESTROVA_BENCH_RESULT="$result" \
  KESTROVA_BENCH_FRAME_OF=host-waiting-page,AuthScreen KESTROVA_BENCH_INPUT_FIELD=login-email \
  timeout 120 tools/private-session.sh --in-home env LD_PRELOAD="$probe" $exec_line || status=$?
if [ "$status" -ne 0 ] || ! grep -q '^ready ' "$result" 2>/dev/null; then
  echo "check-package: the installed program did not reach its sign-in form (status $status)" >&2
  apt-get remove -y -qq --purge kestrova >/dev/null || true
  exit 1
fi
echo "check-package: the installed program ($exec_line) showed its sign-in form"

apt-get remove -y -qq --purge kestrova >/dev/null
left=0
while IFS= read -r path; do
  [ -z "$path" ] || [ "$path" = "/." ] && continue
  if [ -e "$path" ] && ! [ -d "$path" ]; then echo "check-package: left behind: $path" >&2; left=1; fi
done <<< "$files"
for folder in /usr/lib/kestrova /usr/share/kestrova /usr/share/doc/kestrova; do
  if [ -e "$folder" ]; then echo "check-package: left behind: $folder" >&2; left=1; fi
done
[ "$left" -eq 0 ] || exit 1
echo "check-package: removed, nothing left outside the user's folders"
