#!/usr/bin/env bash
# Developer entry point.
#   tools/dev.sh run        install what is missing, build the program (and, when the build names no
#                           cloud origin, the local services), start them, then the program
#   tools/dev.sh test       install what is missing, build everything, run the whole test suite
#   tools/dev.sh test-asan  the same with AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   tools/dev.sh build      install what is missing and build only
#   tools/dev.sh layers     install what is missing and check that the app's includes follow its layers
#   tools/dev.sh package    install what is missing, build, and make the Debian package in build/package/
# Extra CMake options can be passed in KESTROVA_CMAKE_ARGS (for example -DKESTROVA_WERROR=ON).
# The local services listen on KESTROVA_LOCAL_PORT (default 7397) and keep their state in
# KESTROVA_LOCAL_DATA (default $XDG_DATA_HOME/kestrova-local-services); KESTROVA_LOCAL_RESET=1
# starts them again from their seed.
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

configure() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    # shellcheck disable=SC2086
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" ${KESTROVA_CMAKE_ARGS:-}
  elif [ -n "${KESTROVA_CMAKE_ARGS:-}" ]; then
    # shellcheck disable=SC2086
    cmake "$dir" "$@" ${KESTROVA_CMAKE_ARGS}
  fi
}

build() {
  local dir=$1; shift
  configure "$dir" "$@"
  cmake --build "$dir"
}

# The cloud origin the program will use: the run-time setting, else the build's.
cloud_origin() {
  if [ -n "${KESTROVA_CLOUD_API_ORIGIN+set}" ]; then
    printf '%s' "$KESTROVA_CLOUD_API_ORIGIN"
  else
    sed -n 's/^KESTROVA_CLOUD_API_ORIGIN:STRING=//p' build/CMakeCache.txt
  fi
}

# Whether the services on 127.0.0.1:$1 answer.
services_answer() {
  local line=""
  { exec 3<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || return 1
  printf 'GET /local/ready HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  IFS= read -r -t 2 line <&3 || true
  exec 3>&- 3<&-
  [[ "$line" == HTTP/1.?" 200"* ]]
}

# The program against the local services: both started, the services stopped when it ends.
run_with_local_services() {
  local port=${KESTROVA_LOCAL_PORT:-7397}
  local data=${KESTROVA_LOCAL_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrova-local-services}
  local args=(--port "$port" --data "$data")
  [ "${KESTROVA_LOCAL_RESET:-0}" = 1 ] && args+=(--reset)
  ./build/local/kestrova-local-services "${args[@]}" &
  local services=$!
  # shellcheck disable=SC2064
  trap "kill $services 2>/dev/null; wait $services 2>/dev/null" EXIT
  local waited=0
  until services_answer "$port"; do
    if ! kill -0 "$services" 2>/dev/null; then
      wait "$services" || true
      echo "dev.sh: the local services did not start (see above)" >&2
      exit 1
    fi
    if [ "$waited" -ge 300 ]; then
      echo "dev.sh: the local services did not answer on 127.0.0.1:$port within 30 s" >&2
      exit 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  echo
  echo "dev.sh: starting Kestrova against the local services; closing its window stops them."
  set -a
  # shellcheck disable=SC1091
  . "$data/program.env"
  set +a
  local status=0
  ./build/host/Kestrova "$@" || status=$?
  return "$status"
}

case "${1:-}" in
  run)
    ensure_packages
    configure build
    if [ -n "$(cloud_origin)" ]; then
      cmake --build build --target Kestrova
      exec ./build/host/Kestrova
    fi
    # No services named: the program and the local services only, not the tests, benchmarks and fuzzers.
    cmake --build build --target Kestrova kestrova-local-services
    shift
    run_with_local_services "$@"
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
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac
