"""End-to-end harness: runs the real Parlanta.exe under Wine in a folder of its
own and looks at it from outside through the probe tool.

The test command has already started the desktop (Xvfb, PulseAudio with a null
sink, one Wine prefix with a virtual desktop, a persistent wineserver) and
exported DISPLAY, WINEPREFIX, PULSE_SERVER, PARLANTA_SINK and the launchers.
Each test program gets --exe, --probe, --arch and --artefacts from CTest.
"""

import argparse
import atexit
import configparser
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

WM_NULL = 0x0000
WM_CLOSE = 0x0010
WM_COMMAND = 0x0111
WM_HOTKEY = 0x0312
BM_CLICK = 0x00F5
IDOK = 1

OPTIONS = None
TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def rerun_in_test_desktop(script, prefix):
    """For a benchmark started by hand: None inside a test desktop; outside one,
    runs script again with the same arguments inside a test desktop of its own
    (tools/testenv.sh) and returns its exit code."""
    if os.environ.get("PARLANTA_TESTENV"):
        return None
    env_dir = tempfile.mkdtemp(prefix=prefix)
    command = 'source "%s/tools/testenv.sh"; testenv_start "%s/env"; trap testenv_stop EXIT; "%s" "%s" %s' % (
        TOP, env_dir, sys.executable, os.path.abspath(script), " ".join(sys.argv[1:]))
    code = subprocess.call(["bash", "-c", command], stdin=subprocess.DEVNULL)
    shutil.rmtree(env_dir, ignore_errors=True)
    return code


def parse_options():
    """Reads the harness's own options and leaves the rest to unittest."""
    global OPTIONS
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--simserver")
    parser.add_argument("--arch", default="i686")
    parser.add_argument("--artefacts", default=tempfile.gettempdir())
    OPTIONS, rest = parser.parse_known_args()
    os.makedirs(OPTIONS.artefacts, exist_ok=True)
    return [sys.argv[0]] + rest


def launcher():
    if OPTIONS.arch == "x86_64":
        return os.environ.get("PARLANTA_WINE64", "/usr/lib/wine/wine64")
    return os.environ.get("PARLANTA_WINE32", "/usr/lib/wine/wine")


def wine_command(*args, timeout=60):
    """Runs one of Wine's own programs (wineboot, reg) in the test prefix, both
    registry views where it writes one."""
    launchers = [os.environ.get("PARLANTA_WINE64", "/usr/lib/wine/wine64")]
    if args[0] == "reg":
        launchers.append(os.environ.get("PARLANTA_WINE32", "/usr/lib/wine/wine"))
    for wine in launchers:
        subprocess.run([wine] + list(args), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=timeout)


