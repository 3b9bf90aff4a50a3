#!/usr/bin/env bash
# What a clean build costs, and whether a second checkout reuses the compiler cache.
#
#   tools/build-cost.sh [REV] [-- extra CMake options]
#
# Clones REV (default HEAD) of this repository into a temporary folder, builds it from an empty
# build folder with a private, empty compiler cache, then clones it again into another folder and
# builds that with the same cache, as CI does after a developer's build. Prints build steps, CPU
# seconds (user+sys of the build and every compiler it starts), wall seconds, lines of C++, CPU
# seconds per 1,000 lines, the ten slowest translation units and the second build's cache hit rate.
# Uncommitted changes are not measured. The temporary folders are removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

rev=HEAD
if [ $# -gt 0 ] && [ "$1" != "--" ]; then rev=$1; shift; fi
[ "${1:-}" = "--" ] && shift
extra_cmake=("$@")

for tool in git cmake ninja /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "build-cost: '$tool' is missing (run tools/dev.sh build once)" >&2; exit 2; }
done
commit=$(git rev-parse --verify "$rev^{commit}") || { echo "build-cost: unknown revision '$rev'" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrova-build-cost.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export CCACHE_DIR="$scratch/ccache"
have_ccache=0
command -v ccache >/dev/null && have_ccache=1

checkout() {
  git clone -q --no-checkout "$root" "$1"
  git -C "$1" checkout -q --detach "$commit"
}

configure() {
  cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_WERROR=ON \
    "${extra_cmake[@]}" >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; exit 1; }
}

timed_build() {
  /usr/bin/time -f "%U %S %e" -o "$2" cmake --build "$1/build" >"$scratch/build.log" 2>&1 \
    || { tail -n 40 "$scratch/build.log" >&2; echo "build-cost: the build failed" >&2; exit 1; }
}

echo "build-cost: commit $(git rev-parse --short "$commit"), $(nproc) cores"
checkout "$scratch/first"
configure "$scratch/first"
[ "$have_ccache" = 1 ] && ccache -z >/dev/null
timed_build "$scratch/first" "$scratch/first.time"
read -r user sys wall <"$scratch/first.time"

# One line per build edge in the log (an edge with several outputs is listed once per output).
steps=$(awk 'NR > 1 && !seen[$1 " " $2 " " $5]++' "$scratch/first/build/.ninja_log" | wc -l)
lines=$(cd "$scratch/first" && find app host tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 \
  | xargs -0 cat | wc -l)
cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')
per_k=$(awk -v c="$cpu" -v l="$lines" 'BEGIN { printf "%.1f", c * 1000 / l }')

echo
echo "Clean build"
printf '  build steps            %s\n' "$steps"
printf '  CPU seconds            %s (user %.0f, sys %.0f)\n' "$cpu" "$user" "$sys"
printf '  wall seconds           %.0f\n' "$wall"
printf '  lines of C++           %s (app/, host/, tests/, bench/)\n' "$lines"
printf '  CPU s per 1,000 lines  %s\n' "$per_k"
echo
echo "Ten slowest translation units (wall seconds while the build ran in parallel)"
awk 'NR > 1 && $4 ~ /\.o$/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$scratch/first/build/.ninja_log" \
  | sort -rn | head -n 10

echo
if [ "$have_ccache" = 1 ]; then
  checkout "$scratch/second"
  configure "$scratch/second"
  ccache -z >/dev/null
  timed_build "$scratch/second" "$scratch/second.time"
  read -r user2 sys2 wall2 <"$scratch/second.time"
  stats=$(ccache --print-stats)
  hits=$(awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { n += $2 } END { print n + 0 }' <<<"$stats")
  misses=$(awk '$1 == "cache_miss" { print $2 }' <<<"$stats")
  total=$((hits + misses))
  rate=$(awk -v h="$hits" -v t="$total" 'BEGIN { if (t == 0) print "n/a"; else printf "%.1f%%", 100 * h / t }')
  echo "Second build from a fresh clone in another folder, same cache"
  printf '  compiles               %s (hits %s, misses %s)\n' "$total" "$hits" "$misses"
  printf '  cache hit rate         %s\n' "$rate"
  printf '  CPU seconds            %.0f\n' "$(awk -v u="$user2" -v s="$sys2" 'BEGIN { print u + s }')"
  printf '  wall seconds           %.0f\n' "$wall2"
else
  echo "ccache is not installed: no second build, no cache hit rate"
fi
