#!/usr/bin/env bash
# Makes the Debian package as a packager does, from a Release build for /usr
# of its own, and checks what it holds: the control fields and the computed
# dependencies, the files and their places, the desktop entry and the
# AppStream metadata against their validators, and that the packaged program
# finds every library it links.
#
# check-package.sh SOURCE WORK VERSION CMAKE CPACK GENERATOR CXX QT_PLUGIN_DIR PLUGIN...
#   WORK          a folder of the test's own: the build is kept there between
#                 runs, the package and its unpacked files are made anew
#   VERSION       the version the package must carry
#   PLUGIN...     Qt plugins the program loads at run time, relative to
#                 QT_PLUGIN_DIR; the packages that hold them must be named in
#                 Depends
# Exits 77 (skipped) without cpack or dpkg-deb.
set -uo pipefail

if [ $# -lt 9 ]; then
  echo "usage: $0 SOURCE WORK VERSION CMAKE CPACK GENERATOR CXX QT_PLUGIN_DIR PLUGIN..." >&2
  exit 2
fi
SOURCE=$1 WORK=$2 VERSION=$3 CMAKE=$4 CPACK=$5 GENERATOR=$6 CXX=$7 PLUGIN_DIR=$8
shift 8
PLUGINS=("$@")

for tool in "$CPACK" dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is missing; the package cannot be made or read here."
    exit 77
  fi
done

# Debian package of each further tool, for the message when one is missing.
declare -A TOOL_PACKAGES=(
  [dpkg-shlibdeps]=dpkg-dev [file]=file [desktop-file-validate]=desktop-file-utils
  [appstreamcli]=appstream [ldd]=libc-bin [readelf]=binutils
)
missing=0
for tool in "${!TOOL_PACKAGES[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing; install the Debian package ${TOOL_PACKAGES[$tool]}." >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

BUILD="$WORK/build"
OUT="$WORK/out"
ROOT="$WORK/root"

# The package's program must look for its help pages where the package puts
# them, so its build is configured for /usr. Only the programs are built:
# installing does not wait for the tests.
echo "== Building the program for /usr in $BUILD"
"$CMAKE" -S "$SOURCE" -B "$BUILD" -G "$GENERATOR" \
  -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKALVINE_SANITIZE=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null || exit 1
"$CMAKE" --build "$BUILD" --target kalvine kalvine-traffic --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" || exit 1

echo "== cpack -G DEB"
rm -rf "$OUT" "$ROOT"
(cd "$BUILD" && "$CPACK" -G DEB -B "$OUT") || exit 1

arch=$(dpkg --print-architecture)
deb="$OUT/kalvine_${VERSION}_${arch}.deb"
if [ ! -f "$deb" ]; then
  echo "FAIL: no $deb; cpack wrote:" >&2
  ls -l "$OUT" >&2
  exit 1
fi

echo "== dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb" || exit 1
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = kalvine ] || fail "Package is '$(field Package)', not kalvine"
[ "$(field Version)" = "$VERSION" ] || fail "Version is '$(field Version)', not $VERSION"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
[ "$(field Section)" = net ] || fail "Section is '$(field Section)', not net"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>@]+@[^\>]+\>$ ]] ||
  fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 2 ] ||
  fail "Description has no long description below its summary"

