#!/usr/bin/env bash
# Measures the meter against the floor of its toolkit: a bare Qt 6 strip of
# four labels and a one-second timer (bench/floor/). Both are built in
# Release in build-bench/, then run side by side on a virtual X server of
# the script's own with the hot keys on: start-up to the window mapped,
# memory, CPU and context switches over an idle minute. As root it measures
# off line (an empty network namespace), on line (a namespace with a veth
# link up, named by Link=) and on line with the system services the meter
# follows: ModemManager with a simulated modem whose network and signal
# change every 10 s, and NetworkManager holding the link up, on a private
# system bus (bench/services/); otherwise off line only. Then the cost of a
# history that grew for years: the strip's start-up and the statistics
# window (kalvine --statistics) with an empty history against histories of
# 20,000 and 200,000 connections (bench/make_history.py), off line. Prints
# tables with the ratios and the targets, and exits 0 whatever the figures.
#
#   sudo bench/run.sh      off line, on line, on line with the services
#   bench/run.sh           off line only
#
# BENCH_STARTS (7) and BENCH_SECONDS (60) change the number of starts and
# the length of the idle window; BENCH_HISTORY_STARTS (9) and
# BENCH_HISTORY_ROWS (20000,200000) the starts and the sizes of the history
# part; BENCH_NO_BUILD=1 measures the binaries already in build-bench/
# without building.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build-bench"
STARTS=${BENCH_STARTS:-7}
IDLE_SECONDS=${BENCH_SECONDS:-60}
HISTORY_STARTS=${BENCH_HISTORY_STARTS:-9}
HISTORY_ROWS=${BENCH_HISTORY_ROWS:-20000,200000}
LINK=kalv0

for tool in cmake Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian: cmake, xvfb, python3)" >&2; exit 1; }
done
IP=$(command -v ip || true)
[ -z "$IP" ] && [ -x /usr/sbin/ip ] && IP=/usr/sbin/ip
ROOT_USER=0
if [ "$(id -u)" -eq 0 ]; then
  if [ -z "$IP" ]; then
    echo "bench: the ip command is missing (Debian: iproute2)" >&2
    exit 1
  fi
  # The measure with the services watches the bus over its idle window.
  for tool in busctl dbus-monitor; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian: systemd, dbus-bin)" >&2; exit 1; }
  done
  ROOT_USER=1
fi

if [ "${BENCH_NO_BUILD:-0}" != 1 ]; then
  echo "== Building the meter and the floor (Release, $BUILD)"
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" --target kalvine --parallel "$(nproc)" >/dev/null
  cmake -S "$ROOT/bench/floor" -B "$BUILD/floor" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD/floor" >/dev/null
  if [ "$ROOT_USER" -eq 1 ]; then
    cmake -S "$ROOT/bench/services" -B "$BUILD/services" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$BUILD/services" >/dev/null
  fi
fi
programs=("$BUILD/kalvine" "$BUILD/floor/floor")
[ "$ROOT_USER" -eq 1 ] && programs+=("$BUILD/services/services")
for program in "${programs[@]}"; do
  [ -x "$program" ] || { echo "bench: $program is missing" >&2; exit 1; }
done

TMP=$(mktemp -d "${TMPDIR:-/tmp}/kalvine-bench.XXXXXX")
XVFB_PID=
MEASURE_PID=
SERVICES_PID=
NAMESPACES=()

# Ends the services helper and waits for it: it stops ModemManager,
# NetworkManager, polkit's mock and the bus first. One that hangs is killed,
# and its children, which it set to end with it, follow.
stop_services() {
  [ -n "$SERVICES_PID" ] || return 0
  kill -TERM "$SERVICES_PID" 2>/dev/null || true
  for _ in $(seq 300); do
    kill -0 "$SERVICES_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$SERVICES_PID" 2>/dev/null || true
  wait "$SERVICES_PID" 2>/dev/null || true
  SERVICES_PID=
}

# Everything the script started, by pid: the measuring process, whatever it
# started that still runs, the services, the X server; then the namespaces
# and the folder.
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  set +e
  if [ -n "$MEASURE_PID" ] && kill -0 "$MEASURE_PID" 2>/dev/null; then
    kill -TERM "$MEASURE_PID"
    wait "$MEASURE_PID" 2>/dev/null
  fi
  if [ -f "$TMP/pids" ]; then
    local pid comm
    while read -r pid; do
      comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
      case "$comm" in kalvine | floor) kill -KILL "$pid" 2>/dev/null ;; esac
    done <"$TMP/pids"
  fi
  stop_services
  if [ -n "$XVFB_PID" ]; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  local ns
  for ns in "${NAMESPACES[@]}"; do
    "$IP" netns del "$ns" 2>/dev/null
  done
  rm -rf "$TMP"
}
trap cleanup EXIT
trap 'echo "bench: interrupted" >&2; exit 130' INT TERM HUP

