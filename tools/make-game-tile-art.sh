#!/bin/bash
# Draws the arcade's twelve game tile pictures into app/assets/images/arcade/game_tiles/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clang++ -std=c++20 -O1 -fPIC "$root/tools/game-tile-art/game_tile_art.cpp" -o "$work/game_tile_art" \
  $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$root/app/assets/images/arcade/game_tiles"
QT_QPA_PLATFORM=offscreen "$work/game_tile_art" "$root/app/assets/images/arcade/game_tiles"
