#!/usr/bin/env bash
# Takes the pictures in docs/screenshots/ from the real program: builds Kalvine
# optimised in build-release/, then, on a virtual screen of its own, runs a
# copy of it in a temporary folder with a settings file and a connection
# history written here, and photographs the strip, the options dialog and the
# statistics window in Russian and in English.
BUILD="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-release"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

OUT="$ROOT/docs/screenshots"
# The statistics window opens 680 pixels high: the screen must hold it whole.
SCREEN_SIZE="1280x800x24"

if [ "${1:-}" != --on-virtual-screen ]; then
  # sqlite3 writes the history the statistics show.
  PACKAGES+=(sqlite3)
  install_packages
  # The Russian pictures show numbers as a Russian desktop does.
  generate_locales
  configure -DCMAKE_BUILD_TYPE=Release -DKALVINE_SANITIZE=OFF
  build
  # ModemManager with a simulated modem for the statistics window's modem
  # (bench/services); it needs root, and the pictures go without it else.
  if [ "$(id -u)" -eq 0 ]; then
    cmake -S "$ROOT/bench/services" -B "$BUILD/services" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$BUILD/services" --parallel "$(nproc)" >/dev/null
  fi
  mkdir -p "$OUT"
  # The same script again, on a screen that xvfb-run starts and ends.
  xvfb-run -a -s "-screen 0 $SCREEN_SIZE" "${BASH_SOURCE[0]}" --on-virtual-screen
  echo "Screenshots: $OUT"
  ls -l "$OUT"
  exit 0
fi

DIR=$(mktemp -d -t kalvine-screenshots.XXXXXX)
METER=""
SERVICES=""
HISTORY="$DIR/kalvine-history.sqlite"

# Whatever happens, no copy of the program outlives the script, nor its folder.
cleanup() {
  if [ -n "$METER" ] && kill -0 "$METER" 2>/dev/null; then
    kill -TERM "$METER" 2>/dev/null || true
    wait "$METER" 2>/dev/null || true
  fi
  if [ -n "$SERVICES" ] && kill -0 "$SERVICES" 2>/dev/null; then
    kill -TERM "$SERVICES" 2>/dev/null || true
    wait "$SERVICES" 2>/dev/null || true
  fi
  rm -rf "$DIR"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "screenshots: $*" >&2
  exit 1
}

cp "$BUILD/kalvine" "$DIR/kalvine"

# locale LANGUAGE: the locale a desktop in that language would run with.
locale_of() {
  if [ "$1" = ru ]; then echo ru_RU.UTF-8; else echo en_US.UTF-8; fi
}

# write_settings LANGUAGE [PAGE]: a balance of 245,50, three tariffs with the day one
# in force, the strip 200 pixels from the left and 100 from the top (3000 and
# 1500 twips), a low-balance warning at 50,00. No interface is named kalvine-
# none0, so the meter stays off line and Enter opens the options. The
# statistics window opens on PAGE, Overview when none is given.
write_settings() {
  local language=0 page="${2:-PageOverview}"
  [ "$1" = ru ] && language=1
  printf '%s\r\n' \
    '[ostatok]' 'OstR=245' 'OstK=50' '' \
    '[show]' 'Time=1' 'Money=1' 'Ostat=1' 'Tsys=1' '' \
    '[other]' 'Kor=5' 'Left=3000' 'Top=1500' "Language=$language" 'Alt=1' 'Link=kalvine-none0' '' \
    '[tarif]' '23:00 - 08:00   012,00=0' '08:00 - 18:00   024,00=1' '18:00 - 23:00   018,50=0' '' \
    '[files]' '/usr/bin/x-www-browser=0' '' \
    '[limits]' 'Warn=50,00' 'HangUp=0' '' \
    '[mobile]' 'PerMB=0,10' 'AllowanceMB=5000' 'RoamHour=60,00' 'RoamMB=9,90' 'Ussd=*100#' '' \
    '[statistics]' "Page=$page" '' >"$DIR/kalvine.ini"
}

# start_meter LANGUAGE: starts the strip and waits until it is shown.
start_meter() {
  write_settings "$1"
  (cd "$DIR" && exec env LANG="$(locale_of "$1")" LC_ALL="$(locale_of "$1")" ./kalvine) &
  METER=$!
  STRIP=$(timeout 20 xdotool search --sync --onlyvisible --pid "$METER" --class kalvine | head -n 1) ||
    fail "the strip did not show"
  [ -n "$STRIP" ] || fail "the strip did not show"
}

# stop_meter: ends the meter as a logout would, and checks that it exited well.
stop_meter() {
  kill -TERM "$METER"
  local rc=0
  wait "$METER" || rc=$?
  METER=""
  [ "$rc" -eq 0 ] || fail "the meter exited with $rc"
}

# wait_window NAME: the shown window whose title is exactly NAME.
wait_window() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || fail "no window \"$1\""
  [ -n "$id" ] || fail "no window \"$1\""
  echo "$id"
}

# shoot WINDOW FILE: saves the rectangle of the window as the screen shows it,
# once the program has had a moment to paint it.
shoot() {
  local X Y WIDTH HEIGHT
  sleep 1.5
  # xdotool prints WINDOW, X, Y, WIDTH, HEIGHT and SCREEN as shell lines.
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
  "$BUILD/kalvine-shot" "$OUT/$2" "$X" "$Y" "$WIDTH" "$HEIGHT" || fail "could not save $2"
  echo "$2: ${WIDTH}x${HEIGHT}"
}

