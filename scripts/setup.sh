#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent; run as root (or through sudo) on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  clang-19 libclang-rt-19-dev llvm-19
  juce-modules-source
  libgtest-dev libgmock-dev libbenchmark-dev
  libebur128-dev libflac-dev libvorbis-dev libogg-dev
  libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxtst-dev
  libasound2-dev
  xvfb xauth x11-utils
  lilv-utils liblilv-dev
  python3 python3-numpy python3-pil
  # The Windows build: MinGW-w64 cross compiler, wine to run its tests,
  # a window manager and a screen grabber for its editor test, PE reading.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 openbox imagemagick python3-pefile dpkg-dev
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# scripts/build-mingw-libs.sh builds libpng, libjpeg, libFLAC and libebur128
# for MinGW from Debian's source packages: apt needs deb-src entries. They
# mirror the machine's own binary entries.
deb_src=/etc/apt/sources.list.d/velvet-deb-src.sources
need_update=0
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
