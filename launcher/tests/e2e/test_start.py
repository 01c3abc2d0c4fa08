"""First start, hand-over to a running instance, and foreign holders of the port."""
import os
import select
import shutil
import signal
import stat
import subprocess
import sys
import time

from harness import (APP_ADDRESS, IDENTITY, PORT, Holder, Sandbox, check, check_says_port_held, check_silent,
                     expected_browser_args, get, options, run, wait_exit, wait_for_port)

OPTIONS = options()


def web_file(name):
    with open(os.path.join(OPTIONS.web_dir, name), "rb") as f:
        return f.read()


def check_clean_start(record, profile):
    check(record["name"] == "chromium", f"started {record['name']}")
    check(record["args"] == expected_browser_args(profile), f"arguments {record['args']}")
    for fd in (0, 1, 2):
        check(record["fds"].get(fd) == "/dev/null", f"descriptor {fd} is {record['fds'].get(fd)}")
    sockets = [fd for fd, target in record["fds"].items() if target.startswith("socket:")]
    check(not sockets, f"the browser inherited sockets {sockets}")


def check_key_file(box):
    """The hand-over key: made at the first start, 32 bytes only the user may read."""
    folder = os.path.join(box.data_home, "ZELVO Light")
    key = os.path.join(folder, "handover.key")
    check(os.path.isfile(key) and os.path.getsize(key) == 32, "no hand-over key of 32 bytes")
    mode = stat.S_IMODE(os.stat(key).st_mode)
    check(mode == 0o600, f"key file mode {oct(mode)}")
    mode = stat.S_IMODE(os.stat(folder).st_mode)
    check(mode == 0o700, f"data folder mode {oct(mode)}")


def first_start_opens_the_app_window_and_serves_the_folder():
    box = Sandbox()
    try:
        launcher = box.start(OPTIONS.launcher)
        check(wait_for_port(), "the port never opened")
        starts = box.wait_for_starts(1)
        check(len(starts) == 1, f"{len(starts)} browser starts")
        check_clean_start(starts[0], box.profile)
        mode = stat.S_IMODE(os.stat(box.profile).st_mode)
        check(mode == 0o700, f"profile folder mode {oct(mode)}")
        check_key_file(box)

        status, fields, body = get("/?v=21")
        check(status == 200 and body == web_file("index.html"), "the page is not the folder's index.html")
        check(fields.get("Cache-Control") == "no-cache, no-store, must-revalidate", f"page fields {fields}")
        for name, kind in [("sw.js", "text/javascript; charset=utf-8"), ("icon-192.png", "image/png"),
                           ("icon-512.png", "image/png"), ("manifest.webmanifest", "text/plain; charset=utf-8")]:
            status, fields, body = get("/" + name)
            check(status == 200 and body == web_file(name), f"{name}: {status}, {len(body)} bytes")
            check(fields.get("Content-Type") == kind, f"{name}: {fields.get('Content-Type')}")
            check(fields.get("Content-Length") == str(len(body)), f"{name}: length {fields.get('Content-Length')}")
        status, fields, body = get("/__zelvo_identity")
        check(status == 200 and fields.get("X-Zelvo-App") == "ZELVO_LIGHT_2_1_LINUX64" and
              body == b"ZELVO_LIGHT_2_1_LINUX64", f"identity: {status} {fields} {body!r}")
        status, fields, body = get("/index.html", method="HEAD")
        check(status == 200 and body == b"" and fields.get("Content-Length") == str(len(web_file("index.html"))),
              "HEAD of the page")
        check(launcher.poll() is None, "the launcher ended while serving")
    finally:
        box.close()


def second_start_hands_over():
    box = Sandbox()
    try:
        first = box.start(OPTIONS.launcher)
        check(wait_for_port(), "the port never opened")
        box.wait_for_starts(1)
        began = time.monotonic()
        second = box.start(OPTIONS.launcher)
        code = wait_exit(second, 3.0)
        check(code == 0, f"the second start ended with {code}")
        check(time.monotonic() - began < 2.0, "the hand-over took too long")
        check_silent(second)
        starts = box.wait_for_starts(2)
        check(len(starts) == 2, f"{len(starts)} browser starts")
        check(starts[1]["args"] == starts[0]["args"], "the second window differs from the first")
        check_clean_start(starts[1], box.profile)
        check(first.poll() is None, "the first instance ended")
        check(get("/__zelvo_alive")[0] == 204, "the first instance stopped serving")
    finally:
        box.close()


