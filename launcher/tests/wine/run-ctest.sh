#!/usr/bin/env bash
# The Windows build under Wine: the .exe's form (GUI subsystem, system DLLs only, icon,
# version, manifest), its CTest tests, then the real launcher end to end on
# 127.0.0.1:38421: identity, alive and page; the hand-over of a second start and of two
# starts at once, proven by the user's key; a port held by another program and by a
# stranger answering with the right identity, each told in a dialog; Edge in app mode;
# a stop asked by the installer as the port is claimed; every way out with exit code 0.
# Takes about half a minute once the Wine prefix exists.
# Usage: run-ctest.sh <windows build dir>
set -euo pipefail

# The dialog needs a display to exist at all under Wine: a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a "$0" "$@"
fi

build="$(cd "${1:?usage: run-ctest.sh <windows build dir>}" && pwd)"
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

work="$(mktemp -d)"
mkdir -p "$work/bin"
failures=0
instance_pid=""
pinger_pid=""

fake_edge_dir="$WINEPREFIX/drive_c/Program Files (x86)/Microsoft/Edge/Application"

cleanup() {
    [ -n "$pinger_pid" ] && kill "$pinger_pid" 2>/dev/null || true
    rm -rf "$fake_edge_dir"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "  ok   $*"; }
fail() { echo "  FAIL $*"; failures=$((failures + 1)); }
check() {  # check "what" command...
    local what="$1"; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# --- The executable itself ------------------------------------------------------------
# The folder that was compiled in: the client's build, or the stand-in without one.
web_dir="$(dirname "$(grep -m1 '/index.html$' "$build/web_files.list")")"
exe="$build/zelvo-light.exe"
fast_exe="$build/zelvo-light-fastidle.exe"
[ -f "$fast_exe" ] || fast_exe="$exe"
echo "== $exe"
objdump_out="$(x86_64-w64-mingw32-objdump -p "$exe")"
check "GUI subsystem" grep -q 'Subsystem.*(Windows GUI)' <<<"$objdump_out"
imports="$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$objdump_out" | tr '[:upper:]' '[:lower:]' | sort -u)"
# Windows' own DLLs only: a static build needs no runtime DLL beside the .exe.
system_dlls=" kernel32.dll msvcrt.dll ws2_32.dll mswsock.dll iphlpapi.dll advapi32.dll user32.dll shell32.dll bcrypt.dll ntdll.dll "
foreign=""
for dll in $imports; do
    [[ "$system_dlls" == *" $dll "* ]] || foreign+=" $dll"
