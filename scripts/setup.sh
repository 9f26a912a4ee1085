#!/usr/bin/env bash
# Installs the Debian packages this project needs. Idempotent; run as root (or
# through sudo) on Debian 12.
#
# Usage: scripts/setup.sh [--tests]
#   (no option)  what building the product needs: compilers, CMake, the
#                framework and the libraries the plug-in and velvet-render use
#   --tests      also the test suite's and the release's tools: GoogleTest,
#                clang for the sanitizer build, MinGW-w64 and wine for the
#                Windows build, NSIS, lintian and the signing tool for the
#                release packages (scripts/test.sh and scripts/package.sh)
set -euo pipefail

with_tests=0
for arg in "$@"; do
  case "$arg" in
    --tests) with_tests=1 ;;
    *) echo "usage: scripts/setup.sh [--tests]" >&2; exit 2 ;;
  esac
done

# The product: the plug-in formats, the Standalone app and velvet-render.
# (juce-modules-source brings the rest of the framework's libraries.)
product_packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source
  libebur128-dev libflac-dev libvorbis-dev libogg-dev
  libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libasound2-dev
  # The Standalone desk converts a track's rate for the audio device.
  libsamplerate0-dev
  # The LV2 bundle is built on LV2's own C headers.
  lv2-dev
)

test_packages=(
  git
  clang-19 libclang-rt-19-dev llvm-19
  libgtest-dev libgmock-dev libbenchmark-dev
  libxtst-dev
  xvfb xauth x11-utils
  lilv-utils liblilv-dev
  # The LV2 in other hosts: jalv (console) on a JACK server with the dummy
  # driver; hardening-check (devscripts) reads the release binaries.
  jalv jackd2 devscripts
  python3 python3-numpy python3-pil
  # The panel's legibility test reads its small print by OCR.
  tesseract-ocr
  # The delivery ceiling's tests read the masters with ffmpeg's ebur128 meter.
  ffmpeg
  # The Windows build: MinGW-w64 cross compiler, wine to run its tests,
  # a window manager and a screen grabber for its editor test, PE reading.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 openbox imagemagick python3-pefile dpkg-dev
  # The Windows build applies its fix to the framework's window code.
  patch
  # The release packages (scripts/package.sh) and their tests: the Windows
  # installer, the .deb's checks, Authenticode signing.
  nsis zip unzip lintian desktop-file-utils osslsigncode openssl
)

packages=("${product_packages[@]}")
[ "$with_tests" -eq 0 ] || packages+=("${test_packages[@]}")

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# scripts/build-mingw-libs.sh builds libpng, libjpeg, libFLAC and libebur128
# for MinGW from Debian's source packages: apt needs deb-src entries. They
# mirror the machine's own binary entries.
need_update=0
if [ "$with_tests" -eq 1 ]; then
  deb_src=/etc/apt/sources.list.d/velvet-deb-src.sources
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f"
    done | $SUDO tee "$deb_src.tmp" >/dev/null
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee "${deb_src%.sources}.list" >/dev/null
    fi
    $SUDO mv "$deb_src.tmp" "$deb_src"
    need_update=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  [ "$need_update" -eq 0 ] || $SUDO apt-get update
  echo "setup: all packages present"
  exit 0
fi

$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
