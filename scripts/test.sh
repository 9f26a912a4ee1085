#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test through ctest:
# the Release suite, then the sanitizer suite (build-asan: ASan and UBSan over
# every test program, the fuzz targets for a bounded time).
# --no-sanitizers leaves the sanitizer suite out for a quick local run.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizers=1
for arg in "$@"; do
  case "$arg" in
    --no-sanitizers) sanitizers=0 ;;
    *) echo "usage: scripts/test.sh [--no-sanitizers]" >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j 2
if [ "$sanitizers" = 1 ]; then
  bash scripts/sanitizer-build.sh
  ctest --test-dir build-asan --output-on-failure -j 2
fi
