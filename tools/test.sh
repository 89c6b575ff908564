#!/usr/bin/env bash
# Builds Kalvine with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test; widget tests draw offscreen, end-to-end tests on a virtual screen.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
generate_locales
configure -DKALVINE_SANITIZE=ON
build

cd "$BUILD"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --parallel "$(nproc)"
