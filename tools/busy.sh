#!/usr/bin/env bash
# Runs a command on a machine kept busy: for every core one process that spins on the CPU and
# one that writes a file, syncs it to the disk and reads it back past the page cache, the whole
# time the command runs. A test that passes here has no race against a timer or a port that a
# quiet machine hides. With --runs N the command runs N times in a row, stopping at the first
# failure; each run's output goes to its own log file, and one line per run says how it went.
#
# Usage: tools/busy.sh [--runs N] [--workers N] [--logs DIR] COMMAND [ARGS...]
#   e.g. unshare -n bash -c 'ip link set lo up; tools/busy.sh --runs 5 make test'
set -euo pipefail

runs=1
workers="$(nproc)"
logs=""
while (($#)); do
    case "$1" in
        --runs) runs="$2"; shift 2 ;;
        --workers) workers="$2"; shift 2 ;;
        --logs) logs="$2"; shift 2 ;;
        --) shift; break ;;
        -*) echo "busy.sh: unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
(($#)) || { echo "usage: tools/busy.sh [--runs N] [--workers N] [--logs DIR] COMMAND [ARGS...]" >&2; exit 2; }
[[ "$runs" =~ ^[1-9][0-9]*$ && "$workers" =~ ^[1-9][0-9]*$ ]] || { echo "busy.sh: --runs and --workers take a count" >&2; exit 2; }

scratch="$(mktemp -d "${TMPDIR:-/var/tmp}/busy.XXXXXX")"
logs="${logs:-$scratch/logs}"
mkdir -p "$logs"
load_pids=()
command_pid=""
stop_load() {
    local pid
    for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    load_pids=()
    rm -rf "$scratch/io"
}
cleanup() {
    [ -n "$command_pid" ] && kill "$command_pid" 2>/dev/null
    stop_load
    [[ "$logs" == "$scratch/logs" ]] || rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

spin() { while :; do :; done; }
# O_DIRECT reads go to the disk, not to the copy the write left in memory.
churn() {
    local file="$scratch/io/$1"
    while :; do
        dd if=/dev/zero of="$file" bs=1M count=32 conv=fsync status=none
        dd if="$file" of=/dev/null bs=1M iflag=direct status=none 2>/dev/null ||
            dd if="$file" of=/dev/null bs=1M status=none
    done
}

mkdir -p "$scratch/io"
for i in $(seq 1 "$workers"); do
    spin & load_pids+=($!)
    churn "$i" & load_pids+=($!)
done
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
echo "busy.sh: $workers CPU spinners and $workers disk writers/readers (32 MB each, synced) on $(nproc) cores; logs in $logs"
echo "busy.sh: command: $*"
echo "busy.sh: commit $(git rev-parse --short HEAD 2>/dev/null || echo '?'), started $(date -u '+%Y-%m-%d %H:%M:%S') UTC, load average $(loadavg)"

passed=0
for run in $(seq 1 "$runs"); do
    log="$logs/run-$run.log"
    start=$SECONDS
    code=0
    # In the background, so that a signal to this script ends the run at once.
    "$@" >"$log" 2>&1 &
    command_pid=$!
    wait "$command_pid" || code=$?
    command_pid=""
    took=$((SECONDS - start))
    if ((code == 0)); then
        passed=$((passed + 1))
        echo "run $run/$runs: passed in $((took / 60)) min $((took % 60)) s, load average $(loadavg)"
    else
        echo "run $run/$runs: FAILED (exit $code) after $((took / 60)) min $((took % 60)) s, load average $(loadavg); the end of $log:"
        tail -n 60 "$log" | sed 's/^/    /'
        break
    fi
done
echo "busy.sh: $passed of $runs runs passed under load"
((passed == runs))
