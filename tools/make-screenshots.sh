#!/usr/bin/env bash
# Takes the program's pictures from the running program: the local services' test walks the centre
# staff, the parent and the child through the real program against the real local services and saves
# what the window shows into docs/screenshots/ (the README's picture and the desktop metadata's
# screenshots: centre-dashboard.png, lesson.png, family-home.png).
# Usage: tools/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
mkdir -p docs/screenshots
cmake --build "$build_dir"
KESTROVA_LOCAL_TEST_PICTURES="$(pwd)/docs/screenshots" tools/run-tests.sh "$build_dir" -R '^local_services$'
ls -l docs/screenshots
