#!/usr/bin/env bash
# The programs' rows of a range read from years of history: builds
# bench/history/ in Release in build-bench/history/ and runs it. Prints a
# table; exits 0 whatever the figures.
#
#   bench/history/run.sh [ROUNDS]
#
# BENCH_NO_BUILD=1 runs what build-bench/history/ already holds.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD="$ROOT/build-bench/history"

command -v cmake >/dev/null || { echo "bench: cmake is missing" >&2; exit 1; }
if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
  echo "== Building the history's reads (Release, $BUILD)"
  cmake -S "$ROOT/bench/history" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" >/dev/null
fi
"$BUILD/reads" "$@"
exit 0
