#!/usr/bin/env bash
# Configures and builds the sanitizer build into ./build-asan: clang 19 with
# AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzing hooks, for the
# test programs, the hosted bundle and the fuzz targets in tests/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
CC=clang-19 CXX=clang++-19 cmake -S . -B build-asan -G Ninja -DVELVET_SANITIZERS=ON
# The LV2 build step runs a sanitized helper program that has the bundle write
# its own description; its leak report at exit is not a test.
ASAN_OPTIONS=detect_leaks=0 cmake --build build-asan -j "$(nproc)"
