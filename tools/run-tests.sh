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
QT_QPA_PLATFORM=offscreen exec "$(dirname "$0")/private-session.sh" \
  ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" "$@"
