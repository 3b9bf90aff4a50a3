#!/usr/bin/env bash
# Runs one benchmark of a build folder inside a private D-Bus session with an unlocked
# gnome-keyring and a scratch HOME, offscreen, so the benchmarks use a real Secret Service and
# never the developer's own keyring or files.
# Usage: bench/run-bench.sh [BUILD_DIR] BENCHMARK [arguments...]
#   e.g. bench/run-bench.sh build bench_startup --runs 15
set -euo pipefail
build_dir=build
if [ $# -ge 2 ] && [ -d "$1" ]; then
  build_dir=$1
  shift
fi
[ $# -ge 1 ] || { sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
program="$(cd "$build_dir" && pwd)/bench/$1"
shift
[ -x "$program" ] || { echo "run-bench: $program is not built (cmake --build $build_dir --target $(basename "$program"))" >&2; exit 2; }
QT_QPA_PLATFORM=offscreen exec "$(dirname "$0")/../tools/private-session.sh" "$program" "$@"
