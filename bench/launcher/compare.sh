#!/usr/bin/env bash
# Compares launcher builds with each other and with nginx (sendfile, one worker) under the
# same load: page GETs, the builds and nginx one after the other in each round, the order
# reversed every other round; prints req/s and the server's CPU time per answer, each as
# the median and range over the rounds. Prints figures, asserts nothing.
#   unshare -n sh -c 'ip link set lo up && bench/launcher/compare.sh OLD_BINARY NEW_BINARY'
# Knobs: COMPARE_ROUNDS (10), COMPARE_SECONDS (5), COMPARE_SERVER_CPU (0), COMPARE_WRK_CPUS (1-4).
set -uo pipefail

rounds="${COMPARE_ROUNDS:-10}"
seconds="${COMPARE_SECONDS:-5}"
server_cpu="${COMPARE_SERVER_CPU:-0}"
wrk_cpus="${COMPARE_WRK_CPUS:-1-4}"
[ $# -ge 1 ] || { echo "usage: compare.sh LAUNCHER..." >&2; exit 1; }
for tool in wrk nginx curl taskset; do
    command -v "$tool" >/dev/null || { echo "compare: $tool not installed" >&2; exit 1; }
done
taskset="$(command -v taskset)"
clock_ticks=$(getconf CLK_TCK)

tmp="$(mktemp -d)"
pid=""
nginx_pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null; wait; rm -rf "$tmp"' EXIT
# As in run.sh: a fake opener, no browser, and a home with a cache folder.
mkdir -p "$tmp/bin" "$tmp/home/.cache" "$tmp/www"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"

start_launcher() {
    env -i PATH="$tmp/bin" HOME="$tmp/home" "$taskset" -c "$server_cpu" "$1" 2>/dev/null &
    pid=$!
    for _ in $(seq 1 300); do
        curl -s -o /dev/null --max-time 1 http://127.0.0.1:38421/__zelvo_identity && return 0
        sleep 0.01
    done
    echo "compare: $1 did not start" >&2
    exit 1
}
stop_launcher() { kill "$pid"; wait "$pid" 2>/dev/null; pid=""; }

start_launcher "$1"
curl -s -o "$tmp/www/index.html" http://127.0.0.1:38421/index.html
stop_launcher
cat >"$tmp/nginx.conf" <<EOF2
worker_processes 1;
user root;
daemon off;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log off;
    server_tokens off;
    sendfile on;
    tcp_nopush on;
    tcp_nodelay on;
    keepalive_requests 100000000;
    keepalive_timeout 300s;
    open_file_cache max=16 inactive=600s;
    types { text/html html; }
    charset utf-8;
    server {
        listen 127.0.0.1:38422;
        root $tmp/www;
        location / { add_header Cache-Control "no-cache, no-store, must-revalidate"; }
    }
}
EOF2
taskset -c "$server_cpu" nginx -e "$tmp/nginx-error.log" -p "$tmp" -c "$tmp/nginx.conf" &
nginx_pid=$!
sleep 0.5
nginx_worker=$(ps --ppid "$nginx_pid" -o pid= | head -1 | tr -d ' ')

declare -A rps_of cpu_of
measure() {  # measure NAME URL PID
    local before after out
    before=$(awk '{ print $14 + $15 }' "/proc/$3/stat")
    out=$(taskset -c "$wrk_cpus" wrk -t4 -c64 -d"${seconds}s" "$2")
    after=$(awk '{ print $14 + $15 }' "/proc/$3/stat")
    rps_of[$1]+="$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out") "
    cpu_of[$1]+="$(awk -v t=$((after - before)) -v hz="$clock_ticks" -v n="$(awk '/ requests in / { print $1 }' <<<"$out")" \
        'BEGIN { printf "%.1f", (n > 0 ? t / hz * 1e6 / n : 0) }') "
}

for round in $(seq 1 "$rounds"); do
    order=("$@" nginx)
    (( round % 2 )) || order=(nginx "$@")
    for server in "${order[@]}"; do
        if [ "$server" = nginx ]; then
            measure nginx http://127.0.0.1:38422/index.html "$nginx_worker"
        else
            start_launcher "$server"
            measure "$server" http://127.0.0.1:38421/index.html "$pid"
            stop_launcher
        fi
    done
done

summary() {  # "median (min–max)"
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.1f (%.1f–%.1f)", m, v[1], v[NR] }'
}
echo "page GETs ($(stat -c %s "$tmp/www/index.html") bytes), $rounds interleaved rounds of ${seconds} s, servers on CPU $server_cpu:"
for server in "$@" nginx; do
    printf '  %s: %s req/s, server CPU per answer %s µs\n' "$server" \
        "$(summary ${rps_of[$server]})" "$(summary ${cpu_of[$server]})"
done
