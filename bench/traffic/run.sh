#!/usr/bin/env bash
# The cost of counting each program's bytes: builds kalvine-traffic in
# Release (build-bench/, as bench/run.sh does) and runs measure.py, which
# sends with iperf3 over a veth link, bulk TCP and 64-byte UDP datagrams,
# with the counting program attached and without, in alternating rounds,
# and counts the service's wake-ups while idle.
# Needs root (network namespaces, eBPF). Prints tables; exits 0 whatever the
# figures.
#
#   sudo bench/traffic/run.sh
#
# BENCH_TRAFFIC_ROUNDS (12) rounds of each; BENCH_TRAFFIC_SECONDS (5) seconds
# an iperf3 run; BENCH_SECONDS (60) the idle window; BENCH_NO_BUILD=1
# measures the program already in build-bench/.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD="$ROOT/build-bench"

if [ "$(id -u)" -ne 0 ]; then
  echo "bench: the counting service and the network namespaces need root" >&2
  exit 1
fi
for tool in cmake python3 dbus-daemon busctl iperf3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 1; }
done
if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
  echo "== Building kalvine-traffic (Release, $BUILD)"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target kalvine-traffic --parallel "$(nproc)" >/dev/null
fi
exec python3 "$ROOT/bench/traffic/measure.py" "$BUILD/kalvine-traffic"