# The names in Depends, without versions, architectures or alternatives' bars.
depends=$(field Depends)
[ -n "$depends" ] || fail "the package has no Depends"
mapfile -t depend_names < <(printf '%s\n' "$depends" | tr ',|' '\n\n' |
  sed -e 's/([^)]*)//' -e 's/:[a-z0-9]*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)
depends_on() {
  local name
  for name in "${depend_names[@]}"; do
    [ "$name" = "$1" ] && return 0
  done
  return 1
}

# The package that owns a file here. dpkg records a library under /lib or
# /usr/lib as it was packed, whichever way a merged /usr lets the loader find it.
owner() {
  local path candidates=() p
  path=$1
  candidates=("$path" "$(readlink -f "$path")")
  for p in "${candidates[@]}"; do
    case "$p" in
      /usr/*) candidates+=("${p#/usr}") ;;
      *) candidates+=("/usr$p") ;;
    esac
  done
  for p in "${candidates[@]}"; do
    dpkg-query -S "$p" 2>/dev/null | head -n 1 | cut -d: -f1 | cut -d, -f1 && return 0
  done
  return 1
}

echo "== dpkg -x"
dpkg -x "$deb" "$ROOT" || exit 1
# Each packaged program finds every library it links, and dpkg-shlibdeps
# named the package of each, the Qt libraries among them (and libbpf for the
# counting service).
qt_libraries=0
check_libraries() {
  local name=$1 binary="$ROOT/$1" ldd_out needed soname path package
  if [ ! -f "$binary" ] || [ ! -x "$binary" ]; then
    fail "$name is missing or not executable"
    return
  fi
  ldd_out=$(ldd "$binary" 2>&1)
  if grep -q "not found" <<<"$ldd_out"; then
    fail "libraries of $name not found:"$'\n'"$(grep "not found" <<<"$ldd_out")"
  fi
  mapfile -t needed < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ ${#needed[@]} -gt 0 ] || fail "readelf finds no libraries that $name links"
  for soname in "${needed[@]}"; do
    path=$(awk -v s="$soname" '$1 == s && $2 == "=>" { print $3 }' <<<"$ldd_out")
    if [ -z "$path" ]; then
      fail "ldd does not resolve $soname of $name"
      continue
    fi
    package=$(owner "$path") || { fail "no installed package owns $path ($soname)"; continue; }
    depends_on "$package" || fail "Depends lacks $package, which holds $soname"
    case "$soname" in libQt6*) qt_libraries=$((qt_libraries + 1)) ;; esac
  done
}

program="$ROOT/usr/bin/kalvine"
check_libraries usr/bin/kalvine
[ "$qt_libraries" -gt 0 ] || fail "usr/bin/kalvine links no Qt 6 library"
check_libraries usr/libexec/kalvine-traffic
readelf -d "$ROOT/usr/libexec/kalvine-traffic" 2>/dev/null | grep -q 'NEEDED.*libbpf' ||
  fail "usr/libexec/kalvine-traffic does not link libbpf"
readelf -d "$program" 2>/dev/null | grep -q 'NEEDED.*libbpf' &&
  fail "usr/bin/kalvine links libbpf, which only the counting service may"

if [ -f "$program" ]; then
  # Help falls back on the data folder the program was built with, a string
  # in the program as UTF-8 or, from QStringLiteral, as UTF-16.
  data_dir=/usr/share/kalvine
  utf16=$(printf '%s' "$data_dir" | od -An -v -tx1 | tr -s ' \n' ' ' |
    sed -e 's/^ //' -e 's/ $//' -e 's/\([0-9a-f][0-9a-f]\)/\\x\1\\x00/g' -e 's/ //g')
  grep -qaF "$data_dir" "$program" || LC_ALL=C grep -qaP "$utf16" "$program" ||
    fail "usr/bin/kalvine does not look for its help pages in $data_dir"
fi

# Qt loads these at run time, so only Depends can bring them.
for plugin in "${PLUGINS[@]}"; do
  path="$PLUGIN_DIR/$plugin"
  if [ ! -f "$path" ]; then
    fail "the Qt plugin $path is not installed here, so its package is unknown"
    continue
  fi
  package=$(owner "$path") || { fail "no installed package owns $path"; continue; }
  depends_on "$package" || fail "Depends lacks $package, which holds the Qt plugin $plugin"
done

# Files the package must hold, byte for byte as in the sources.
declare -A expected=()
expect_copy() {
  expected["$2"]=1
  if [ ! -f "$ROOT/$2" ]; then
    fail "$2 is missing"
  elif ! cmp -s "$1" "$ROOT/$2"; then
    fail "$2 differs from ${1#"$SOURCE"/}"
  fi
}
expected[usr/bin/kalvine]=1
expect_copy "$SOURCE/resources/HelpR.htm" usr/share/kalvine/HelpR.htm
expect_copy "$SOURCE/resources/HelpE.htm" usr/share/kalvine/HelpE.htm
expect_copy "$SOURCE/resources/kalvine.svg" usr/share/icons/hicolor/scalable/apps/kalvine.svg
pngs=("$SOURCE"/resources/kalvine-*.png)
[ -e "${pngs[0]}" ] || fail "the sources hold no resources/kalvine-<size>.png"
for png in "${pngs[@]}"; do
  [ -e "$png" ] || continue
  size=${png##*/kalvine-}
  size=${size%.png}
  installed=usr/share/icons/hicolor/${size}x${size}/apps/kalvine.png
  expect_copy "$png" "$installed"
  # The theme's folder must tell the image's real size.
  if [ -f "$ROOT/$installed" ] && ! file "$ROOT/$installed" | grep -q "PNG image data, $size x $size,"; then
    fail "$installed is not $size x $size: $(file -b "$ROOT/$installed")"
  fi
done

# The counting service: its program, its systemd unit, its bus activation
# file and policy, all naming the one program the package installs.
expected[usr/libexec/kalvine-traffic]=1
expect_copy "$SOURCE/src/traffic/io.github.kalvine.Traffic.conf" \
  usr/share/dbus-1/system.d/io.github.kalvine.Traffic.conf
unit=usr/lib/systemd/system/kalvine-traffic.service
activation=usr/share/dbus-1/system-services/io.github.kalvine.Traffic.service
expected[$unit]=1
expected[$activation]=1
for file in "$unit" "$activation"; do
  [ -f "$ROOT/$file" ] || { fail "$file is missing"; continue; }
  grep -qx 'ExecStart=/usr/libexec/kalvine-traffic\|Exec=/usr/libexec/kalvine-traffic' "$ROOT/$file" ||
    fail "$file does not start /usr/libexec/kalvine-traffic"
done
if [ -f "$ROOT/$unit" ]; then
  grep -qx 'Type=dbus' "$ROOT/$unit" && grep -qx 'BusName=io.github.kalvine.Traffic' "$ROOT/$unit" ||
    fail "$unit is not a D-Bus service of io.github.kalvine.Traffic"
fi
if [ -f "$ROOT/$activation" ]; then
  grep -qx 'SystemdService=kalvine-traffic.service' "$ROOT/$activation" && grep -qx 'User=root' "$ROOT/$activation" ||
    fail "$activation does not hand activation to systemd as root"
fi
if command -v systemd-analyze >/dev/null && [ -f "$ROOT/$unit" ]; then
  # The program is looked for where it will be installed; only the unit's
  # own form is checked here.
  verify=$(systemd-analyze verify --man=no "$ROOT/$unit" 2>&1 | grep -v 'kalvine-traffic: No such file\|is not executable')
  [ -z "$verify" ] || fail "systemd-analyze finds faults in $unit: $verify"
fi
# The maintainer scripts enable the service and stop it on removal.
control=$(mktemp -d)
dpkg-deb -e "$deb" "$control" || fail "dpkg-deb cannot read the control area"
grep -q 'deb-systemd-helper enable kalvine-traffic.service' "$control/postinst" 2>/dev/null ||
  fail "postinst does not enable kalvine-traffic.service"
grep -q 'stop kalvine-traffic.service' "$control/prerm" 2>/dev/null ||
  fail "prerm does not stop kalvine-traffic.service"
rm -rf "$control"

copyright=usr/share/doc/kalvine/copyright
expected[$copyright]=1
if [ ! -f "$ROOT/$copyright" ]; then
  fail "$copyright is missing"
elif ! grep -q "^License: GPL-3.0-or-later" "$ROOT/$copyright"; then
  fail "$copyright does not name the licence GPL-3.0-or-later"
fi

# One desktop entry and its AppStream metadata, named by the same id.
desktop_files=("$ROOT"/usr/share/applications/*.desktop)
if [ ${#desktop_files[@]} -ne 1 ] || [ ! -f "${desktop_files[0]}" ]; then
  fail "usr/share/applications holds not exactly one desktop entry"
else
  entry=${desktop_files[0]}
  id=$(basename "$entry" .desktop)
  expected[usr/share/applications/$id.desktop]=1
  echo "== desktop-file-validate $id.desktop"
  validation=$(desktop-file-validate "$entry" 2>&1)
  status=$?
  [ -n "$validation" ] && echo "$validation"
  [ $status -eq 0 ] && [ -z "$validation" ] || fail "desktop-file-validate rejects $id.desktop"

  value() { sed -n "s/^$1=//p" "$entry" | head -n 1; }
  [ "$(value Exec)" = kalvine ] || fail "$id.desktop: Exec is '$(value Exec)', not kalvine"
  [ "$(value Icon)" = kalvine ] || fail "$id.desktop: Icon is '$(value Icon)', not kalvine"
  [ "$(value Terminal)" = false ] || fail "$id.desktop: Terminal is not false"
  for key in 'Name' 'Name\[ru\]' 'GenericName' 'Comment' 'Comment\[ru\]' 'Keywords'; do
    [ -n "$(value "$key")" ] || fail "$id.desktop has no ${key//\\/}"
  done

  metainfo=usr/share/metainfo/$id.metainfo.xml
  expected[$metainfo]=1
  if [ ! -f "$ROOT/$metainfo" ]; then
    fail "$metainfo is missing"
  else
    echo "== appstreamcli validate --no-net $id.metainfo.xml"
    validation=$(appstreamcli validate --no-net "$ROOT/$metainfo" 2>&1)
    status=$?
    echo "$validation"
    [ $status -eq 0 ] || fail "appstreamcli rejects $metainfo"
    # Infos count too: a missing content rating is only one.
    grep -qE '^ *[EWI]: ' <<<"$validation" && fail "appstreamcli finds issues in $metainfo"
    # The tree as a whole: the metadata's launchable must be there, and the
    # metadata must be found at all.
    echo "== appstreamcli validate-tree --no-net"
    validation=$(appstreamcli validate-tree --no-net "$ROOT" 2>&1)
    status=$?
    echo "$validation"
    [ $status -eq 0 ] || fail "appstreamcli rejects the package's tree"
    grep -qE '^ *[EWI]: ' <<<"$validation" &&
      fail "appstreamcli finds issues, or no metadata, in the package's tree"
  fi
fi

# Nothing else: no test helper, no build file.
while IFS= read -r -d '' path; do
  relative=${path#"$ROOT"/}
  [ -n "${expected[$relative]:-}" ] || fail "the package holds an unexpected $relative"
done < <(find "$ROOT" \( -type f -o -type l \) -print0)

# Installed files belong to root and only their owner may change them.
while read -r mode owner_group _; do
  [ "$owner_group" = root/root ] || fail "an entry of the package belongs to $owner_group"
  case "$mode" in
    l*) ;;
    ?????w????|????????w?) fail "an entry of the package is writable by others: $mode" ;;
  esac
done < <(dpkg-deb -c "$deb")

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed." >&2
  exit 1
fi
echo "The package $(basename "$deb") passes every check."
