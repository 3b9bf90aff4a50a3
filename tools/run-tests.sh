#!/usr/bin/env bash
# Runs CTest for a build folder inside a private D-Bus session with an unlocked gnome-keyring,
# offscreen, so the tests use a real Secret Service and never the developer's own keyring.
# Usage: tools/run-tests.sh [BUILD_DIR] [extra ctest arguments...]
set -euo pipefail
build_dir=${1:-build}
shift || true
build_dir=$(cd "$build_dir" && pwd)
command -v ctest >/dev/null || { echo "run-tests: 'ctest' is missing (run tools/dev.sh test to install it)" >&2; exit 2; }

# At most 8 tests at once: every test of the run shares the one keyring daemon of this session
# (it serves one request at a time) and the GUI tests start thread pools of their own, so more
# at once only lengthens the waits of each test toward its limits.
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
# The look walk's entries spend most of their minutes waiting on the pages they draw (a few per cent
# of a core each): on a machine of fewer cores than that, the whole suite runs them in a run of their
# own beside the other tests, in the slots the cores leave free, so they do not hold the few slots the
# other tests need.
walk_jobs=$((8 - jobs))
if [ $# -gt 0 ] || [ "$walk_jobs" -lt 2 ]; then
  QT_QPA_PLATFORM=offscreen exec "$(dirname "$0")/private-session.sh" \
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" "$@"
fi
QT_QPA_PLATFORM=offscreen exec "$(dirname "$0")/private-session.sh" bash -c '
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$2" -R "^look_walk" &
  walk=$!
  status=0
  ctest --test-dir "$1" --output-on-failure --no-tests=error -j "$3" -E "^look_walk" || status=$?
  wait "$walk" || status=$?
  exit "$status"
' run-tests "$build_dir" "$walk_jobs" "$jobs"