done
check "imports only system DLLs ($(echo $imports))" test -z "$foreign"
resources="$(x86_64-w64-mingw32-windres -i "$exe" -J coff -O rc 2>/dev/null || true)"
# The frames' widths as the icon group declares them (one byte each, 0 for 256).
frame_widths() {
    sed -n '/RT_GROUP_ICON/,/^END/s/^ *"\\\([0-7]\{3\}\).*Element no.*/\1/p' <<<"$resources" |
        while read -r octal; do width=$((8#$octal)); echo $((width ? width : 256)); done | xargs
}
icon_dir="$(sed -n 's/^ZELVO_ICON_DIR:PATH=//p' "$build/CMakeCache.txt")"
if [ -n "$icon_dir" ] && [ -f "$icon_dir/icon-256.png" ]; then
    check "icon frames of 16, 24, 32, 48, 64 and 256 px ($(frame_widths))" \
        test "$(frame_widths)" = "16 24 32 48 64 256"
else
    icons=$(ls "$web_dir"/icon-192.png "$web_dir"/icon-512.png 2>/dev/null | wc -l)
    check "icon holds the web folder's icons, else the fallback" \
        grep -q "Has $(( icons > 0 ? icons : 1 )) elements" <<<"$resources"
fi
check "product name" grep -q 'VALUE "ProductName", "ZELVO Light"' <<<"$resources"
# The version resource carries the one version the project keeps, in package.json.
version="$(sed -n 's/^ *"version": *"\([0-9.]*\)".*/\1/p' "$(dirname "$0")/../../../package.json")"
check "file version $version.0" grep -q "VALUE \"FileVersion\", \"$version.0\"" <<<"$resources"
check "product version ${version%.*}" grep -q "VALUE \"ProductVersion\", \"${version%.*}\"" <<<"$resources"
check "manifest runs as invoker" grep -q 'level=""asInvoker""' <<<"$resources"

# --- Wine prefix and the tests built for Windows ------------------------------------
# A fake xdg-open first on the host PATH: Wine's URL handler passes addresses to it.
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/xdg-open.log"
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
touch "$work/xdg-open.log"

rm -rf "$fake_edge_dir"
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot >/dev/null 2>&1 || true

echo "== ctest under Wine"
# The unit binary is one CTest test; under Wine its socket tests with slow readers take
# 20-55 s of it, depending on the load, so it gets room beyond that.
if (cd "$build" && ctest --output-on-failure --timeout 420); then
    pass "ctest"
else
    fail "ctest"
fi

# --- End to end ---------------------------------------------------------------------
base="http://127.0.0.1:38421"
data_folder="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/ZELVO Light"
rm -rf "$data_folder"  # left by an earlier run with Edge

start_instance() {  # start_instance EXE
    wine "$1" >/dev/null 2>&1 &
    instance_pid=$!
    local i
    for i in $(seq 1 150); do
        curl -s -o /dev/null --max-time 1 "$base/__zelvo_identity" && return 0
        sleep 0.2
    done
    return 1
}

# Keeps the instance alive while the checks run: the test build stops after 2 s of silence.
start_pinger() {
    (while :; do curl -s -o /dev/null --max-time 1 "$base/__zelvo_alive" || true; sleep 0.3; done) &
    pinger_pid=$!
}
stop_pinger() { kill "$pinger_pid" 2>/dev/null || true; wait "$pinger_pid" 2>/dev/null || true; pinger_pid=""; }

wait_for_lines() {  # wait_for_lines FILE COUNT
    local i
    for i in $(seq 1 100); do
        [ "$(wc -l <"$1")" -ge "$2" ] && return 0
        sleep 0.2
    done
    return 1
}

# Ends by its idle stop within LIMIT seconds, with exit code 0.
wait_for_idle_exit() {  # wait_for_idle_exit LIMIT
    local i
    for i in $(seq 1 $(($1 * 5))); do
        if ! kill -0 "$instance_pid" 2>/dev/null; then
            wait "$instance_pid"
            return $?
        fi
        sleep 0.2
    done
    return 1
}

# A start that finds the port held by someone else: it says so in a dialog, which
# the helper reads and closes, opens no window and ends with exit code 0.
port_held_message="ZELVO Light kan niet starten: een ander programma gebruikt poort 38421 op deze computer. Sluit dat programma of start de computer opnieuw op, en start ZELVO Light daarna opnieuw."
check_port_held_start() {  # check_port_held_start WHY
    local lines_before rc=0 said pid
    lines_before=$(wc -l <"$work/xdg-open.log")
    wine "$fast_exe" >/dev/null 2>&1 &
    pid=$!
    said="$(timeout 60 wine "$build/zelvo_close_dialog.exe" 30 2>/dev/null | tr -d '\r')" || true
    timeout 30 tail --pid="$pid" -f /dev/null || true
    wait "$pid" || rc=$?
    check "$1: the dialog says the port is held" test "$said" = "$port_held_message"
    check "$1: the start ends with exit code 0 (got $rc)" test "$rc" = 0
    sleep 2  # the URL handler would have been called by now
    check "$1: no window" test "$(wc -l <"$work/xdg-open.log")" -eq "$lines_before"
}

header_value() {  # header_value NAME < response headers
    tr -d '\r' | awk -v name="$(tr '[:upper:]' '[:lower:]' <<<"$1")" '
        { split($0, kv, ": "); if (tolower(kv[1]) == name) { print substr($0, length(kv[1]) + 3); exit } }'
}

echo "== end to end, no Edge: $fast_exe"
if start_instance "$fast_exe"; then
    pass "serves on 127.0.0.1:38421"
    start_pinger

    curl -s -D "$work/id.h" -o "$work/id.b" "$base/__zelvo_identity"
    check "identity header" test "$(header_value X-Zelvo-App <"$work/id.h")" = "ZELVO_LIGHT_2_1_WINDOWS"
    check "identity body" test "$(cat "$work/id.b")" = "ZELVO_LIGHT_2_1_WINDOWS"
    check "identity not cached" test "$(header_value Cache-Control <"$work/id.h")" = "no-store"

    check "alive answers 204" test "$(curl -s -o /dev/null -w '%{http_code}' -X POST "$base/__zelvo_alive")" = 204

    curl -s -D "$work/page.h" -o "$work/page.b" "$base/?v=21"
    check "page bytes" cmp -s "$work/page.b" "$web_dir/index.html"
    check "page type" test "$(header_value Content-Type <"$work/page.h")" = "text/html; charset=utf-8"
    check "icon served" test "$(curl -s -o /dev/null -w '%{http_code} %{content_type}' "$base/icon-192.png")" = "200 image/png"
    check "dot pair refused" test "$(curl -s -o /dev/null -w '%{http_code}' "$base/%2e%2e/x")" = 400

    check "first window through the URL handler" wait_for_lines "$work/xdg-open.log" 1
    second_rc=0
    timeout 60 wine "$fast_exe" >/dev/null 2>&1 || second_rc=$?
    check "second start ends with exit code 0 (got $second_rc)" test "$second_rc" = 0
    # Wine names no owning process for any socket (its table says process 0): the
    # proof of the user's key alone shows the holder to be our own instance.
    check "second start opens one more window" wait_for_lines "$work/xdg-open.log" 2
    check "window address" test "$(sort -u "$work/xdg-open.log")" = "$base/?v=21"
    check "running instance goes on" curl -s -o /dev/null --max-time 2 "$base/__zelvo_identity"
    check "the data folder holds the key alone without Edge" test "$(ls "$data_folder")" = "handover.key"

    stop_pinger
    check "idle stop with exit code 0" wait_for_idle_exit 30
else
    fail "serves on 127.0.0.1:38421"
fi

echo "== end to end, two starts at the same moment"
lines_before=$(wc -l <"$work/xdg-open.log")
(while :; do curl -s -o /dev/null --max-time 1 "$base/__zelvo_alive" || true; sleep 0.3; done) &
pinger_pid=$!
wine "$fast_exe" >/dev/null 2>&1 & first=$!
wine "$fast_exe" >/dev/null 2>&1 & second=$!
# One serves and the other hands over; the one that hands over ends by itself.
for _ in $(seq 1 150); do
    kill -0 "$first" 2>/dev/null && kill -0 "$second" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$first" 2>/dev/null; then instance_pid=$first; other=$second; else instance_pid=$second; other=$first; fi
other_rc=0; wait "$other" || other_rc=$?
check "exactly one keeps serving" kill -0 "$instance_pid"
check "the other ends with exit code 0 (got $other_rc)" test "$other_rc" = 0
check "two windows: the other start hands over" wait_for_lines "$work/xdg-open.log" $((lines_before + 2))
stop_pinger
check "idle stop with exit code 0" wait_for_idle_exit 30

echo "== end to end, the idle stop with a reader that never reads"
# Pipelined page requests on a connection with a small receive buffer: the answers pile up
# unsent while the idle stop comes. The process must end all the same, with code 0.
if start_instance "$fast_exe"; then
    python3 - <<'PY' &
import socket, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
s.connect(("127.0.0.1", 38421))
s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" * 200)
time.sleep(60)
PY
    reader_pid=$!
    check "ends with exit code 0 while an answer waits for its reader" wait_for_idle_exit 20
    kill "$reader_pid" 2>/dev/null || true
    wait "$reader_pid" 2>/dev/null || true
else
    fail "serves on 127.0.0.1:38421 (never-reading reader)"
fi

echo "== end to end, port held by another program"
if command -v python3 >/dev/null; then
    python3 -m http.server --bind 127.0.0.1 38421 >/dev/null 2>&1 &
    other_pid=$!
    for _ in $(seq 1 50); do curl -s -o /dev/null "$base/" && break; sleep 0.1; done
    check_port_held_start "another program"
    kill "$other_pid"; wait "$other_pid" 2>/dev/null || true

    echo "== end to end, a stranger answering with the right identity"
    # The user's key is there from the starts above; the stranger cannot prove it.
    python3 - <<'PY' &
import socket
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 38421))
s.listen(8)
answer = (b"HTTP/1.1 200 OK\r\nX-Zelvo-App: ZELVO_LIGHT_2_1_WINDOWS\r\nX-Zelvo-Proof: " + b"0" * 64 +
          b"\r\nContent-Length: 23\r\nConnection: close\r\n\r\nZELVO_LIGHT_2_1_WINDOWS")