# An X server of our own; it writes its display number once it accepts
# clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$TMP/display" 2>"$TMP/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$TMP/display" ] && break
  kill -0 "$XVFB_PID" 2>/dev/null || { cat "$TMP/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
[ -s "$TMP/display" ] || { echo "bench: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$TMP/display")"
export DISPLAY
# Qt wants a private runtime folder and warns at every start without one.
export XDG_RUNTIME_DIR="$TMP/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The meter in a folder of its own, so kalvine.ini and kalvine.log land
# there. Alt=3: double-clicks and the hot keys, so the XInput listener runs.
mkdir "$TMP/meter"
cp "$BUILD/kalvine" "$TMP/meter/kalvine"
printf '%s\r\n' \
  '[ostatok]' 'OstR=100' 'OstK=00' '' \
  '[show]' 'Time=1' 'Money=1' 'Ostat=1' 'Tsys=1' '' \
  '[other]' 'Kor=0' 'Left=600' 'Top=300' 'Language=0' 'Alt=3' "Link=$LINK" '' \
  '[tarif]' '00:00 - 24:00   360,00=1' '' >"$TMP/meter/kalvine.ini"

# measure LABEL FILE [NAMESPACE [SYSTEM_BUS]]
measure() {
  local args=(run --label "$1" --out "$2" --meter "$TMP/meter/kalvine" --floor "$BUILD/floor/floor"
    --pids "$TMP/pids" --starts "$STARTS" --seconds "$IDLE_SECONDS")
  [ $# -gt 2 ] && args+=(--netns "$3")
  [ $# -gt 3 ] && args+=(--bus "$4")
  echo "== Measuring $1: $STARTS starts of each, then ${IDLE_SECONDS} s idle side by side (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  # In the background, so Ctrl-C reaches the trap at once.
  python3 "$ROOT/bench/measure.py" "${args[@]}" &
  MEASURE_PID=$!
  wait "$MEASURE_PID"
  MEASURE_PID=
}

# measure_history FILE [NAMESPACE]
measure_history() {
  local args=(history --meter "$TMP/meter/kalvine" --work "$TMP/histories" --out "$1"
    --pids "$TMP/pids" --starts "$HISTORY_STARTS" --rows "$HISTORY_ROWS")
  [ $# -gt 1 ] && args+=(--netns "$2")
  mkdir -p "$TMP/histories"
  echo "== Measuring the history: empty against $HISTORY_ROWS connections, $HISTORY_STARTS starts of each (load average $(cut -d' ' -f1-3 /proc/loadavg))"
  python3 "$ROOT/bench/measure.py" "${args[@]}" &
  MEASURE_PID=$!
  wait "$MEASURE_PID"
  MEASURE_PID=
}

results=()
if [ "$ROOT_USER" -eq 1 ]; then
  # Off line: a namespace with nothing but its loopback, where the link
  # Link= names does not exist.
  off="kalvine-bench-off-$$"
  "$IP" netns add "$off"
  NAMESPACES+=("$off")
  measure "off line" "$TMP/off.json" "$off"
  results+=("$TMP/off.json")

  # On line: a veth pair with both ends up, so the link has its carrier.
  on="kalvine-bench-on-$$"
  "$IP" netns add "$on"
  NAMESPACES+=("$on")
  "$IP" -n "$on" link add "$LINK" type veth peer name kalv1
  "$IP" -n "$on" link set "$LINK" up
  "$IP" -n "$on" link set kalv1 up
  measure "on line" "$TMP/on.json" "$on"
  results+=("$TMP/on.json")

  # On line with the services, in the same namespace: ModemManager and its
  # simulated modem, NetworkManager holding the link up with a profile of
  # its own, polkit's mock and the bus, all the helper's. It prints the
  # bus's address once the modem is registered and the link activated.
  echo "== Starting ModemManager with a simulated modem and NetworkManager on a private system bus"
  mkdir "$TMP/services"
  TMPDIR="$TMP/services" "$BUILD/services/services" --netns "$on" --link "$LINK" \
    >"$TMP/services/address" 2>"$TMP/services/log" &
  SERVICES_PID=$!
  for _ in $(seq 1200); do
    [ -s "$TMP/services/address" ] && break
    kill -0 "$SERVICES_PID" 2>/dev/null || break
    sleep 0.1
  done
  bus=$(head -n1 "$TMP/services/address")
  if [ -n "$bus" ]; then
    sed 's/^services: /   /' "$TMP/services/log"
    measure "on line, ModemManager and NetworkManager on a private bus" "$TMP/services.json" "$on" "$bus"
    results+=("$TMP/services.json")
  else
    echo "bench: the services did not start; no measure with them:" >&2
    sed 's/^/  /' "$TMP/services/log" >&2
  fi
  stop_services

  measure_history "$TMP/history.json" "$off"
  results+=("$TMP/history.json")
else
  if [ -e "/sys/class/net/$LINK" ]; then
    echo "bench: this machine has an interface $LINK, so the meter would count; stopping" >&2
    exit 1
  fi
  echo "bench: not root: measuring off line only (Link=$LINK names no interface here);"
  echo "       run 'sudo bench/run.sh' for the on-line part as well."
  measure "off line" "$TMP/off.json"
  results+=("$TMP/off.json")
  measure_history "$TMP/history.json"
  results+=("$TMP/history.json")
fi

echo
echo "== Kalvine against the floor of Qt 6 Widgets, $(date '+%Y-%m-%d %H:%M')"
echo "   machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), Linux $(uname -r)"
qt=(/usr/lib/*/libQt6Core.so.6.*)
echo "   Qt ${qt[0]##*.so.}, X server Xvfb $DISPLAY without a window manager"
python3 "$ROOT/bench/measure.py" report "${results[@]}"
for errors in "$TMP/meter/stderr.txt" "$TMP/histories/stderr.txt"; do
  if [ -s "$errors" ]; then
    echo
    echo "Standard error of the programs, $(basename "$(dirname "$errors")") (times seen):"
    sort "$errors" | uniq -c | sed 's/^ */  /'
  fi
done
exit 0
