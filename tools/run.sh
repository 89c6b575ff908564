#!/usr/bin/env bash
# Builds Kalvine optimised in build-release/ and opens the meter. Without a
# display it runs the meter on a virtual screen, saves a screenshot into
# build-release/ and closes the meter again.
BUILD="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-release"
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
configure -DCMAKE_BUILD_TYPE=Release -DKALVINE_SANITIZE=OFF
# The program and its screenshot helper only: the tests belong to tools/test.sh.
build kalvine kalvine-shot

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
