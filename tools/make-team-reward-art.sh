#!/bin/bash
# Draws the Team shop's built-in reward pictures into app/assets/images/family/team_rewards/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clang++ -std=c++20 -O1 -fPIC "$root/tools/team-reward-art/team_reward_art.cpp" -o "$work/team_reward_art" \
  $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$root/app/assets/images/family/team_rewards"
QT_QPA_PLATFORM=offscreen "$work/team_reward_art" "$root/app/assets/images/family/team_rewards"
