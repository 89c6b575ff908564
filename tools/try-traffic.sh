#!/usr/bin/env bash
# Tries the counting service from the build tree without installing it:
# builds kalvine-traffic in build/ when it is missing, starts it on a bus of
# its own (as the tests do) and prints the rows of the interfaces named (by
# default the one of the default route) each time you press Enter. Ctrl-D
# or Ctrl-C stops it, which detaches its program from the kernel.
#
#   sudo tools/try-traffic.sh [interface...]
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="${BUILD:-$ROOT/build}"
PROGRAM="$BUILD/kalvine-traffic"

if [ "$(id -u)" -ne 0 ]; then
  echo "try-traffic: loading the counting program needs root: sudo $0 $*" >&2
  exit 1
fi
if [ ! -x "$PROGRAM" ]; then
  cmake -S "$ROOT" -B "$BUILD" >/dev/null
  cmake --build "$BUILD" --target kalvine-traffic
fi
interfaces=("$@")
if [ ${#interfaces[@]} -eq 0 ]; then
  default=$(ip route show default 2>/dev/null | sed -n 's/.* dev \([^ ]*\).*/\1/p' | head -n 1)
  interfaces=("${default:-lo}")
fi

TMP=$(mktemp -d)
cat >"$TMP/bus.conf" <<CONF
<busconfig><type>session</type><listen>unix:path=$TMP/bus</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
BUS_PID= SERVICE_PID=
cleanup() {
  [ -n "$SERVICE_PID" ] && kill -TERM "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID" 2>/dev/null
  [ -n "$BUS_PID" ] && kill -TERM "$BUS_PID" 2>/dev/null
  rm -rf "$TMP"
}
trap cleanup EXIT
dbus-daemon --config-file="$TMP/bus.conf" --nofork --print-address=1 >"$TMP/address" 2>/dev/null &
BUS_PID=$!
for _ in $(seq 50); do [ -s "$TMP/address" ] && break; sleep 0.1; done
ADDRESS=$(head -n 1 "$TMP/address")
DBUS_SYSTEM_BUS_ADDRESS=$ADDRESS "$PROGRAM" &
SERVICE_PID=$!
until busctl --address="$ADDRESS" status io.github.kalvine.Traffic >/dev/null 2>&1; do
  kill -0 "$SERVICE_PID" 2>/dev/null || exit 1
  sleep 0.1
done
echo "Counting on ${interfaces[*]}; Enter shows the rows, Ctrl-D stops."
while read -r _; do
  busctl --address="$ADDRESS" --json=short call io.github.kalvine.Traffic /io/github/kalvine/Traffic \
    io.github.kalvine.Traffic1 Counts as "${#interfaces[@]}" "${interfaces[@]}" |
    python3 -c 'import json, sys
for cgroup, program, interface, received, sent in json.load(sys.stdin)["data"][0]:
    print(f"{interface:<10} {received:>15,} in {sent:>15,} out  {program:<16} {cgroup}")'
done
