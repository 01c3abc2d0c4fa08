"""The served files as the real binary sends them: byte for byte to a reader
slower than the socket's buffers, HEAD without a body, readers that vanish in
the middle of the page while the service goes on, and held in unnamed files in
the cache or data folder when there is one on a disk, else in memory."""
import os
import socket
import struct
import subprocess
import time

from harness import PORT, Failure, Sandbox, check, check_silent, get, options, run, wait_exit, wait_for_port

OPTIONS = options()
FILES = ["index.html", "sw.js", "manifest.webmanifest", "icon-192.png", "icon-512.png"]


def web_file(name):
    with open(os.path.join(OPTIONS.web_dir, name), "rb") as f:
        return f.read()


class SlowReader:
    """A connection with a tiny receive window whose first reads are small and paced."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.socket.settimeout(5)
        self.socket.connect(("127.0.0.1", PORT))
        self.buffer = b""
        self.slow_reads = 60

    def fill(self):
        chunk = self.socket.recv(1024 if self.slow_reads > 0 else 65536)
        if not chunk:
            raise EOFError("the connection closed")
        if self.slow_reads > 0:
            self.slow_reads -= 1
            time.sleep(0.002)
        self.buffer += chunk

    def take(self, size):
        while len(self.buffer) < size:
            self.fill()
        out, self.buffer = self.buffer[:size], self.buffer[size:]
        return out

    def response(self, head_only=False):
        while b"\r\n\r\n" not in self.buffer:
            self.fill()
        head, _, self.buffer = self.buffer.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        fields = dict(line.split(": ", 1) for line in lines[1:])
        length = int(fields.get("Content-Length", "0"))
        return lines[0], fields, b"" if head_only else self.take(length)

    def reset(self):
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.socket.close()


def every_file_reaches_a_slow_reader_whole_and_head_has_no_body():
    box = Sandbox()
    try:
        box.start(OPTIONS.launcher)
        check(wait_for_port(), "the port never opened")
        reader = SlowReader()
        paths = ["/?v=21"] + ["/" + name for name in FILES]
        requests = "".join(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\n\r\n" for path in paths[:2])
        requests += "HEAD / HTTP/1.1\r\n\r\n"
        requests += "".join(f"GET {path} HTTP/1.1\r\n\r\n" for path in paths[2:])
        requests += "GET / HTTP/1.1\r\n\r\n"  # the page again, after the others
        reader.socket.sendall(requests.encode())

        page = web_file("index.html")
        expected = [page, page, None] + [web_file(name) for name in FILES[1:]] + [page]
        for index, body in enumerate(expected):
            status, fields, got = reader.response(head_only=body is None)
            check(status == "HTTP/1.1 200 OK", f"answer {index}: {status}")
            if body is None:
                check(fields.get("Content-Length") == str(len(page)), f"HEAD fields {fields}")
            else:
                check(got == body, f"answer {index}: {len(got)} bytes differ from the {len(body)} of the file")
        reader.socket.settimeout(0.3)
        try:
            extra = reader.buffer + reader.socket.recv(65536)
        except socket.timeout:
            extra = reader.buffer
        check(extra == b"", f"bytes after the last answer: {extra[:40]!r}")
        reader.socket.close()
    finally:
        box.close()


def readers_that_vanish_mid_page_leave_the_service_running():
    box = Sandbox()
    try:
        began = time.monotonic()
        process = box.start(OPTIONS.fastidle)
        check(wait_for_port(), "the port never opened")
        for round in range(30):
            reader = SlowReader()
            reader.socket.sendall(b"GET / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n")
            reader.take(1024)
            if round % 2:
                reader.reset()
            else:
                reader.socket.close()  # unread bytes make the kernel answer with a reset
        # Fast readers that reset while answers are streaming: the reset then often
        # lands in the middle of one send, and the next one meets a closed pipe.
        for round in range(200):
            try:
                fast = socket.create_connection(("127.0.0.1", PORT))
                fast.sendall(b"GET / HTTP/1.1\r\n\r\n" * 8)
                fast.recv(65536)
            except OSError as error:
                raise Failure(f"round {round}: {error}; the launcher ended with {process.poll()}")
            time.sleep(0.0005 * (round % 5))
            fast.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            fast.close()
        check(process.poll() is None, f"the launcher ended with {process.poll()}")
        status, _, body = get("/")
        check(status == 200 and body == web_file("index.html"), "the page after the resets differs")
        code = wait_exit(process, 8.0)
        check(code == 0, f"ended with {code} after {time.monotonic() - began:.1f} s")
        check_silent(process)
    finally:
        box.close()


def held_files(pid):
    """The targets of the launcher's descriptors that name a file no folder lists."""
    targets = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.endswith(" (deleted)"):
            targets.append(target)
    return targets


def lies_in_memory(path):
    kind = subprocess.run(["stat", "-f", "-c", "%T", path], capture_output=True, text=True).stdout.strip()
    return kind in ("tmpfs", "ramfs")


def files_are_held_in_the_cache_or_data_folder_on_a_disk_else_in_memory():
    def cache(box):
        return os.path.join(box.home, ".cache")

    def data(box):
        return os.path.join(box.data_home, "ZELVO Light")

    cases = [
        ("a cache folder", [cache], cache),
        ("the data folder of an earlier start", [data], data),
        ("both: the cache folder first", [cache, data], cache),
        ("neither: in memory", [], None),
    ]
    for name, made, expected in cases:
        box = Sandbox()
        try:
            folders = [folder(box) for folder in made]
            for folder in folders:
                os.makedirs(folder)
            where = expected(box) if expected else None
            if where and lies_in_memory(where):
                where = None  # a folder in memory gets a sealed memory file instead
            process = box.start(OPTIONS.launcher)
            check(wait_for_port(), f"{name}: the port never opened")
            for path in ["/"] + ["/" + file for file in FILES]:
                status, _, body = get(path)
                wanted = web_file("index.html" if path == "/" else path[1:])
                check(status == 200 and body == wanted, f"{name}: {path} differs from the file")
            held = held_files(process.pid)
            in_memory = [target for target in held if target.startswith("/memfd:")]
            in_folder = [target for target in held if where and target.startswith(where + "/#")]
            if where:
                check(len(in_folder) == len(FILES) and not in_memory, f"{name}: held in {held}")
            else:
                check(len(in_memory) == len(FILES), f"{name}: held in {held}")
            for folder in folders:
                listed = sorted(os.listdir(folder))  # the profile the fake browser was given, the key
                check(set(listed) <= {"EdgeProfile", "handover.key"}, f"{name}: {folder} holds {listed}")
        finally:
            box.close()

run([
    ("every file reaches a slow reader whole, and HEAD has no body",
     every_file_reaches_a_slow_reader_whole_and_head_has_no_body),
    ("readers that vanish mid-page leave the service running", readers_that_vanish_mid_page_leave_the_service_running),
    ("the files are held in the cache or data folder on a disk, else in memory",
     files_are_held_in_the_cache_or_data_folder_on_a_disk_else_in_memory),
])
