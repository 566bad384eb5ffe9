#!/usr/bin/env bash
# Figures of what a build costs: the CPU time of a clean build of everything (the program, the
# pages, the tests and the benchmarks), and the wall time of the rebuild after touching the
# central header src/base/result.hpp.
#
#   bench/build_cost/build_figures.sh [JOBS [CMAKE_ARGUMENT...]]
#       JOBS: parallel jobs, the number of cores by default; the CMake arguments go to the
#       configure step (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON, say, to compare)
#
# It builds in a directory of its own under TMPDIR and puts the header's time stamp back after,
# so the project's own build/ is left as it was. Other work on the machine changes the figures:
# the load average is printed with them.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${1:-$(nproc)}
shift || true
dir=${TMPDIR:-/tmp}/varnok-build-figures
header=src/base/result.hpp
stamp=$(mktemp)
touch -r "$header" "$stamp"
trap 'touch -r "$stamp" "$header"; rm -f "$stamp"' EXIT

# Runs the build; prints "<wall s> <CPU s> <steps>".
timed_build() {
  local log times steps
  log=$(mktemp)
  times=$( { /usr/bin/time -f '%e %U %S' cmake --build "$dir" -j "$jobs" >"$log"; } 2>&1 | tail -n 1)
  steps=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 | sed 's|.*/||; s|]||')
  rm -f "$log"
  read -r wall user system <<<"$times"
  echo "$wall $(echo "$user + $system" | bc) ${steps:-0}"
}

minutes() { echo "scale=1; $1 / 60" | bc; }

rm -rf "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $jobs jobs"
read -r wall cpu steps <<<"$(timed_build)"
echo "clean build: $(minutes "$cpu") CPU-minutes, ${wall} s wall, $steps steps"
touch "$header"
read -r wall cpu steps <<<"$(timed_build)"
echo "touch $header: ${wall} s wall, $(minutes "$cpu") CPU-minutes, $steps steps"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
