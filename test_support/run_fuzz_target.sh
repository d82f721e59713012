#!/bin/sh
# Runs one libFuzzer target for KIT_FUZZ_SECONDS (default 20) seconds.
#   run_fuzz_target.sh TARGET SEEDS WORK
# The seeds are copied into WORK/corpus, which the run grows and later runs reuse; the seed folder
# is never written. A crash, leak, timeout, out-of-memory or failed check leaves its input in
# WORK/findings/ and fails the run; libFuzzer's last lines give the executions and the coverage.
set -eu
target=$1 seeds=$2 work=$3
seconds=${KIT_FUZZ_SECONDS:-20}
mkdir -p "$work/corpus" "$work/findings"
cp -R "$seeds/." "$work/corpus/"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/findings/" "$work/corpus"
