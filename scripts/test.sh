#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test through ctest:
# the Release suite and, with --sanitizers, the sanitizer suite (build-asan:
# ASan and UBSan over every test program, the fuzz targets for a bounded time).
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
