#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test through ctest:
# the Release suite, with --sanitizers the sanitizer suite (build-asan:
# ASan and UBSan over every test program, the fuzz targets for a bounded
# time), then the Windows x64 build, cross-built with MinGW-w64 and tested
# under wine64 against the Linux build.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizers=0
for arg in "$@"; do
  case "$arg" in
    --sanitizers) sanitizers=1 ;;
    --no-sanitizers) sanitizers=0 ;;
    *) echo "usage: scripts/test.sh [--sanitizers]" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j 2
if [ "$sanitizers" = 1 ]; then
  bash scripts/sanitizer-build.sh
  ctest --test-dir build-asan --output-on-failure -j 2
fi
echo "test: Linux done after ${SECONDS} s"
# VELVET_SKIP_WINDOWS=1 leaves the Windows part out.
if [[ "${VELVET_SKIP_WINDOWS:-0}" != 1 ]]; then
  bash scripts/build-windows.sh
  ctest --test-dir build-windows --output-on-failure -j 2
  echo "test: Windows done after ${SECONDS} s"
fi
