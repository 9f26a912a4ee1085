#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 bundle, velvet-render.exe and the Windows
# test programs in Release into ./build-windows, with Debian's MinGW-w64.
# The MinGW image and codec libraries are built once into
# ~/.cache/velvet-mingw-libs (or $VELVET_MINGW_PREFIX) and reused.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
libs="${VELVET_MINGW_PREFIX:-$HOME/.cache/velvet-mingw-libs}"
bash scripts/build-mingw-libs.sh "$libs"
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/MinGW-w64.cmake" -DVELVET_MINGW_PREFIX="$libs"
cmake --build build-windows -j 2