# fill_history: about twenty connections over the last forty days, the
# newest with the balance the strip shows. Each row is days ago, start time
# of day and length in seconds; today's is an hour that ended an hour and a
# half ago, or less when the day is younger, so that it stays today's. Money
# is the day tariff, 24,00 an hour, to the kopeck. Every row carries its
# bytes, its connection's name and the modem's operator; two roamed.
fill_history() {
  local rows=(
    "39 19:42 3120" "37 21:05 5410" "36 08:47 1260" "34 20:18 4380"
    "31 22:10 2890" "29 19:55 6120" "27 09:12 1740" "26 20:40 3560"
    "23 21:30 4870" "21 18:25 2210" "19 20:05 7030" "16 22:45 1980"
    "14 19:10 3940" "12 08:30 1350" "10 21:15 5260" "8 20:50 2760"
    "6 19:35 4410" "4 22:05 3180" "2 20:25 5820" "0 today 3600"
  )
  local tariff='08:00 - 18:00   024,00' stamp='+%Y-%m-%dT%H:%M:%S.000%:z'
  local balance=24550 i days at seconds start money sql=""
  # From the newest back: each connection's balance is the next one's plus
  # what the next one cost.
  for ((i = ${#rows[@]} - 1; i >= 0; i--)); do
    read -r days at seconds <<<"${rows[i]}"
    if [ "$at" = today ]; then
      local now midnight third
      now=$(date +%s)
      midnight=$(date -d "$(date +%F) 00:00" +%s)
      third=$(((now - midnight) / 3))
      if ((seconds > third)); then seconds=$third; fi
      if ((third > 5400)); then third=5400; fi
      start=$((now - third - seconds))
    else
      start=$(date -d "$(date -d "-$days days" +%F) $at" +%s)
    fi
    money=$(((seconds * 2400 + 1800) / 3600))
    local operator='MTS RUS' roamed=0 roaming=0 received=$((seconds * 9137)) sent=$((seconds * 1211))
    if [ "$days" = 2 ] || [ "$days" = 4 ]; then operator='Vodafone DE' roamed=1 roaming=$((received + sent)); fi
    sql="INSERT INTO connections (started, ended, seconds, money, balance, tariff, link, ended_by,
 connection, received, sent, operator, roamed, roaming_bytes)
 VALUES ('$(date -d "@$start" "$stamp")', '$(date -d "@$((start + seconds))" "$stamp")',
 $seconds, $money, $balance, '$tariff', 'wwan0', 'disconnect', 'MTS Internet', $received, $sent,
 '$operator', $roamed, $roaming);
$sql"
    balance=$((balance + money))
  done
  # Two answers of the operator to the balance code, the later one applied.
  sql="$sql
INSERT INTO ussd_answers (answered, code, operator, reply, amount, estimate, applied) VALUES
 ('$(date -d "$(date -d '-9 days' +%F) 21:40" "$stamp")', '*100#', 'MTS RUS', 'Баланс 301,17 р.', 30117, 30433, 0),
 ('$(date -d "$(date -d '-3 days' +%F) 20:10" "$stamp")', '*100#', 'MTS RUS', 'Ваш баланс 268,40 р.', 26840, 27012, 1);"
  sqlite3 "$HISTORY" "BEGIN; $sql COMMIT;" || fail "could not fill the history"
  [ "$(sqlite3 "$HISTORY" 'SELECT count(*) FROM connections')" -eq "${#rows[@]}" ] ||
    fail "the history does not hold the connections"
}

# A modem roaming abroad on a system bus of our own, which the statistics
# window shows as the counted modem.
if [ -x "$BUILD/services/services" ]; then
  "$BUILD/services/services" --modem-only --roaming --every 0 >"$DIR/services.out" 2>"$DIR/services.log" &
  SERVICES=$!
  for _ in $(seq 600); do
    [ -s "$DIR/services.out" ] && break
    kill -0 "$SERVICES" 2>/dev/null || break
    sleep 0.1
  done
  if [ -s "$DIR/services.out" ]; then
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$DIR/services.out")
    export DBUS_SYSTEM_BUS_ADDRESS
  else
    echo "screenshots: no simulated modem, the statistics window shows none:" >&2
    cat "$DIR/services.log" >&2
  fi
fi

# A first start makes the history file with the program's own schema.
start_meter en
stop_meter
[ -f "$HISTORY" ] || fail "the meter made no history file"
fill_history

for language in ru en; do
  start_meter "$language"
  shoot "$STRIP" "strip-$language.png"
  # Enter on the strip opens the options while no connection is counted.
  xdotool windowfocus --sync "$STRIP" key Return
  if [ "$language" = ru ]; then title="Опции"; else title="Options"; fi
  window=$(wait_window "$title")
  shoot "$window" "options-$language.png"
  stop_meter

  # The statistics window alone, as kalvine --statistics shows it with no
  # meter running, on each of its pages in English and on the Overview in
  # Russian. It has no handler for SIGTERM: the signal ends it.
  pages=(Overview)
  [ "$language" = en ] && pages=(Overview Connections Mobile)
  for page in "${pages[@]}"; do
    write_settings "$language" "Page$page"
    (cd "$DIR" && exec env LANG="$(locale_of "$language")" LC_ALL="$(locale_of "$language")" ./kalvine --statistics) &
    METER=$!
    if [ "$language" = ru ]; then title="Статистика"; else title="Statistics"; fi
    window=$(wait_window "$title")
    shoot "$window" "statistics-${page,,}-$language.png"
    kill -TERM "$METER"
    rc=0
    wait "$METER" || rc=$?
    METER=""
    [ "$rc" -eq 143 ] || fail "the statistics window exited with $rc"
  done
done
