#!/usr/bin/env bash
# Runs CTest for a build folder inside a private D-Bus session with an unlocked gnome-keyring,
# offscreen, so the tests use a real Secret Service and never the developer's own keyring.
# Usage: tools/run-tests.sh [BUILD_DIR] [extra ctest arguments...]
set -euo pipefail
build_dir=${1:-build}
shift || true
build_dir=$(cd "$build_dir" && pwd)

for tool in dbus-run-session gnome-keyring-daemon ctest; do
  command -v "$tool" >/dev/null || { echo "run-tests: '$tool' is missing (run tools/dev.sh test to install it)" >&2; exit 2; }
done

export KESTROVA_CTEST_BUILD_DIR="$build_dir"
export KESTROVA_CTEST_ARGS="$*"
exec dbus-run-session -- bash -c '
  set -euo pipefail
  scratch=$(mktemp -d)
  trap "rm -rf \"$scratch\"" EXIT
  export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
  mkdir -p "$HOME/.local/share/keyrings" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
  eval "$(printf "ci\n" | gnome-keyring-daemon --unlock --components=secrets)"
  export QT_QPA_PLATFORM=offscreen
  # At most 8 tests at once: every test of the run shares the one keyring daemon of this session
  # (it serves one request at a time) and the GUI tests start thread pools of their own, so more
  # at once only lengthens the waits of each test toward its limits.
  jobs=$(nproc 2>/dev/null || echo 2)
  if [ "$jobs" -gt 8 ]; then jobs=8; fi
  # shellcheck disable=SC2086
  ctest --test-dir "$KESTROVA_CTEST_BUILD_DIR" --output-on-failure --no-tests=error -j "$jobs" $KESTROVA_CTEST_ARGS
'
