"""The real binary under abuse: a stop signal with an answer in flight, memory after a
storm of connections, a descriptor limit held by idle keep-alive connections, and every
place held by request bodies that never come."""
import os
import shutil
import signal
import socket
import subprocess
import time

from harness import PORT, Sandbox, check, check_silent, get, options, run, wait_exit, wait_for_port

OPTIONS = options()


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def a_stop_signal_lets_the_answer_in_flight_finish_and_ends_with_0():
    for name in ("SIGTERM", "SIGINT"):
        box = Sandbox()
        try:
            launcher = box.start(OPTIONS.launcher)
            check(wait_for_port(), "the port never opened")
            client = socket.create_connection(("127.0.0.1", PORT), timeout=5)
            # A request whose body is still coming when the signal arrives.
            client.sendall(b"POST /__zelvo_alive HTTP/1.1\r\nContent-Length: 10\r\n\r\n01234")
            time.sleep(0.2)
            launcher.send_signal(getattr(signal, name))
            time.sleep(0.3)
            refused = False
            try:
                socket.create_connection(("127.0.0.1", PORT), timeout=1).close()
            except OSError:
                refused = True
            client.sendall(b"56789")
            answer = client.recv(4096)
            code = wait_exit(launcher, 5.0)
            check(answer.startswith(b"HTTP/1.1 204"), f"{name}: the answer in flight was cut: {answer!r}")
            check(refused, f"{name}: new connections still accepted during the stop")
            check(code == 0, f"{name}: ended with {code}")
            check_silent(launcher)
            client.close()
        finally:
            box.close()


def memory_goes_back_after_a_storm_of_5000_connections():
    box = Sandbox()
    try:
        launcher = box.start(OPTIONS.launcher)
        check(wait_for_port(), "the port never opened")
        request = b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
        # 1000 at a time, each asking for the page and then holding until the round ends.
        peak = 0
        for _ in range(5):
            batch = [socket.create_connection(("127.0.0.1", PORT), timeout=10) for _ in range(1000)]
            for s in batch:
                s.sendall(request)
            for s in batch:
                s.recv(65536)
            peak = max(peak, resident_kib(launcher.pid))
            for s in batch:
                s.close()
        time.sleep(3.0)
        after = resident_kib(launcher.pid)
        print(f"     resident memory: peak {peak} KiB, after {after} KiB")
        check(after < 6 * 1024, f"resident {after} KiB 3 s after the storm (peak {peak} KiB)")
        check(get("/__zelvo_identity")[0] == 200, "no longer serving")
    finally:
        box.close()


def idle_connections_at_the_descriptor_limit_leave_room_for_a_new_client():
    box = Sandbox()
    try:
        # The soft and hard limit both at 128, as a small `ulimit -n` gives.
        launcher = subprocess.Popen([shutil.which("prlimit"), "--nofile=128:128", OPTIONS.launcher], env=box.env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        box.processes.append(launcher)
        check(wait_for_port(), "the port never opened")
        held, answered = [], 0
        for _ in range(300):
            s = socket.create_connection(("127.0.0.1", PORT), timeout=5)
            s.settimeout(2)
            s.sendall(b"GET /__zelvo_alive HTTP/1.1\r\n\r\n")
            try:
                answered += s.recv(4096).startswith(b"HTTP/1.1 204")
            except OSError:
                pass
            held.append(s)
        most = open_descriptors(launcher.pid)
        began = time.monotonic()
        status = get("/__zelvo_identity")[0]
        took = time.monotonic() - began
        check(status == 200 and took < 2.0, f"a new client got {status} after {took:.2f} s")
        check(most < 128, f"{most} descriptors open at a limit of 128")
        check(answered == 300, f"{answered} of 300 keep-alive clients answered")
        check(launcher.poll() is None, "the launcher ended")
        for s in held:
            s.close()
    finally:
        box.close()


def closed_by_the_launcher(s, deadline):
    s.settimeout(max(0.05, deadline - time.monotonic()))
    try:
        while s.recv(4096):
            pass
        return True
    except ConnectionResetError:
        return True
    except OSError:
        return False


def bodies_that_never_come_cannot_hold_the_service():
    box = Sandbox()
    try:
        launcher = box.start(OPTIONS.launcher)
        check(wait_for_port(), "the port never opened")
        # More than the service keeps open at once, each announcing a body it never sends.
        pinning = []
        for _ in range(300):
            s = socket.create_connection(("127.0.0.1", PORT), timeout=5)
            s.sendall(b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n")
            pinning.append(s)
        for probe in range(11):
            began = time.monotonic()
            try:
                status = get("/__zelvo_alive" if probe % 2 else "/__zelvo_identity")[0]
            except OSError as error:
                status = error
            took = time.monotonic() - began
            check(status in (200, 204) and took < 2.0, f"probe {probe}: {status} after {took:.2f} s")
        # Each is cut: given up for a probe, or at the deadline its header started.
        deadline = time.monotonic() + 20.0
        held = [s for s in pinning if not closed_by_the_launcher(s, deadline)]
        check(not held, f"{len(held)} of 300 connections still held")
        check(launcher.poll() is None, "the launcher ended")
        for s in pinning:
            s.close()
    finally:
        box.close()


run([
    ("a stop signal lets the answer in flight finish and ends with 0",
     a_stop_signal_lets_the_answer_in_flight_finish_and_ends_with_0),
    ("memory goes back after a storm of 5000 connections", memory_goes_back_after_a_storm_of_5000_connections),
    ("idle connections at the descriptor limit leave room for a new client",
     idle_connections_at_the_descriptor_limit_leave_room_for_a_new_client),
    ("bodies that never come cannot hold the service", bodies_that_never_come_cannot_hold_the_service),
])
