#!/usr/bin/env bash
# Developer entry point.
#   tools/dev.sh run        install what is missing, build, start the application
#   tools/dev.sh test       install what is missing, build, run the whole test suite
#   tools/dev.sh test-asan  the same with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   tools/dev.sh build      install what is missing and build only
#   tools/dev.sh layers     install what is missing and check that the app's includes follow its layers
#   tools/dev.sh package    install what is missing, build, and make the Debian package in build/package/
# Extra CMake options can be passed in KESTROVA_CMAKE_ARGS (for example -DKESTROVA_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

missing_packages() {
  local wanted
  wanted=$(grep -v -e '^#' -e '^[[:space:]]*$' tools/debian-packages.txt)
  # shellcheck disable=SC2086
  dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' $wanted 2>/dev/null | awk '$1 == "ii" { print $2 }' > /tmp/kestrova-installed.$$ || true
  for p in $wanted; do
    grep -qx "$p" /tmp/kestrova-installed.$$ || echo "$p"
  done
  rm -f /tmp/kestrova-installed.$$
}

ensure_packages() {
  local missing
  missing=$(missing_packages | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  echo "dev.sh: installing missing packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo=sudo; else
      echo "dev.sh: please install as root: apt-get install -y --no-install-recommends $missing" >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo apt-get install -y -qq --no-install-recommends $missing
}

build() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" ${KESTROVA_CMAKE_ARGS:-}
  elif [ -n "${KESTROVA_CMAKE_ARGS:-}" ]; then
    # shellcheck disable=SC2086
    cmake "$dir" "$@" ${KESTROVA_CMAKE_ARGS}
  fi
  cmake --build "$dir"
}

case "${1:-}" in
  run)
    ensure_packages
    build build
    exec ./build/host/Kestrova
    ;;
  build)
    ensure_packages
    build build
    ;;
  test)
    ensure_packages
    build build
    exec tools/run-tests.sh build
    ;;
  package)
    ensure_packages
    build build
    (cd build && cpack -G DEB -B "$root/build/package")
    ls "$root"/build/package/kestrova_*.deb
    ;;
  layers)
    ensure_packages
    exec python3 tools/check-layers.py
    ;;
  test-asan)
    ensure_packages
    build build-asan -DKESTROVA_SANITIZE=ON -DKESTROVA_BUILD_BENCH=OFF -DKESTROVA_BUILD_FUZZ=OFF
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 exec tools/run-tests.sh build-asan
    ;;
  *)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
