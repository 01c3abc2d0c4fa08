#!/usr/bin/env bash
# Launcher benchmarks; prints figures, asserts nothing.
#   page throughput with keep-alive (wrk) against nginx serving the same bytes, each on
#   one CPU of its own and nginx with one worker (the launcher serves on one I/O thread),
#   as the median and range of alternating rounds, with each server's CPU time per answer;
#   resident memory after start and under load; start to first byte; wake-ups while idle;
#   the size of the Windows .exe.
# Listens on 127.0.0.1:38421, :38422 and :38423: run it alone or in a private network namespace:
#   unshare -n sh -c 'ip link set lo up && bench/launcher/run.sh'
# Knobs: BENCH_SECONDS (wrk duration, 10), BENCH_ROUNDS (alternating rounds, 6),
#        BENCH_SERVER_CPUS (CPUs for each server and nginx workers, 1),
#        BENCH_CONNECTIONS (64), BENCH_STARTS (first-byte runs, 40), BENCH_IDLE_SECONDS (60).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
launcher="${ZELVO_LAUNCHER:-$root/build/native/zelvo-light}"
exe="$root/build/windows/zelvo-light.exe"
seconds="${BENCH_SECONDS:-10}"
rounds="${BENCH_ROUNDS:-6}"
connections="${BENCH_CONNECTIONS:-64}"
starts="${BENCH_STARTS:-40}"
idle_seconds="${BENCH_IDLE_SECONDS:-60}"
nginx_port=38422
nginx_copy_port=38423

for tool in wrk nginx curl taskset; do
    command -v "$tool" >/dev/null || { echo "launcher bench: $tool not installed" >&2; exit 1; }
done
taskset="$(command -v taskset)"
[ -x "$launcher" ] || { echo "launcher bench: no launcher at $launcher (make native)" >&2; exit 1; }

