#!/usr/bin/env bash
# Runs the request fuzzer for a bounded time: run.sh <fuzz_request binary> <seconds>
# Starts from the committed seed inputs in a scratch copy, so the tree stays clean;
# a crashing input is written next to the binary.
set -euo pipefail
binary=$(realpath "$1")
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/corpus/* "$work"/
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
          -artifact_prefix="$(dirname "$binary")/" -print_final_stats=1 "$work"