def two_starts_at_the_same_moment_give_one_instance_and_two_windows():
    box = Sandbox()
    try:
        pair = [box.start(OPTIONS.launcher), box.start(OPTIONS.launcher)]
        deadline = time.monotonic() + 3.0
        while time.monotonic() < deadline and all(p.poll() is None for p in pair):
            time.sleep(0.02)
        ended = [p for p in pair if p.poll() is not None]
        check(len(ended) == 1 and ended[0].returncode == 0, f"exit codes {[p.poll() for p in pair]}")
        starts = box.wait_for_starts(2)
        check(len(starts) == 2, f"{len(starts)} browser starts")
        check(starts[0]["args"] == starts[1]["args"], "the two windows differ")
        check(get("/__zelvo_identity")[0] == 200, "the remaining instance does not serve")
    finally:
        box.close()


FOREIGN_HOLDERS = [
    ("never answers", None),
    ("200 without the identity", b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
    ("another release", b"HTTP/1.1 200 OK\r\nX-Zelvo-App: ZELVO_LIGHT_2_0_LINUX64\r\nContent-Length: 0\r\n\r\n"),
    ("not HTTP", b"SSH-2.0-OpenSSH_9.2\r\n\r\n"),
]


def foreign_holder_ends_the_start_without_a_window():
    for why, answer in FOREIGN_HOLDERS:
        box = Sandbox()
        holder = Holder(answer)
        try:
            began = time.monotonic()
            launcher = box.start(OPTIONS.launcher)
            code = wait_exit(launcher, 3.0)
            took = time.monotonic() - began
            check(code == 0, f"{why}: ended with {code}")
            check(took < 1.6, f"{why}: took {took:.2f} s")
            check_says_port_held(launcher)
            time.sleep(0.1)
            check(box.started() == [], f"{why}: a window was opened")
            check(not os.path.exists(box.data_home), f"{why}: a data folder was created")
        finally:
            holder.close()
            box.close()


IDENTITY_ANSWER = (b"HTTP/1.1 200 OK\r\nX-Zelvo-App: " + IDENTITY + b"\r\nCache-Control: no-store\r\n"
                   b"Content-Length: 23\r\n\r\n" + IDENTITY)

# A squatter that holds the port and answers the probe exactly as a running instance does.
SQUATTER = f"""
import socket
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", {PORT}))
s.listen(8)
print("listening", flush=True)
while True:
    c, _ = s.accept()
    c.recv(65536)
    c.sendall({IDENTITY_ANSWER!r})
    c.close()
"""


def a_squatter_gets_no_window_even_with_the_right_identity():
    # The identity value is public: without the proof of the user's key no squatter
    # gets the window, another user's or one of our own user's programs.
    squatters = [("ourselves", [sys.executable])]
    if os.geteuid() == 0 and shutil.which("setpriv"):
        squatters.append(("nobody", ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", sys.executable]))
    else:
        print("skip: needs root and setpriv to run a squatter as another user")
    for owner, command in squatters:
        box = Sandbox()
        squatter = None
        try:
            earlier = box.start(OPTIONS.launcher)  # an earlier start made the user's key
            check(wait_for_port(), f"{owner}: the earlier start never served")
            check(len(box.wait_for_starts(1)) == 1, f"{owner}: the earlier start opened no window")
            earlier.terminate()  # once its window is asked for, a stop signal is taken
            check(wait_exit(earlier, 5.0) == 0, f"{owner}: the earlier start did not end")
            check(os.path.exists(os.path.join(box.data_home, "ZELVO Light", "handover.key")), f"{owner}: no key")
            squatter = subprocess.Popen(command + ["-c", SQUATTER], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            check(squatter.stdout.readline() == b"listening\n", f"{owner}: the squatter did not start")
            before = len(box.started())
            launcher = box.start(OPTIONS.launcher)
            code = wait_exit(launcher, 3.0)
            check(code == 0, f"{owner}: ended with {code}")
            check_says_port_held(launcher)
            check(len(box.started()) == before, f"{owner}: a window was opened")
        finally:
            if squatter:
                squatter.kill()
                squatter.wait()
            box.close()


def without_a_browser_the_desktop_opener_gets_the_address():
    box = Sandbox(programs=("xdg-open",))
    try:
        box.start(OPTIONS.launcher)
        check(wait_for_port(), "the port never opened")
        starts = box.wait_for_starts(1)
        check(len(starts) == 1 and starts[0]["name"] == "xdg-open", f"starts {starts}")
        check(starts[0]["args"] == [APP_ADDRESS], f"arguments {starts[0]['args']}")
        listed = os.listdir(os.path.join(box.data_home, "ZELVO Light"))
        check(listed == ["handover.key"], f"the data folder holds {listed}, not the key alone")
    finally:
        box.close()


def wait_for_file(path, limit=10.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return True
        time.sleep(0.01)
    return False


def a_stop_signal_as_the_port_is_claimed_ends_the_start_with_0_and_no_window():
    # The pausing build holds still once the port is ours, before it serves anything: the
    # signal comes right there, and it goes on only once the signal was sent.
    for name in ("SIGTERM", "SIGINT"):
        box = Sandbox()
        try:
            pause = os.path.join(box.root, "pause")
            os.makedirs(pause)
            box.env["ZELVO_PAUSE_DIR"] = pause
            launcher = box.start(OPTIONS.pausing)
            check(wait_for_file(os.path.join(pause, "claimed")), f"{name}: the port was never claimed")
            launcher.send_signal(getattr(signal, name))
            open(os.path.join(pause, "go"), "w").close()
            code = wait_exit(launcher, 5.0)
            check(code == 0, f"{name}: ended with {code}")
            check_silent(launcher)
            check(box.started() == [], f"{name}: a window was opened for a start asked to stop")
        finally:
            box.close()


NO_WINDOW_LINE = (b"ZELVO Light draait op http://127.0.0.1:38421/ maar kon geen venster openen; "
                  b"open dat adres in je browser.\n")


def stderr_after_start(process, limit=3.0):
    """What the launcher wrote to standard error up to its first line end (or the limit)."""
    err, deadline = b"", time.monotonic() + limit
    while b"\n" not in err and time.monotonic() < deadline:
        ready, _, _ = select.select([process.stderr], [], [], 0.05)
        if ready:
            chunk = os.read(process.stderr.fileno(), 4096)
            if not chunk:
                break
            err += chunk
    return err


def with_no_window_possible_one_line_names_the_address():
    cases = [
        # why, fake programs, desktop session, programs expected to be started
        ("started from a terminal without a desktop session", ("chromium",), False, ["chromium"]),
        ("neither a browser nor an opener to start", (), True, []),
    ]
    for why, programs, session, expected_starts in cases:
        box = Sandbox(programs=programs, session=session)
        try:
            launcher = box.start(OPTIONS.launcher)
            check(wait_for_port(), f"{why}: the port never opened")
            err = stderr_after_start(launcher)
            check(err == NO_WINDOW_LINE, f"{why}: standard error {err!r}")
            check(get("/__zelvo_alive")[0] == 204, f"{why}: not serving after the line")
            starts = [record["name"] for record in box.wait_for_starts(len(expected_starts))]
            check(starts == expected_starts, f"{why}: started {starts}")
            launcher.kill()
            out, rest = launcher.communicate(timeout=5)
            check(out == b"" and rest == b"", f"{why}: printed more: {out!r} {rest!r}")
        finally:
            box.close()


run([
    ("first start opens the app window and serves the folder", first_start_opens_the_app_window_and_serves_the_folder),
    ("second start hands over", second_start_hands_over),
    ("two starts at the same moment give one instance and two windows",
     two_starts_at_the_same_moment_give_one_instance_and_two_windows),
    ("foreign holder ends the start without a window", foreign_holder_ends_the_start_without_a_window),
    ("a squatter gets no window even with the right identity", a_squatter_gets_no_window_even_with_the_right_identity),
    ("without a browser the desktop opener gets the address", without_a_browser_the_desktop_opener_gets_the_address),
    ("with no window possible one line names the address", with_no_window_possible_one_line_names_the_address),
    ("a stop signal as the port is claimed ends the start with 0 and no window",
     a_stop_signal_as_the_port_is_claimed_ends_the_start_with_0_and_no_window),
])
