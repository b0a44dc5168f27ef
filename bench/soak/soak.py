#!/usr/bin/env python3
"""A long flight, compressed: thousands of presses of both hotkeys (single,
double, held) with aircraft changes, device switches, the Config dialog opened
and closed, browser clicks, and trips to the tray and back, against the real
program under Wine. Every few rounds it reads what the process holds (handles,
windows, threads, private and resident memory, through the probe and /proc)
and in the end prints how each figure moved per thousand presses. None may
grow with the number of presses.

Run through bench/soak/run.sh, which provides the test desktop."""

import argparse
import os
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))

import harness  # noqa: E402
import sound  # noqa: E402
from harness import find_child, wait_until  # noqa: E402

WM_CLOSE = 0x0010
WM_SYSCOMMAND, SC_MINIMIZE = 0x0112, 0xF020
TRAY_CALLBACK, WM_LBUTTONDOWN = 0x0401, 0x0201
NEXT_CHECKLIST, NEXT_ITEM = "shift+F9", "shift+F10"

# What the probe reads from inside Wine, and what Linux sees of the process.
FIGURES = ["handles", "handles-table", "user", "gdi", "windows", "threads", "private", "private-regions",
           "workingset", "linux-rss-kb", "linux-fds", "linux-threads"]


def keys(names, delay_ms=60):
    subprocess.run(["xdotool", "key", "--delay", str(delay_ms)] + names, check=True)


def hold(name, seconds):
    """A held key: the desktop repeats it about 15 times a second."""
    subprocess.run(["xdotool", "keydown", name], check=True)
    time.sleep(seconds)
    subprocess.run(["xdotool", "keyup", name], check=True)


class Soak:
    def __init__(self, p):
        self.p = p
        self.presses = 0

    def press(self, name, count=1, delay_ms=60):
        keys([name] * count, delay_ms)
        self.presses += count

    def hold(self, name, seconds):
        hold(name, seconds)
        self.presses += max(1, int(seconds * 15))  # about; the program counts what arrives

    def control(self, **where):
        return find_child(self.p.dump_main(), **where)

    def figures(self):
        code, out = self.p.probe.run("resources", self.p.main)
        values = {}
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 2:
                values[parts[0]] = int(parts[1])
        pid = self.p.process.pid
        try:
            with open("/proc/%d/status" % pid) as f:
                status = dict(line.split(":", 1) for line in f if ":" in line)
            values["linux-rss-kb"] = int(status["VmRSS"].split()[0])
            values["linux-threads"] = int(status["Threads"])
            values["linux-fds"] = len(os.listdir("/proc/%d/fd" % pid))
        except (OSError, KeyError, ValueError):
            pass
        return values

    def round(self, n):
        p = self.p
        # Presses of the next-item key: single, double (100 ms apart), held.
        self.press(NEXT_ITEM, 30)
        for _ in range(5):
            self.press(NEXT_ITEM, 2, delay_ms=50)
            time.sleep(0.35)
        self.hold(NEXT_ITEM, 0.6)
        # Next checklists, single and held.
        self.press(NEXT_CHECKLIST, 3, delay_ms=200)
        self.hold(NEXT_CHECKLIST, 0.3)
        time.sleep(0.5)

        d = p.dump_main()
        aircraft, device = [c for c in harness.all_children(d) if c["class"] == "ComboBox"]
        p.probe.pick(aircraft["hwnd"], n % 2)
        devices = len(device["items"])
        p.probe.pick(device["hwnd"], 1 + n % (devices - 1) if devices > 1 else 0)

        # The Config dialog, opened and closed (no press while it is open).
        p.probe.click(find_child(d, text="Config")["hwnd"])
        dialog = wait_until(lambda: p.probe.visible("TFShortcut") and p.probe.find("TFShortcut"), 10, 0.05,
                            "the Config dialog")
        p.probe.post(dialog, WM_CLOSE)
        wait_until(lambda: not p.probe.visible("TFShortcut"), 10, 0.05, "the dialog to close")

        # The browser: shown, a checklist clicked, hidden.
        p.probe.click(find_child(d, text="Show Checklists")["hwnd"])
        browser = wait_until(lambda: p.probe.visible("TFChecklists") and p.probe.find("TFChecklists"), 10, 0.05,
                             "the browser")
        tree = find_child(p.probe.dump("TFChecklists"), "SysTreeView32")
        p.probe.run("tree-click", tree["hwnd"], "%d/%d" % (n % 2, n % 3))
        p.probe.post(browser, WM_CLOSE)

        # To the tray, presses there, and back.
        p.probe.post(p.main, WM_SYSCOMMAND, SC_MINIMIZE, 0)
        wait_until(lambda: not p.probe.visible("TFormMain"), 10, 0.05, "the tray")
        self.press(NEXT_ITEM, 4)
        self.press(NEXT_CHECKLIST)
        p.probe.post(p.main, TRAY_CALLBACK, 1, WM_LBUTTONDOWN)
        wait_until(lambda: p.probe.visible("TFormMain"), 10, 0.05, "the main window")


