#!/usr/bin/env bash
# Runs one fuzz target over its committed corpus, then for SECONDS more.
# New inputs go to WORK_DIR (never into the committed corpus); a crashing
# input is written there as crash-* and the run fails.
#
# Usage: run-fuzz-target.sh TARGET_BINARY CORPUS_DIR WORK_DIR SECONDS
set -euo pipefail
# scripts/fuzz.sh sets VELVET_FUZZ_SECONDS_OVERRIDE for a longer run, which
# explores from a new random seed each time; the test suite's short run
# keeps one seed, so that a run repeats what an earlier one on the same code
# found instead of failing now and then on a new find.
target="$1" corpus="$2" work="$3" seconds="${VELVET_FUZZ_SECONDS_OVERRIDE:-$4}"
seed=1
[[ -n "${VELVET_FUZZ_SECONDS_OVERRIDE:-}" ]] && seed=0
mkdir -p "$work/corpus"
exec "$target" -seed="$seed" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=1024 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$corpus"
