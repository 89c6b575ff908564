#!/usr/bin/env bash
# Fuzzes the settings file with libFuzzer: builds the fuzz target with clang in
# build-fuzz/, then feeds it changed copies of the seed files.
#   tools/fuzz.sh           runs until stopped (Ctrl-C) or until it finds a fault
#   tools/fuzz.sh SECONDS   runs at most that long
#   tools/fuzz.sh --brief   runs about 30 seconds; fails on any finding
# The corpus grows in build-fuzz/corpus; inputs that crash, hang or break a
# check land in build-fuzz/findings.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

FUZZ_BUILD="$ROOT/build-fuzz"
CORPUS="$FUZZ_BUILD/corpus"
FINDINGS="$FUZZ_BUILD/findings"

seconds=0
case "${1:-}" in
  "") ;;
  --brief) seconds=30 ;;
  *[!0-9]*)
    echo "usage: $0 [SECONDS | --brief]" >&2
    exit 2
    ;;
  *) seconds=$1 ;;
esac

install_packages
if [ ! -f "$FUZZ_BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -DKALVINE_FUZZ=ON >/dev/null
fi
cmake --build "$FUZZ_BUILD" --parallel 1 --target FuzzSettings

mkdir -p "$CORPUS" "$FINDINGS"
cp "$ROOT"/tests/settings/data/ini/*.ini "$ROOT"/tests/fuzz/corpus/*.ini "$CORPUS/"

# The target saves its file three times an input: memory is faster than disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"
# Allocation stacks of one frame: Qt is built without frame pointers, so deeper
# stacks through it are garbage, and every new one slows and grows the
# sanitizer's stack store run after run. A replay of a finding shows them whole.
export ASAN_OPTIONS="malloc_context_size=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

args=(-dict="$ROOT/tests/fuzz/settings.dict" -artifact_prefix="$FINDINGS/" -timeout=10
      -rss_limit_mb=2048 -print_final_stats=1)
if [ "$seconds" -gt 0 ]; then
  args+=(-max_total_time="$seconds")
fi

status=0
"$FUZZ_BUILD/FuzzSettings" "${args[@]}" "$CORPUS" || status=$?
# 72: stopped by Ctrl-C, which is how an open-ended run ends.
if [ "$status" -eq 72 ] && [ "$seconds" -eq 0 ]; then
  status=0
fi
if [ "$status" -ne 0 ]; then
  echo "FuzzSettings found a fault (exit $status); its input is in $FINDINGS/." >&2
  echo "Replay it with: ASAN_OPTIONS=fast_unwind_on_malloc=0 $FUZZ_BUILD/FuzzSettings $FINDINGS/<file>" >&2
fi
exit "$status"