def fixture(p):
    # A standard aircraft with four phases and a custom one with three
    # checklists; every item a short tone.
    for phase in ("before start", "taxi", "before takeoff", "landing"):
        for item in range(4):
            sound.make_tone(p.path("checklist", "Std", phase, "%d.wav" % item), 400 + 100 * item, seconds=0.15)
    p.write_file("checklist/Cust/checklists.txt", "one:First\r\ntwo:Second\r\nthree:Third\r\n")
    for folder, ext in (("one", "ogg"), ("two", "mp3"), ("three", "wav")):
        for item in range(3):
            sound.make_tone(p.path("checklist", "Cust", folder, "%d.%s" % (item, ext)), 500 + 100 * item,
                            seconds=0.15)
    p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=0\nchecklist=0\ndevice=1\n")


def report(samples):
    print()
    print("presses  " + "  ".join("%14s" % f for f in FIGURES))
    for presses, values in samples:
        print("%7d  " % presses + "  ".join("%14s" % values.get(f, "-") for f in FIGURES))
    (first_presses, first), (last_presses, last) = samples[1], samples[-1]
    span = max(1, last_presses - first_presses)
    print()
    print("change from the first round to the last, per 1000 presses (warm-up round excluded):")
    for f in FIGURES:
        if f in first and f in last:
            print("  %-16s %+12.1f   (%s -> %s)" % (f, (last[f] - first[f]) * 1000.0 / span, first[f], last[f]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build"), help="build root (default: build/)")
    parser.add_argument("--arch", default="i686", choices=["i686", "x86_64"])
    parser.add_argument("--rounds", type=int, default=50, help="rounds of about 60 presses each")
    parser.add_argument("--every", type=int, default=10, help="rounds between two readings")
    args = parser.parse_args()
    tree = os.path.join(args.build, args.arch)
    harness.OPTIONS = argparse.Namespace(exe=os.path.join(tree, "app", "Parlanta.exe"),
                                         probe=os.path.join(tree, "tools", "probe", "probe.exe"),
                                         simserver=None, arch=args.arch, artefacts=os.path.join(tree, "artefacts"))
    os.makedirs(harness.OPTIONS.artefacts, exist_ok=True)

    p = harness.Parlanta("soak")
    try:
        fixture(p)
        p.start()
        # Keys reach Wine only while one of its windows has the X focus.
        subprocess.run(["xdotool", "mousemove", "150", "20", "click", "1"], check=True)
        soak = Soak(p)
        samples = []
        started = time.monotonic()
        for n in range(args.rounds):
            soak.round(n)
            if n == 0 or (n + 1) % args.every == 0 or n + 1 == args.rounds:
                time.sleep(1.0)  # the last presses settle
                values = soak.figures()
                samples.append((soak.presses, values))
                print("round %d: %d presses, %.0f s" % (n + 1, soak.presses, time.monotonic() - started),
                      flush=True)
        p.screenshot("soak-end")
        if len(samples) < 2:
            samples.append(samples[0])
        report(samples)
        code = p.close(timeout=60)
        print("\nended with exit code %s after %.0f s" % (code, time.monotonic() - started))
    finally:
        p.cleanup()


if __name__ == "__main__":
    main()