while True:
    c, _ = s.accept()
    c.recv(65536)
    c.sendall(answer)
    c.close()
PY
    other_pid=$!
    for _ in $(seq 1 50); do curl -s -o /dev/null "$base/__zelvo_identity" && break; sleep 0.1; done
    check "the stranger answers with the identity value" \
        test "$(curl -s --max-time 2 "$base/__zelvo_identity")" = "ZELVO_LIGHT_2_1_WINDOWS"
    check "the user's key is there" test -s "$data_folder/handover.key"
    check_port_held_start "a stranger with the right identity"
    kill "$other_pid"; wait "$other_pid" 2>/dev/null || true
else
    echo "  skip python3 not installed"
fi

echo "== end to end, the installer asks to stop as the port is claimed"
# The pausing build holds still once the port is ours, before it serves anything; the
# request comes right there and must not be lost: the start ends without a window.
pause_dir="$work/pause"
mkdir -p "$pause_dir"
lines_before=$(wc -l <"$work/xdg-open.log")
ZELVO_PAUSE_DIR="Z:${pause_dir//\//\\}" wine "$build/zelvo-light-pausing.exe" >/dev/null 2>&1 &
instance_pid=$!
for _ in $(seq 1 300); do [ -f "$pause_dir/claimed" ] && break; sleep 0.1; done
check "the pausing build claimed the port" test -f "$pause_dir/claimed"
ask_rc=0
timeout 60 wine "$build/zelvo_ask_to_stop.exe" >/dev/null 2>&1 || ask_rc=$?
check "the request to stop finds the event to set (got $ask_rc)" test "$ask_rc" = 0
touch "$pause_dir/go"
check "the start ends with exit code 0" wait_for_idle_exit 30
check "no window for a start asked to stop" test "$(wc -l <"$work/xdg-open.log")" -eq "$lines_before"

