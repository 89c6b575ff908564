#!/usr/bin/env bash
# Builds Kalvine and opens the meter. Without a display it runs the meter on a
# virtual screen, saves a screenshot into build/ and closes the meter again.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
configure
build
# The test command's build carries the sanitizers; keep them quiet about
# what system libraries hold until exit.
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"

if [ -n "${DISPLAY:-}" ]; then
  exec "$BUILD/kalvine"
fi

shot="$BUILD/kalvine-screenshot.png"
echo "No display: starting the meter on a virtual screen."
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1/kalvine" & meter=$!
  sleep 4
  "$1/kalvine-shot" "$2"
  kill -TERM "$meter"
  wait "$meter"
' _ "$BUILD" "$shot"
echo "Screenshot: $shot"
