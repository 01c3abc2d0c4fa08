"""Shared helpers for the end-to-end runs of the real launcher binary.

Each run gets its own temporary home, data folder and PATH holding only fake
browsers (or a fake opener) that record how they were started. The launcher
uses the fixed port 38421, so these runs must not overlap each other.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

PORT = 38421
APP_ADDRESS = "http://127.0.0.1:38421/?v=21"
IDENTITY = b"ZELVO_LIGHT_2_1_LINUX64"

# A fake program: records its name, arguments, pid and open descriptors, then
# lingers if asked (a browser keeps running after the launcher is gone).
FAKE_PROGRAM = r"""#!/bin/sh
out="name=${0##*/}
pid=$$
"
for a in "$@"; do out="${out}arg=$a
"; done
for fd in /proc/$$/fd/*; do out="${out}fd=${fd##*/} $(/usr/bin/readlink "$fd")
"; done
printf '%send\n' "$out" >> "$FAKE_LOG"
if [ -n "$FAKE_LINGER" ]; then exec /bin/sleep "$FAKE_LINGER"; fi
"""


def options():
    parser = argparse.ArgumentParser()
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--fastidle", required=True)
    parser.add_argument("--pausing", required=True)
    parser.add_argument("--web-dir", required=True)
    return parser.parse_args()


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Sandbox:
    """A temporary home with fake programs on PATH, inside a desktop session
    unless told otherwise."""

    def __init__(self, programs=("chromium",), linger=None, session=True):
        self.root = tempfile.mkdtemp(prefix="zelvo-e2e-")
        self.bin = os.path.join(self.root, "bin")
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.root, "data")
        os.makedirs(self.bin)
        os.makedirs(self.home)
        self.log = os.path.join(self.root, "started.log")
        for name in programs:
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(FAKE_PROGRAM)
            os.chmod(path, 0o755)
        self.env = {
            "PATH": self.bin,
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "FAKE_LOG": self.log,
        }
        if linger:
            self.env["FAKE_LINGER"] = str(linger)
        if session:
            # A desktop session to show windows in; the fake programs need no display.
            self.env["DISPLAY"] = ":0"
        self.processes = []

    @property
    def profile(self):
        return os.path.join(self.data_home, "ZELVO Light", "EdgeProfile")

    def start(self, binary):
        process = subprocess.Popen([binary], env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.processes.append(process)
        return process

    def started(self):
        """The recorded starts of fake programs, oldest first."""
        if not os.path.exists(self.log):
            return []
        records, current = [], None
        with open(self.log) as f:
            for line in f.read().splitlines():
                if line.startswith("name="):
                    current = {"name": line[5:], "args": [], "fds": {}, "pid": None}
                elif line.startswith("pid="):
                    current["pid"] = int(line[4:])
                elif line.startswith("arg="):
                    current["args"].append(line[4:])
                elif line.startswith("fd="):
                    number, _, target = line[3:].partition(" ")
                    current["fds"][int(number)] = target
                elif line == "end":
                    records.append(current)
        return records

    def wait_for_starts(self, count, limit=5.0):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if len(self.started()) >= count:
                return self.started()
            time.sleep(0.02)
        return self.started()

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        for record in self.started():
            try:
                os.kill(record["pid"], signal.SIGKILL)
            except (ProcessLookupError, TypeError):
                pass
        shutil.rmtree(self.root, ignore_errors=True)


def expected_browser_args(profile):
    args = ["--app=" + APP_ADDRESS, "--user-data-dir=" + profile, "--no-first-run",
            "--disable-background-mode", "--disable-features=msEdgeSidebarV2"]
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    return args


def wait_for_port(limit=5.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", PORT), timeout=0.5):
                return True
        except OSError:
            time.sleep(0.02)
    return False


def exchange(request, limit=5.0):
    """Sends raw request bytes on a fresh connection; returns all bytes until close."""
    with socket.create_connection(("127.0.0.1", PORT), timeout=limit) as s:
        s.sendall(request)
        return read_until_close(s)


def read_until_close(s):
    chunks = []
    while True:
        data = s.recv(65536)
        if not data:
            return b"".join(chunks)
        chunks.append(data)


def get(path, method="GET"):
    request = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nConnection: close\r\n\r\n"
    return split_response(exchange(request.encode()))


def split_response(raw):
    head, _, body = raw.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        fields.setdefault(name, value.strip())
    return status, fields, body


def wait_exit(process, limit):
    try:
        return process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        return None


PORT_HELD_LINE = ("ZELVO Light kan niet starten: een ander programma gebruikt poort 38421 op deze computer. "
                  "Sluit dat programma of start de computer opnieuw op, en start ZELVO Light daarna opnieuw.\n").encode()


def check_says_port_held(process):
    out, err = process.communicate(timeout=5)
    check(out == b"" and err == PORT_HELD_LINE, f"the launcher did not say the port is held: {out!r} {err!r}")


def check_silent(process):
    out, err = process.communicate(timeout=5)
    check(out == b"" and err == b"", f"the launcher printed something: {out!r} {err!r}")


class Holder:
    """A foreign program holding the port: it accepts and then answers with the
    given bytes, or never answers at all (None)."""

    def __init__(self, answer):
        self.answer = answer
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", PORT))
        self.listener.listen(8)
        self.connections = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)
            if self.answer is not None:
                try:
                    connection.recv(65536)
                    connection.sendall(self.answer)
                except OSError:
                    pass

    def close(self):
        # Wakes the thread blocked in accept; a plain close would leave the port held.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()
        self.thread.join(timeout=2)
        for c in self.connections:
            c.close()


def run(cases):
    """Runs (name, function) pairs; each gets fresh sandboxes. Exit code 1 on any failure."""
    failed = 0
    for name, function in cases:
        start = time.monotonic()
        try:
            function()
            print(f"ok   {name} ({time.monotonic() - start:.1f} s)")
        except Exception as error:  # report every case, not just the first failure
            failed += 1
            print(f"FAIL {name}: {type(error).__name__}: {error}")
    raise SystemExit(1 if failed else 0)
