#!/usr/bin/env bash
# Installs the Debian packages Vantora needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins  # widgets toolkit and its display plugins (xcb, offscreen)
  fonts-dejavu-core            # a sans font where Verdana is absent
  libcurl4-openssl-dev         # receiver requests and the update check
  libexpat1-dev                # bouquet list parsing
  libdvbpsi-dev                # the satellite check: the stream's tables, CRC-checked
  libpng-dev zlib1g-dev        # icon decoding
  libcpp-httplib-dev libssl-dev  # the substitute receiver (HTTP and HTTPS)
  libbenchmark-dev             # bench/
  espeak-ng                    # spoken signal on Linux
  xdg-utils                    # opening web addresses on Linux
  xvfb xauth xdotool imagemagick  # running and looking at the windows without a desktop
  clang libclang-rt-14-dev     # fuzz targets and sanitizer runtimes
  tzdata                       # the measurement log's test pins a time zone with a clock change
  desktop-file-utils appstream # checking the installed desktop entry and metainfo
  dpkg-dev                     # the Debian package's library dependencies (dpkg-shlibdeps)
  qt6-multimedia-dev           # audio/: the tone played through QAudioSink
  pulseaudio pulseaudio-utils  # sound tests and the tone benchmark: a private server with a null sink, parec
  libmicrohttpd-dev            # phoneview/: the phone view's web server
  libqrencode-dev              # the phone view's address as a QR code
  chromium zbar-tools qt6-websockets-dev  # phone view tests: a real browser over DevTools, reading the QR code
  libdvbpsi-dev                # reading a receiver's transport stream tables; the substitute receiver's stream test
  poppler-utils                # the installation report test reads its PDF back (pdftotext, pdfinfo)
)

missing=()
for p in "${packages[@]}"; do
  [[ "$p" == \#* ]] && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
