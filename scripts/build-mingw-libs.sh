#!/usr/bin/env bash
# Cross-builds the static MinGW-w64 libraries the Windows build needs and
# Debian does not ship (libpng, libjpeg, libFLAC, libebur128) from Debian's own source
# packages, into a prefix that later runs reuse as is.
#
# Usage: scripts/build-mingw-libs.sh [PREFIX]
#   PREFIX  default: ~/.cache/velvet-mingw-libs
# Needs the deb-src entries and packages that scripts/setup.sh installs.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${1:-$HOME/.cache/velvet-mingw-libs}"

if [[ -f "$prefix/.complete" ]]; then
  echo "mingw libs: using $prefix"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
staging="$prefix.partial"
rm -rf "$staging"
mkdir -p "$staging"

# The newest source version is occasionally missing from the mirror: try the
# versions apt knows, newest first.
fetch_source() {
  local package=$1 version
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -Vru); do
    if (cd "$work" && apt-get source --download-only "$package=$version" >/dev/null 2>&1); then
      (cd "$work" && dpkg-source -x "${package}_${version#*:}.dsc" "$package" >/dev/null 2>&1)
      return 0
    fi
  done
  # Debian's packaging part has also answered 404 while the upstream tarball
  # it patches came through; none of these libraries carries a patch
  # that matters for a static MinGW build.
  local orig
  orig="$(ls "$work/${package}_"*.orig.tar.* 2>/dev/null | sort -V | tail -n 1)"
  if [[ -n "$orig" ]]; then
    echo "mingw libs: $package: Debian's packaging is unavailable; building its upstream source $(basename "$orig")" >&2
    mkdir -p "$work/$package"
    tar -xf "$orig" -C "$work/$package" --strip-components=1
    return 0
  fi
  echo "mingw libs: cannot download the source of $package (deb-src entries missing? run scripts/setup.sh)" >&2
  return 1
}

cmake_build() {
  local source=$1; shift
  cmake -S "$source" -B "$source/build-mingw" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGW-w64.cmake" \
    -DVELVET_MINGW_PREFIX="$staging" -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$staging" \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$source/build-mingw" -j 2 >/dev/null
  cmake --install "$source/build-mingw" >/dev/null
}

for package in libpng1.6 libjpeg-turbo flac libebur128; do
  fetch_source "$package"
done

cmake_build "$work/libpng1.6" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include

# No SIMD: it needs nasm, and the panel decodes its pictures once.
cmake_build "$work/libjpeg-turbo" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF

# The decoder and encoder only, without Ogg FLAC.
cmake_build "$work/flac" \
  -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
  -DINSTALL_MANPAGES=OFF -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF

cmake_build "$work/libebur128" -DENABLE_INTERNAL_QUEUE_H=ON

# JUCE's JPEG reader includes the library's private jpegint.h, as Debian's
# libjpeg-dev installs it.
cp "$work/libjpeg-turbo/jpegint.h" "$staging/include/"
# JUCE includes <jpeglib.h> inside a namespace and uses its own `boolean`;
# the Windows jconfig.h leaves that typedef out once windows.h has defined
# one in the global namespace. C++ gets the library's typedef back.
sed -i 's/^#ifndef __RPCNDR_H__/#if !defined(__RPCNDR_H__) || defined(__cplusplus)/' "$staging/include/jconfig.h"
grep -q 'defined(__cplusplus)' "$staging/include/jconfig.h"

# A static libFLAC's users must not import its functions from a DLL.
sed -i 's/^Cflags: .*/& -DFLAC__NO_DLL/' "$staging/lib/pkgconfig/flac.pc"

# The .pc files name the staging folder; point them at the final one.
sed -i "s|$staging|$prefix|g" "$staging"/lib/pkgconfig/*.pc "$staging"/lib/cmake/*/*.cmake 2>/dev/null || true
touch "$staging/.complete"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "mingw libs: built into $prefix"
