#!/usr/bin/env bash
# Builds the release, checks its install tree (desktop entry, AppStream
# metainfo), makes the Debian package, installs it, starts the installed
# program under Xvfb with a fresh HOME and no XDG_CONFIG_HOME, ends it with
# SIGTERM, checks that its settings file landed in that HOME's configuration
# folder, and removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

app_id=org.vantora.Vantora
work=$(mktemp -d)
installed_here=0
cleanup() {
  if ((installed_here)); then
    dpkg -r vantora >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package check: $*" >&2
  exit 1
}

cmake --preset release >/dev/null
cmake --build --preset release

echo "--- install tree"
DESTDIR="$work/tree" cmake --install build/release --prefix /usr >/dev/null
tree="$work/tree/usr"
for f in bin/vantora share/vantora/installed "share/applications/$app_id.desktop" \
  "share/metainfo/$app_id.metainfo.xml" "share/icons/hicolor/scalable/apps/$app_id.svg" \
  "share/icons/hicolor/48x48/apps/$app_id.png" share/man/man1/vantora.1.gz; do
  [[ -e "$tree/$f" ]] || fail "missing $f in the install tree"
done
# The tone and the phone view are modules loaded when first switched on: the
# program itself links none of their libraries.
for m in vantora_tone.so vantora_phone.so; do
  [[ -f "$tree/lib/vantora/$m" ]] || fail "missing lib/vantora/$m in the install tree"
done
# The substitute receiver of "vantora --demo", beside the modules.
[[ -x "$tree/lib/vantora/receiver-sim" ]] || fail "missing lib/vantora/receiver-sim in the install tree"
if readelf -d "$tree/bin/vantora" | grep -E 'NEEDED.*(Multimedia|microhttpd|qrencode)'; then
  fail "the program links a library only its modules need"
fi
if readelf -d "$tree/bin/vantora" | grep -E 'NEEDED.*libcurl'; then
  fail "the program links libcurl, which it loads at its first transfer"
fi
desktop-file-validate "$tree/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$tree/share/metainfo/$app_id.metainfo.xml"
grep -q 'version="18.4" date="2018-04-08"' "$tree/share/metainfo/$app_id.metainfo.xml" \
  || fail "metainfo lacks the release entry"

echo "--- package"
(cd build/release && cpack -G DEB -B "$work/pkg" >/dev/null)
deb=$(ls "$work"/pkg/vantora_*.deb)
dpkg-deb --field "$deb" Package Version Depends Recommends
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries"
for lib in libqt6multimedia6 libmicrohttpd libqrencode; do
  dpkg-deb --field "$deb" Depends | grep -q "$lib" || fail "Depends lacks $lib, which the modules link"
done
dpkg-deb --field "$deb" Depends | grep -q 'libcurl4' || fail "Depends lacks libcurl4, which the program loads"
dpkg-deb --field "$deb" Depends | grep -q 'libdvbpsi' || fail "Depends lacks libdvbpsi, which the satellite check links"
dpkg-deb --field "$deb" Recommends | grep -q 'espeak-ng' || fail "Recommends lacks the speech program"

if dpkg-query -W -f='${Status}' vantora 2>/dev/null | grep -q "install ok installed"; then
  fail "a vantora package is already installed on this machine; remove it first"
fi
dpkg -i "$deb" >/dev/null
installed_here=1

echo "--- installed program"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/vantora --version)
echo "$version"
[[ "$version" == *"18.4"* ]] || fail "--version printed '$version'"

home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" xvfb-run -a sh -c '
  /usr/bin/vantora & pid=$!
  i=0
  while [ $i -lt 150 ] && ! xdotool search --name "^Vantora" >/dev/null 2>&1; do
    i=$((i + 1)); sleep 0.2
  done
  kill -TERM $pid
  wait $pid
'
ini="$home/.config/Vantora/Vantora.ini"
[[ -f "$ini" ]] || fail "no settings file at $ini after SIGTERM"
[[ "$(stat -c %a "$ini")" == 600 ]] || fail "$ini is not private"
echo "settings file written to $ini"

dpkg -r vantora >/dev/null
installed_here=0
[[ ! -e /usr/bin/vantora ]] || fail "/usr/bin/vantora left behind after removal"
echo "package check passed"