echo "== end to end, Edge installed"
# The echo child stands in for Edge and records the arguments it was given.
mkdir -p "$fake_edge_dir"
lines_before=$(wc -l <"$work/xdg-open.log")
cp "$build/zelvo_echo_args.exe" "$fake_edge_dir/msedge.exe"
export ZELVO_ECHO_OUT="Z:${work//\//\\}\\edge.out"
if start_instance "$fast_exe"; then
    start_pinger
    for i in $(seq 1 100); do [ -f "$work/edge.out" ] && break; sleep 0.2; done
    mapfile -d '' edge_args <"$work/edge.out" || true
    profile="${edge_args[2]#--user-data-dir=}"
    check "Edge arguments" test "$(printf '%s|' "${edge_args[@]:1}")" = \
        "--app=$base/?v=21|--user-data-dir=$profile|--no-first-run|--disable-background-mode|--disable-features=msEdgeSidebarV2|"
    check "profile folder in the local data folder ($profile)" \
        test "${profile,,}" = "c:\\users\\$(id -un)\\appdata\\local\\zelvo light\\edgeprofile"
    profile_unix="$WINEPREFIX/drive_c/${profile:3}"
    check "profile folder created" test -d "${profile_unix//\\//}"
    check "Edge given null standard handles" test "${edge_args[0]}" = "std:ccc"
    check "no URL handler when Edge is there" test "$(wc -l <"$work/xdg-open.log")" -eq "$lines_before"
    stop_pinger
    check "idle stop with exit code 0" wait_for_idle_exit 30
else
    fail "serves on 127.0.0.1:38421 (Edge installed)"
fi

if [ "$failures" -ne 0 ]; then
    echo "Windows tests: $failures failed"
    exit 1
fi
echo "Windows tests: all passed"