tmp="$(mktemp -d)"
launcher_pid=""
nginx_pids=()
sampler_pid=""
stop_all() {
    [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null || true
    [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null || true
    for pid in "${nginx_pids[@]}"; do kill -QUIT "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap stop_all EXIT

# The launcher runs with a fake opener and no browser on its PATH: no window comes up.
# A desktop user's home has a cache folder: the launcher holds the files it serves there.
mkdir -p "$tmp/bin" "$tmp/home/.cache" "$tmp/www"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
launcher_env=(PATH="$tmp/bin" HOME="$tmp/home")

# CPUs: the servers get the first ones, wrk the next ones, so they do not compete. The
# launcher serves on one I/O thread (its other threads wait for the idle tick and for
# signals), so each server gets one CPU and nginx one worker, unless told otherwise.
cpus=$(nproc)
server_cpus="${BENCH_SERVER_CPUS:-1}"
wrk_threads=$(( cpus >= 6 ? 4 : (cpus > 2 ? cpus - 2 : 1) ))
wrk_cpus="$server_cpus-$(( server_cpus + wrk_threads - 1 ))"

start_launcher() {
    # Without a desktop it names its address on standard error: kept apart from the figures.
    env -i "${launcher_env[@]}" "$taskset" -c "0-$((server_cpus - 1))" "$launcher" 2>>"$tmp/launcher.err" &
    launcher_pid=$!
    for _ in $(seq 1 500); do
        curl -s -o /dev/null --max-time 1 "http://127.0.0.1:38421/__zelvo_identity" && return 0
        sleep 0.01
    done
    echo "launcher bench: the launcher did not start" >&2
    exit 1
}
stop_launcher() { kill "$launcher_pid"; wait "$launcher_pid" 2>/dev/null || true; launcher_pid=""; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.2f MB", kb / 1024 }'; }

# Sum of context switches over every thread: each wake-up from a wait is one.
context_switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { n += $2 } END { print n + 0 }'
}

echo "== launcher benchmarks ($launcher)"

# --- Memory after start, thread count, the page bytes ------------------------------------
start_launcher
sleep 0.5
rss_start=$(rss_kb "$launcher_pid")
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$launcher_pid/status")
held=$(for fd in /proc/"$launcher_pid"/fd/*; do readlink "$fd"; done | grep -c "^$tmp/home/.cache/#" || true)
if [ "$held" -gt 0 ]; then echo "served files: $held unnamed files in the cache folder"; else echo "served files: in memory"; fi
curl -s -o "$tmp/www/index.html" "http://127.0.0.1:38421/index.html"
page_bytes=$(stat -c %s "$tmp/www/index.html")
curl -s -o "$tmp/www/identity.txt" "http://127.0.0.1:38421/__zelvo_identity"
stop_launcher

# --- nginx serving the same bytes, loopback only -----------------------------------------
# The second nginx copies the file through user memory (no sendfile), as the launcher
# does on systems without its sendfile path: it shows how much of a gap is sendfile.
write_nginx_conf() {  # write_nginx_conf NAME PORT SENDFILE
    cat >"$tmp/$1.conf" <<EOF
worker_processes $server_cpus;
user root;
daemon off;
pid $tmp/$1.pid;
error_log $tmp/$1-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    server_tokens off;
    sendfile $3;
    tcp_nopush on;
    tcp_nodelay on;
    keepalive_requests 100000000;
    keepalive_timeout 300s;
    open_file_cache max=16 inactive=600s;
    types { text/html html; text/plain txt; }
    charset utf-8;
    server {
        listen 127.0.0.1:$2;
        root $tmp/www;
        location / { add_header Cache-Control "no-cache, no-store, must-revalidate"; }
    }
}
EOF
}
start_nginx() {  # start_nginx NAME PORT SENDFILE
    write_nginx_conf "$@"
    taskset -c "0-$((server_cpus - 1))" nginx -e "$tmp/$1-error.log" -p "$tmp" -c "$tmp/$1.conf" &
    nginx_pids+=($!)
    for _ in $(seq 1 200); do
        curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$2/index.html" && break
        sleep 0.02
    done
    cmp -s <(curl -s "http://127.0.0.1:$2/index.html") "$tmp/www/index.html" ||
        { echo "launcher bench: nginx does not serve the page" >&2; exit 1; }
}
start_nginx nginx "$nginx_port" on
start_nginx nginx-copy "$nginx_copy_port" off

# --- Throughput, alternating rounds; memory sampled under load --------------------------
# Besides the page, a small answer (the 23-byte identity) shows the cost per request apart
# from the cost of moving the page's bytes. Odd rounds measure the launcher first, even rounds
# nginx first, so a drift of the machine's load does not favour one side. Each server's CPU
# time (user + system, all its processes and threads) over a measurement, divided by the
# answers wrk counted, gives the CPU time per answer.
echo "keep-alive GETs: wrk -t$wrk_threads -c$connections -d${seconds}s on CPUs $wrk_cpus, $rounds alternating rounds;"
echo "  servers on $server_cpus CPU(s); launcher threads: $threads; nginx workers: $server_cpus"
clock_ticks=$(getconf CLK_TCK)
peak_rss=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
larger() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

# CPU ticks (utime + stime) of the processes given, their children included.
cpu_ticks() {
    local pids=("$@") pid child
    for pid in "$@"; do
        for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do pids+=("$child"); done
    done
    for pid in "${pids[@]}"; do
        sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{ print $12 + $13 }'
    done | awk '{ n += $1 } END { print n + 0 }'
}

# measure NAME URL PID...: one wrk run; appends requests/s and µs of server CPU per answer.
declare -A rps_of cpu_of
measure() {
    local name="$1" url="$2"; shift 2
    local before after out requests rps
    before=$(cpu_ticks "$@")
    out=$(taskset -c "$wrk_cpus" wrk -t "$wrk_threads" -c "$connections" -d "${seconds}s" "$url")
    after=$(cpu_ticks "$@")
    requests=$(awk '/ requests in / { print $1 }' <<<"$out")
    rps=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out")
    rps_of[$name]+="$rps "
    cpu_of[$name]+="$(awk -v t=$((after - before)) -v hz="$clock_ticks" -v n="$requests" \
        'BEGIN { printf "%.2f", (n > 0 ? t / hz * 1e6 / n : 0) }') "
    last_rps=$rps
}

measure_launcher() {
    start_launcher
    (peak=0; while kill -0 "$launcher_pid" 2>/dev/null; do
        r=$(rss_kb "$launcher_pid" 2>/dev/null || echo 0); [ "${r:-0}" -gt "$peak" ] && peak=$r
        echo "$peak" >"$tmp/peak"; sleep 0.1; done) &
    sampler_pid=$!
    measure launcher "http://127.0.0.1:38421/index.html" "$launcher_pid"; launcher_rps=$last_rps
    measure launcher_small "http://127.0.0.1:38421/__zelvo_identity" "$launcher_pid"; launcher_small=$last_rps
    hwm=$(hwm_kb "$launcher_pid")
    kill "$sampler_pid" 2>/dev/null || true; wait "$sampler_pid" 2>/dev/null || true; sampler_pid=""
    sampled=$(cat "$tmp/peak" 2>/dev/null || echo 0)
    peak_rss=$(larger "$peak_rss" "$(larger "$hwm" "$sampled")")
    stop_launcher
}
measure_nginx() {
    measure nginx "http://127.0.0.1:$nginx_port/index.html" "${nginx_pids[0]}"; nginx_rps=$last_rps
    measure nginx_small "http://127.0.0.1:$nginx_port/identity.txt" "${nginx_pids[0]}"; nginx_small=$last_rps
    measure nginx_copy "http://127.0.0.1:$nginx_copy_port/index.html" "${nginx_pids[1]}"; copy_rps=$last_rps
}

declare -a page_ratios small_ratios copy_ratios
for round in $(seq 1 "$rounds"); do
    if (( round % 2 )); then measure_launcher; measure_nginx; else measure_nginx; measure_launcher; fi
    page_ratios+=("$(ratio "$launcher_rps" "$nginx_rps")")
    small_ratios+=("$(ratio "$launcher_small" "$nginx_small")")
    copy_ratios+=("$(ratio "$launcher_rps" "$copy_rps")")
    printf '  round %d: page   launcher %8.0f req/s   nginx %8.0f req/s   ratio %s   (nginx without sendfile %.0f req/s, ratio %s)\n' \
        "$round" "$launcher_rps" "$nginx_rps" "${page_ratios[-1]}" "$copy_rps" "${copy_ratios[-1]}"
    printf '  round %d: 23 B   launcher %8.0f req/s   nginx %8.0f req/s   ratio %s\n' \
        "$round" "$launcher_small" "$nginx_small" "${small_ratios[-1]}"
done
for pid in "${nginx_pids[@]}"; do kill -QUIT "$pid"; wait "$pid" 2>/dev/null || true; done
nginx_pids=()

# summary DIGITS VALUES...: "median (min–max)"
summary() {
    local digits="$1"; shift
    printf '%s\n' "$@" | sort -g | awk -v d="$digits" '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.*f (%.*f–%.*f)", d, m, d, v[1], d, v[NR] }'
}
echo "median of $rounds rounds (range over the rounds):"
printf '  page GET (%d bytes): launcher %s req/s, nginx %s req/s; ratio %s (goal >= 1.0)\n' "$page_bytes" \
    "$(summary 0 ${rps_of[launcher]})" "$(summary 0 ${rps_of[nginx]})" "$(summary 2 "${page_ratios[@]}")"
printf '  page GET against nginx without sendfile: %s req/s; ratio %s\n' \
    "$(summary 0 ${rps_of[nginx_copy]})" "$(summary 2 "${copy_ratios[@]}")"
printf '  small answer (23 bytes): launcher %s req/s, nginx %s req/s; ratio %s\n' \
    "$(summary 0 ${rps_of[launcher_small]})" "$(summary 0 ${rps_of[nginx_small]})" "$(summary 2 "${small_ratios[@]}")"
printf '  server CPU per answer, page: launcher %s µs, nginx %s µs, nginx without sendfile %s µs\n' \
    "$(summary 1 ${cpu_of[launcher]})" "$(summary 1 ${cpu_of[nginx]})" "$(summary 1 ${cpu_of[nginx_copy]})"
printf '  server CPU per answer, small answer: launcher %s µs, nginx %s µs\n' \
    "$(summary 1 ${cpu_of[launcher_small]})" "$(summary 1 ${cpu_of[nginx_small]})"
echo "resident memory: after start $(mb "$rss_start"), peak under load $(mb "$peak_rss") (goal <= 6 MB)"

# --- Start to first byte ------------------------------------------------------------------
mkdir -p "$root/build/bench"
driver="$root/build/bench/first_byte"
if [ ! -x "$driver" ] || [ "$root/bench/launcher/first_byte.cpp" -nt "$driver" ]; then
    g++ -std=c++20 -O2 -o "$driver" "$root/bench/launcher/first_byte.cpp"
fi
"$driver" "$starts" "$launcher" "${launcher_env[@]}" 2>>"$tmp/launcher.err" | sed 's/$/ (goal median <= 15 ms)/' ||
    { echo "launcher bench: the first-byte runs failed:" >&2; cat "$tmp/launcher.err" >&2; exit 1; }

# --- Hand-over: a second start probes the running instance and exits -------------------
if command -v hyperfine >/dev/null; then
    start_launcher
    hyperfine --style none --warmup 3 --runs 30 --export-json "$tmp/handover.json" \
        "env -i ${launcher_env[*]} $launcher" >/dev/null 2>&1 &&
        awk -F: '/"median"/ { gsub(/[ ,]/, "", $2); printf "second start (probe, hand-over, exit): median %.2f ms\n", $2 * 1000; exit }' \
            "$tmp/handover.json"
    stop_launcher
fi

# --- Wake-ups while idle --------------------------------------------------------------------
start_launcher
sleep 2
before=$(context_switches "$launcher_pid")
sleep "$idle_seconds"
after=$(context_switches "$launcher_pid")
stop_launcher
awk -v n=$((after - before)) -v s="$idle_seconds" \
    'BEGIN { printf "wake-ups while idle: %d in %d s = %.1f per minute (goal <= 3)\n", n, s, n * 60 / s }'

# --- The Windows executable -----------------------------------------------------------------
if [ -f "$exe" ]; then
    size=$(stat -c %s "$exe")
    awk -v b="$size" 'BEGIN { printf "Windows .exe: %d bytes (%.0f KiB)\n", b, b / 1024 }'
else
    echo "Windows .exe: not built (make windows)"
fi
