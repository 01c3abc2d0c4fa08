"""The header-read deadline of the real binary, and the idle stop of the test
build whose tick, idle limit and shutdown bound are shortened (250 ms, 2 s,
500 ms); the header deadline is the real 5 s in both."""
import socket
import threading
import time

from harness import (PORT, Sandbox, check, check_silent, get, options, read_until_close, run, wait_exit,
                     wait_for_port)

OPTIONS = options()
IDLE_LIMIT = 2.0


def half_a_header_is_cut_after_5_s_while_others_are_served():
    box = Sandbox()
    try:
        box.start(OPTIONS.launcher)
        check(wait_for_port(), "the port never opened")
        slow = socket.create_connection(("127.0.0.1", PORT))
        began = time.monotonic()
        slow.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1")
        kept = socket.create_connection(("127.0.0.1", PORT))
        kept.sendall(b"GET /__zelvo_alive HTTP/1.1\r\n\r\n")
        check(kept.recv(4096).startswith(b"HTTP/1.1 204"), "keep-alive request not answered")

        served = []
        def serve_others():
            while time.monotonic() - began < 4.5:
                served.append(get("/__zelvo_alive")[0])
                time.sleep(0.25)
        others = threading.Thread(target=serve_others)
        others.start()
        slow.settimeout(8)
        rest = read_until_close(slow)
        cut_after = time.monotonic() - began
        others.join()
        check(rest == b"", f"the half request got an answer: {rest[:40]!r}")
        check(4.8 <= cut_after <= 6.0, f"cut after {cut_after:.2f} s")
        check(served and all(code == 204 for code in served), f"others while waiting: {served}")

        # Idle for longer than the header deadline, then a new request on it.
        kept.sendall(b"GET /__zelvo_identity HTTP/1.1\r\n\r\n")
        kept.settimeout(2)
        check(kept.recv(4096).startswith(b"HTTP/1.1 200"), "the idle keep-alive connection was cut")
        kept.close()
        slow.close()
    finally:
        box.close()


def start_fast(box):
    began = time.monotonic()
    process = box.start(OPTIONS.fastidle)
    check(wait_for_port(), "the port never opened")
    return process, began


def nothing_connects_and_it_stops_itself():
    box = Sandbox()
    try:
        process, began = start_fast(box)
        # An open idle keep-alive connection does not keep it alive.
        idle = socket.create_connection(("127.0.0.1", PORT))
        code = wait_exit(process, 6.0)
        took = time.monotonic() - began
        check(code == 0, f"ended with {code}")
        check(IDLE_LIMIT <= took <= IDLE_LIMIT + 1.8, f"stopped after {took:.2f} s")
        check_silent(process)
        idle.settimeout(1)
        check(read_until_close(idle) == b"", "the idle connection got bytes")
    finally:
        box.close()


def pings_keep_it_alive_and_probes_do_not():
    box = Sandbox()
    try:
        process, began = start_fast(box)
        while time.monotonic() - began < 4.0:
            check(get("/__zelvo_alive")[0] == 204, "ping refused")
            time.sleep(0.4)
        check(process.poll() is None, "stopped although pinged")
        last_ping = time.monotonic()
        while process.poll() is None and time.monotonic() - last_ping < 6.0:
            try:
                get("/__zelvo_identity")
            except OSError:
                pass
            time.sleep(0.2)
        took = time.monotonic() - last_ping
        check(process.poll() == 0, f"still running or failed: {process.poll()}")
        check(IDLE_LIMIT - 1.0 <= took <= IDLE_LIMIT + 1.8, f"stopped {took:.2f} s after the last ping")
    finally:
        box.close()


def a_start_right_after_the_stop_takes_the_port_again():
    # The browser of the first run is still open, and the first run's closed
    # connections are still in TIME_WAIT.
    box = Sandbox(linger=30)
    try:
        process, _ = start_fast(box)
        for _ in range(5):
            get("/__zelvo_alive")
        check(wait_exit(process, 6.0) == 0, "the first run did not stop")
        check(len(box.wait_for_starts(1)) == 1, "no window for the first run")
        again = box.start(OPTIONS.fastidle)
        check(wait_for_port(), "the second run did not take the port")
        check(get("/__zelvo_identity")[0] == 200, "the second run does not serve")
        check(len(box.wait_for_starts(2)) == 2, "no window for the second run")
        check(wait_exit(again, 6.0) == 0, "the second run did not stop")
    finally:
        box.close()


run([
    ("half a header is cut after 5 s while others are served", half_a_header_is_cut_after_5_s_while_others_are_served),
    ("nothing connects and it stops itself", nothing_connects_and_it_stops_itself),
    ("pings keep it alive and probes do not", pings_keep_it_alive_and_probes_do_not),
    ("a start right after the stop takes the port again", a_start_right_after_the_stop_takes_the_port_again),
])