def wait_until(predicate, timeout=10.0, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


def windows_path(path):
    """The Wine path of a Linux path (drive Z: maps the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class ProbeServer:
    """One probe process (`probe serve`) that carries out command after command
    for every look of a test program in one Wine prefix: a Wine process start
    for each of a test's hundreds of looks cost most of its time."""

    # Every server, by probe file and Wine prefix; ended as the test program ends.
    servers = {}
    STATUS = re.compile(rb"\x1e(-?\d+)\x1e\r?\n")

    @classmethod
    def of(cls, exe):
        key = (exe, os.environ.get("WINEPREFIX"), os.environ.get("DISPLAY"))
        server = cls.servers.get(key)
        if server is None or server.process.poll() is not None:
            if server is not None:
                server.close()
            server = cls.servers[key] = cls(exe)
        return server

    def __init__(self, exe):
        # What Wine writes for it (a crash's report among it) goes to the artefacts.
        log = subprocess.DEVNULL
        if OPTIONS is not None:
            log = open(os.path.join(OPTIONS.artefacts, "%s-probe-wine.log" % OPTIONS.arch), "ab")
        # Its own session: it is ended by its id, never by a signal to a group
        # that a Wine service process it happens to start would share.
        self.process = subprocess.Popen([launcher(), exe, "serve"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=log, start_new_session=True)
        if log is not subprocess.DEVNULL:
            log.close()
        self.pending = b""

    def call(self, args, timeout):
        """(exit code, output) of one command; the server's own status when it ended meanwhile."""
        line = "\t".join(args).encode("ascii") + b"\n"
        try:
            self.process.stdin.write(line)
            self.process.stdin.flush()
        except BrokenPipeError:
            pass
        deadline = time.monotonic() + timeout
        out = self.process.stdout.fileno()
        while True:
            found = self.STATUS.search(self.pending)
            if found:
                text = self.pending[:found.start()]
                self.pending = self.pending[found.end():]
                return int(found.group(1)), text.decode("latin-1")
            left = deadline - time.monotonic()
            if left <= 0:
                self.close()
                raise subprocess.TimeoutExpired(["probe"] + list(args), timeout)
            # Not a read until the end: a Wine service process that the server
            # happened to start holds the pipe open after the server has gone.
            if select.select([out], [], [], min(left, 0.2))[0]:
                chunk = os.read(out, 65536)
                self.pending += chunk
                if chunk:
                    continue
            if self.process.poll() is not None:
                text, self.pending = self.pending, b""
                return self.process.returncode, text.decode("latin-1")

    def close(self):
        """Ends the server (at the end of its input) and waits for it, by its id."""
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except BrokenPipeError:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except (BrokenPipeError, OSError):
                pass

    @classmethod
    def close_all(cls):
        for server in cls.servers.values():
            server.close()
        cls.servers.clear()


atexit.register(ProbeServer.close_all)


class Probe:
    def __init__(self, folder):
        self.exe = os.path.join(folder, "probe.exe")

    def run(self, *args, timeout=30):
        """(exit code, output) of a probe command: 0, or 1 for "not there" (see
        tools/probe/probe.cpp). Any other end of the probe is no answer, and
        fails the test with what it was (what Wine wrote for it is in the
        artefacts, <arch>-probe-wine.log)."""
        code, out = self.run_once(args, timeout)
        if code not in (0, 1):
            raise AssertionError("the probe failed on %r: status %d, output %r" % (list(args), code, out))
        return code, out

    def run_once(self, args, timeout):
        args = [str(a) for a in args]
        # The server reads plain words; any other text takes a probe of its own.
        if all(a.isascii() and "\t" not in a and "\n" not in a and "\r" not in a for a in args):
            return ProbeServer.of(self.exe).call(args, timeout)
        # Output goes through a file, not a pipe: a Wine service process that this
        # call happens to start (the desktop) inherits the handle and lives on.
        with tempfile.TemporaryFile() as out:
            code = subprocess.run([launcher(), self.exe] + args, stdout=out,
                                  stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=timeout).returncode
            out.seek(0)
            return code, out.read().decode("latin-1")

    def close(self):
        """Ends the probe processes of this probe file (one a Wine prefix)."""
        for key in [k for k in ProbeServer.servers if k[0] == self.exe]:
            ProbeServer.servers.pop(key).close()

    def dump(self, cls, title=None):
        code, out = self.run("dump", cls, *([title] if title is not None else []))
        if code != 0:
            return None
        return json.loads(out)

    def shown(self, cls, title=None):
        """The dump of a window of that class while it shows, else None. One
        look: a window that closes between two looks (a find, then a dump)
        would otherwise be found and then have no dump."""
        d = self.dump(cls, title)
        return d if d and d["visible"] else None

    def find(self, cls, title=None):
        code, out = self.run("find", cls, *([title] if title is not None else []))
        return int(out) if code == 0 else None

    def windows(self):
        code, out = self.run("windows")
        rows = []
        for line in out.splitlines():
            parts = line.split("\t")
            if len(parts) == 5:
                rows.append({"hwnd": int(parts[0]), "class": parts[1], "text": parts[2],
                             "visible": parts[3] == "1", "owner": int(parts[4])})
        return rows

    def post(self, hwnd, msg, wparam=0, lparam=0):
        return self.run("post", hwnd, msg, wparam, lparam)[0] == 0

    def send(self, hwnd, msg, wparam=0, lparam=0):
        code, out = self.run("send", hwnd, msg, wparam, lparam)
        return int(out) if code == 0 else None

    def pick(self, combo, index):
        return self.run("pick", combo, index)[0] == 0

    def click(self, button):
        return self.run("click", button)[0] == 0

    def visible(self, cls):
        """Whether a top-level window of that class is visible."""
        return any(w["class"] == cls and w["visible"] for w in self.windows())

    def hotkey_taken(self, modifiers, key):
        """Whether some program holds that system-wide hotkey."""
        return self.run("hotkey-taken", modifiers, key)[0] == 0


def find_child(node, cls=None, text=None):
    """The first window below node (depth first) of that class and/or text."""
    for child in node["children"]:
        if (cls is None or child["class"].lower() == cls.lower()) and (text is None or child["text"] == text):
            return child
        found = find_child(child, cls, text)
        if found:
            return found
    return None


def all_children(node):
    for child in node["children"]:
        yield child
        yield from all_children(child)


def _full_width_labels(main):
    """The labels that span the checklist group: the title, and the line of the
    simulator's checks under it (the others, "Volume" and a refused key's line,
    are narrower), from the top down."""
    labels = [c for c in all_children(main) if c["class"] == "Static"]
    widest = max(c["rect"][2] for c in labels)
    return sorted((c for c in labels if c["rect"][2] == widest), key=lambda c: c["rect"][1])


def title_label(main):
    """The main window's label of the running checklist's title."""
    return _full_width_labels(main)[0]


def check_label(main):
    """The main window's line under the title: what the simulator's checks say."""
    return _full_width_labels(main)[1]


def client_origin(top):
    """Screen position of a top-level window's client area (frames are even all round)."""
    x, y, w, h = top["rect"]
    cw, ch = top["client"]
    border = (w - cw) // 2
    return x + border, y + h - ch - border


def xdotool(*args):
    """Real input (xdotool's commands). xdotool ends with a round trip to the X
    server (XSync as it closes the display): when it returns, the server has
    taken every event, and sent each to the program it goes to."""
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def press_keys(*keys, delay_ms=None, settle=0.0):
    """Real key presses (xdotool), then settle seconds of rest. xdotool waits
    delay_ms after each key's press and after its release: two keys lie
    2 * delay_ms apart."""
    args = ["key"]
    if delay_ms is not None:
        args += ["--delay", str(delay_ms)]
    xdotool(*(args + list(keys)))
    if settle:
        time.sleep(settle)


TVM_GETNEXTITEM = 0x110A
TVM_GETITEMHEIGHT = 0x111C
TVGN_NEXT = 1


def tree_top_items(probe, tree):
    """The top-level items of a tree view, in order."""
    items, item = [], probe.send(tree["hwnd"], TVM_GETNEXTITEM, 0, 0)
    while item:
        items.append(item)
        item = probe.send(tree["hwnd"], TVM_GETNEXTITEM, TVGN_NEXT, item)
    return items


def tree_row_point(probe, top, tree, row, level, inset):
    """Screen point inset pixels into the label of the row-th visible node
    (from the top of the view, at that level) of a tree view in top."""
    ox, oy = client_origin(top)
    edge = (tree["rect"][2] - tree["client"][0]) // 2
    height = probe.send(tree["hwnd"], TVM_GETITEMHEIGHT, 0, 0)
    x = ox + tree["rect"][0] + edge + tree["indent"] * (level + 1) + inset
    y = oy + tree["rect"][1] + edge + row * height + height // 2
    return x, y


class Parlanta:
    """One run of the program in a fresh folder: the exe, a checklist tree and settings.ini."""

    # Every run of this test program, for start() below.
    runs = []

    def __init__(self, test_name, folder_name=None):
        self.folder = tempfile.mkdtemp(prefix="parlanta-" + test_name + "-")
        self.top = self.folder  # what cleanup removes
        if folder_name:
            # A folder of the pilot's own naming (any script) inside the fresh one.
            self.folder = os.path.join(self.folder, folder_name)
            os.makedirs(self.folder)
        shutil.copy(OPTIONS.exe, os.path.join(self.folder, "Parlanta.exe"))
        shutil.copy(OPTIONS.probe, os.path.join(self.folder, "probe.exe"))
        self.probe = Probe(self.folder)
        self.process = None
        self.closing = False
        self.name = test_name
        Parlanta.runs.append(self)

    # ------------------------------------------------------------ content
    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def make_folders(self, *relative):
        for r in relative:
            os.makedirs(self.path("checklist", *r.split("/")), exist_ok=True)

    def write_file(self, relative, content):
        full = self.path(*relative.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode("latin-1"))
        return full

    def write_settings(self, text):
        self.write_file("settings.ini", text.replace("\n", "\r\n"))

    def settings(self):
        """The Settings section as a dict (keys as written), or None without a file."""
        path = self.path("settings.ini")
        if not os.path.isfile(path):
            return None
        parser = configparser.RawConfigParser(strict=False)
        parser.optionxform = str
        parser.read_string(self.settings_text())
        return dict(parser["Settings"]) if parser.has_section("Settings") else {}

    def settings_text(self):
        """The file's text, its lines ending in "\\n": 8-bit (read as Latin-1), or
        UTF-16 once a value outside the code page has made it the system's
        Unicode form."""
        with open(self.path("settings.ini"), "rb") as f:
            data = f.read()
        text = data[2:].decode("utf-16-le") if data.startswith(b"\xff\xfe") else data.decode("latin-1")
        return text.replace("\r\n", "\n").replace("\r", "\n")

    # ------------------------------------------------------------ running
    def start(self, wait_for_main=True, env=None):
        # Only one Parlanta runs per session: a run that a failed case left
        # behind (not even asked to close) would take this start for its own.
        for other in Parlanta.runs:
            if other is not self and not other.closing and not other.ended():
                other.kill()
        env = dict(os.environ, **(env or {}))
        # The program's timeline tells whether it got to the end of WinMain
        # (wait_end); a test that reads a timeline of its own keeps it.
        self.timeline = None
        if "PARLANTA_TIMELINE" not in env:
            self.timeline = os.path.join(getattr(self, "top", self.folder), "timeline.txt")
            env["PARLANTA_TIMELINE"] = windows_path(self.timeline)
        self.timeline_from = os.path.getsize(self.timeline) if self.timeline and os.path.exists(self.timeline) else 0
        # Wine's own words (a crash's backtrace among them) go to a file of the
        # artefacts, not a pipe: a service process that inherits it may outlive us.
        self.wine_log = os.path.join(OPTIONS.artefacts, "%s-%s-wine.log" % (OPTIONS.arch, self.name))
        self.wine_log_from = os.path.getsize(self.wine_log) if os.path.exists(self.wine_log) else 0
        with open(self.wine_log, "ab") as log:
            self.process = subprocess.Popen([launcher(), "Parlanta.exe"], cwd=self.folder, env=env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=log, start_new_session=True)
        if wait_for_main:
            self.wait_main()
        return self

    def wait_main(self, timeout=60):
        code, out = self.probe.run("wait", "TFormMain", int(timeout * 1000), timeout=timeout + 10)
        if code != 0:
            raise AssertionError("the main window did not appear (%s)\n%s" % (
                "the program still runs" if not self.ended() else "the program ended with status %d" %
                self.process.returncode, self.wine_log_tail()))
        self.main = int(out)
        return self.main

    def wine_log_tail(self, lines=20):
        """The last lines Wine wrote for this test's runs, its fixme lines left out."""
        try:
            with open(self.wine_log, "rb") as f:
                text = f.read().decode("latin-1").splitlines()
        except OSError:
            return ""
        return "\n".join([l for l in text if not l.startswith("fixme:")][-lines:])

    def dump_main(self):
        return self.probe.dump("TFormMain")

    def dump_main_opened(self, timeout=30):
        """The main window once its device box no longer says "Opening…"
        (start-up opens the device after the window shows)."""
        return wait_until(lambda: (lambda d: d if d and not find_child(d, text="Opening\u2026") else None)(
            self.dump_main()), timeout, 0.05, "the device box to open")

    def sync(self, window=None, posted=4):
        """Returns once the program has handled everything that reached it
        before (input given with xdotool() or press_keys among it, and up to
        `posted` messages posted to it or by its handlers): a message sent to
        its window is answered only where its thread takes its messages again
        (taking the input waiting for it too), and each further one only after
        the thread has handled what it took with the one before (sent messages
        first, then one posted message). A check that something did not happen
        comes after this, not after a fixed time. window: another window of the
        program's thread (a box shown before the main window)."""
        for _ in range(posted + 1):
            if self.probe.send(window or self.main, WM_NULL) is None:
                raise AssertionError("the program does not answer")

    def foreground(self):
        """The window in front (Wine's foreground window), or None."""
        code, out = self.probe.run("foreground")
        words = out.split()
        if code != 0 or not words:
            raise AssertionError("the probe gave no foreground window (status %d): %r" % (code, out))
        return int(words[0]) or None

    def focused(self, window=None):
        """The window with the keyboard focus in the thread of window (the main
        window's by default), or None."""
        code, out = self.probe.run("focus", window or self.main)
        words = out.split("\t")
        if code != 0 or len(words) != 3:
            raise AssertionError("the probe gave no focus (status %d): %r" % (code, out))
        return int(words[0]) or None

    GUI_INMOVESIZE = 0x2

    def thread_state(self, window=None):
        """The state flags of the thread of window (the main window's by
        default): GUI_INMOVESIZE while a window move runs, and so on."""
        code, out = self.probe.run("focus", window or self.main)
        words = out.split("\t")
        if code != 0 or len(words) != 3:
            raise AssertionError("the probe gave no thread state (status %d): %r" % (code, out))
        return int(words[2])

    def focus(self):
        """Clicks the main window's title bar and waits until it is in front:
        keys reach a Wine program only while one of its windows has the focus."""
        xdotool("mousemove", 150, 20, "click", 1)
        wait_until(lambda: self.foreground() == self.main, 10, 0.05, "the main window in front")

    def click_into(self, top, control, dx=None, dy=None):
        """A real click into a control of the top-level window top (its centre,
        or dx, dy into it), waited for until the control has the focus."""
        x, y = client_origin(top)
        left, t, w, h = control["rect"]
        xdotool("mousemove", x + left + (w // 2 if dx is None else dx), y + t + (h // 2 if dy is None else dy),
                "click", 1)
        wait_until(lambda: self.focused(top["hwnd"]) == control["hwnd"], 10, 0.05, "the focus in " + (control["text"] or
                                                                                           control["class"]))

    def message_boxes(self):
        """Visible message boxes of the program: (hwnd, caption, text)."""
        boxes = []
        for w in self.probe.windows():
            if w["class"] == "#32770" and w["visible"]:
                d = self.probe.dump("#32770", w["text"])
                if d is None:
                    continue  # closed between the list and this look
                texts = [c["text"] for c in d["children"] if c["class"].lower() == "static" and c["text"]]
                boxes.append((w["hwnd"], w["text"], "\n".join(texts)))
        return boxes

    def wait_message_box(self, timeout=10):
        return wait_until(lambda: self.message_boxes(), timeout, 0.1, "a message box")[0]

    def dismiss(self, hwnd):
        """Presses the box's OK (or only) button."""
        d = None
        for w in self.probe.windows():
            if w["hwnd"] == hwnd:
                d = self.probe.dump("#32770", w["text"])
        if d is None:
            return False
        button = find_child(d, "Button")
        self.probe.click(button["hwnd"])
        wait_until(lambda: not any(b[0] == hwnd for b in self.message_boxes()), 10, 0.1, "the box to close")
        return True

    def begin_close(self):
        """Closes the main window as the close box does; the program may go on ending."""
        self.closing = True
        if self.process is not None and self.process.poll() is None:
            self.probe.post(self.main, WM_CLOSE)

    def close(self, timeout=30):
        """Closes the main window as the close box does and waits for the program to end."""
        if self.process is None:
            return None
        self.begin_close()
        try:
            return self.wait_end(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the program did not end after its window closed")

    def wait_end(self, timeout):
        """The program's exit status once it has ended. Wine's own fault, the
        one allowance of the end-to-end tests (tests/README.md): the program
        has returned from WinMain (its timeline says so) and no Windows
        exception was reported, and Wine dies of SIGSEGV as the process ends.
        That is the program's clean end, 0, and is said on the test's output."""
        status = self.process.wait(timeout)
        if status == -signal.SIGSEGV and self.returned_from_winmain() and not self.exception_reported():
            print("harness: Wine died of SIGSEGV after the program had returned from WinMain (no Windows "
                  "exception reported); taken as its end", file=sys.stderr)
            return 0
        return status

    def returned_from_winmain(self):
        if not self.timeline:
            return False
        try:
            with open(self.timeline, "rb") as f:
                f.seek(self.timeline_from)
                marks = f.read().decode("latin-1").split("\n")
        except OSError:
            return False
        return any(line.endswith(" WinMain returns") for line in marks)

    def exception_reported(self):
        try:
            with open(self.wine_log, "rb") as f:
                f.seek(self.wine_log_from)
                return b"exception" in f.read().lower()
        except OSError:
            return False

    def ended(self):
        return self.process is not None and self.process.poll() is not None

    def kill(self):
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(10)

    def screenshot(self, label):
        """A picture of the whole virtual screen, kept as a test artefact."""
        target = os.path.join(OPTIONS.artefacts, "%s-%s-%s.png" % (OPTIONS.arch, self.name, label))
        subprocess.run(["import", "-window", "root", target], capture_output=True, timeout=30)
        return target

    def cleanup(self):
        self.kill()
        self.probe.close()
        shutil.rmtree(getattr(self, "top", self.folder), ignore_errors=True)


class SimServer:
    """The project's stand-in for the simulator's side of the link, logging every
    write; its offsets change while it runs (set)."""

    def __init__(self, folder, *options):
        self.log = os.path.join(folder, "simserver.log")
        # Its own words and Wine's go to the artefacts, to say why it did not
        # come up if it does not.
        self.output = os.path.join(OPTIONS.artefacts, "%s-simserver-wine.log" % OPTIONS.arch)
        with open(self.output, "ab") as output:
            self.process = subprocess.Popen([launcher(), OPTIONS.simserver, "--log", self.log, "--seconds", "300"]
                                            + list(options), stdin=subprocess.PIPE, stdout=output,
                                            stderr=subprocess.STDOUT, start_new_session=True)
        # Up or gone, bounded as the program's own start (a Wine process's
        # start on a busy desktop).
        try:
            wait_until(lambda: self.process.poll() is not None or any(l.startswith("ready") for l in self.lines()),
                       60, 0.05, "the test server")
        except AssertionError:
            self.stop()
            raise AssertionError("the test server did not come up in 60 s (still running); its log: %r; "
                                 "its output: %s" % (self.lines(), self.output))
        if not any(l.startswith("ready") for l in self.lines()):
            status = self.process.returncode
            self.stop()
            raise AssertionError("the test server ended with status %s before it was ready; its log: %r; "
                                 "its output: %s" % (status, self.lines(), self.output))

    def set(self, offset, size, value):
        """Stores the number in size bytes at the offset, as the simulator's state
        changes (set 0x0BC8 2 32767: the parking brake set); returns once the
        server has carried it out."""
        line = "set 0x%04X %d %d" % (offset, size, value)
        done = len([l for l in self.lines() if l.startswith("set ")])
        self.process.stdin.write((line + "\n").encode("ascii"))
        self.process.stdin.flush()
        wait_until(lambda: len([l for l in self.lines() if l.startswith(("set ", "error "))]) > done, 10, 0.02,
                   "the server to carry out " + line)

    def lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="latin-1") as f:
            return [l.rstrip("\n") for l in f]

    def writes(self):
        """[(offset, bytes)] of every write request received, in order."""
        found = []
        for line in self.lines():
            parts = line.split(" ")
            if parts[0] == "write":
                found.append((int(parts[1], 16), b"" if parts[3] == "-" else bytes.fromhex(parts[3])))
        return found

    def stop(self):
        """Ends the server at once, as a simulator that quits or crashes: its window goes."""
        if self.process.poll() is None:
            # The process alone, not its group: a Wine program that happens to
            # be the first of the desktop starts the desktop's process, which
            # inherits its group, and every other program's windows live in it.
            try:
                os.kill(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(10)
        try:
            self.process.stdin.close()
        except OSError:
            pass


class ParlantaTest(unittest.TestCase):
    """Gives each test a fresh program folder, ended and removed afterwards."""

    def program(self, folder_name=None):
        p = Parlanta(self.id().split(".")[-1], folder_name)
        self.addCleanup(p.cleanup)
        return p

    def sim_server(self, p, *options):
        server = SimServer(p.folder, *options)
        self.addCleanup(server.stop)
        return server

    def probe_holding(self, p, *args):
        """A probe process holding something (files, a hotkey: "hold ...",
        "hotkey ...") as another program would, once it holds it; ended and
        waited for by its id when the test ends."""
        holder = subprocess.Popen([launcher(), p.probe.exe] + [str(a) for a in args], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def end():
            holder.kill()
            holder.wait(10)
            holder.stdout.close()
        self.addCleanup(end)
        self.assertEqual(holder.stdout.readline().strip(), b"held")
        return holder


def main():
    argv = parse_options()
    unittest.main(argv=argv, verbosity=2)
