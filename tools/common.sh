# Sourced by run.sh and test.sh: installs what the build needs, then builds.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The test command builds into build/ with the sanitizers; run.sh sets its
# own optimised folder before sourcing this.
BUILD="${BUILD:-$ROOT/build}"

# Debian packages the build, the tests and the headless run rely on
# (systemd for busctl, which the counting service's tests call as another
# user, and systemd-analyze, which checks its unit in the package; iperf3
# for the counting service's bench, whose sender must outrun the program;
# miniupnpd, the router the router client's tests read; openbox, metacity
# and mutter, in its X11 mode without a GNOME session, for the windows tried
# under window managers).
PACKAGES=(cmake make g++ clang libbpf-dev bpftool pkg-config systemd librapidcheck-dev libclang-rt-14-dev dpkg-dev file desktop-file-utils appstream libqt6sql6-sqlite qt6-base-dev libx11-dev libxi-dev dbus-daemon python3-dbusmock modemmanager sqlite3 xvfb xauth xdotool x11-utils iproute2 network-manager locales tzdata fonts-dejavu-core qt6-translations-l10n iperf3 libminiupnpc-dev miniupnpd openbox metacity mutter)
# The real KDE GlobalShortcuts portal the hot-key tests bind against (about
# 105 packages): installed without their recommends, which would bring half
# of the Plasma desktop.
LEAN_PACKAGES=(xdg-desktop-portal xdg-desktop-portal-kde libkf5globalaccel-bin)
# Locales the balance tests switch between.
LOCALES=(en_US.UTF-8 ru_RU.UTF-8 de_DE.UTF-8)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=() lean=() p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  for p in "${LEAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || lean+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ] || [ ${#lean[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]} ${lean[*]}"
    as_root apt-get update -qq
    # NetworkManager is installed for the tests, which run their own in a
    # namespace: the machine's services must not start and take its network.
    local policy=/usr/sbin/policy-rc.d added=0
    if [ ! -e "$policy" ]; then
      printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
      as_root chmod 755 "$policy"
      added=1
    fi
    if [ ${#missing[@]} -gt 0 ]; then
      as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    if [ ${#lean[@]} -gt 0 ]; then
      as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${lean[@]}" >/dev/null
    fi
    if [ "$added" = 1 ]; then as_root rm -f "$policy"; fi
  fi
}

generate_locales() {
  local missing=() l
  for l in "${LOCALES[@]}"; do
    locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing+=("$l")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  for l in "${missing[@]}"; do
    if grep -q "^# *$l UTF-8" /etc/locale.gen; then
      as_root sed -i "s/^# *$l UTF-8/$l UTF-8/" /etc/locale.gen
    elif ! grep -q "^$l UTF-8" /etc/locale.gen; then
      echo "$l UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    fi
  done
  as_root locale-gen >/dev/null
}

# configure [extra cmake arguments...]: configures build/ once; later runs reuse it.
configure() {
  if [ ! -f "$BUILD/CMakeCache.txt" ] || [ $# -gt 0 ]; then
    cmake -S "$ROOT" -B "$BUILD" "$@" >/dev/null
  fi
}

# build [targets...]: every target when none is named.
build() {
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD" --parallel "$(nproc)" "${targets[@]}"
}
