#!/usr/bin/env python3
"""Start-up benchmark, under Wine, inside a test desktop (tools/testenv.sh; one
is started when PARLANTA_TESTENV is not set):

- start to a visible main window with live keys, for checklist trees of 1, 100
  and 1000 aircraft, against a bare window with the program's manifest
  (bench/app/bare_window.cpp) started in the same rounds, and beside the same
  bare window made of the main window's system controls by hand (what Wine
  itself costs to show them), once loading common controls when it makes them
  and once importing every system DLL Parlanta imports, as Parlanta does
  (Wine then loads and starts them before WinMain);
- start to the first item heard: Shift+F9 typed as soon as the window shows
  (SendInput, from the timer), the saved aircraft's first checklist's item
  found in the recording of the test desktop's sink;
- the program's memory (private bytes, working set) once it has run on for
  the settling time after its window;
- the timeline of each start: the program's own marks (forms/timeline.h,
  PARLANTA_TIMELINE), the median time of each since CreateProcess;
- where Wine's own time goes: the bare window, the floor and Parlanta with one
  aircraft started again with Wine's trace of DLL loads (--trace runs of each),
  each system DLL's load beside the program's marks, so that what Wine does
  before the program's first code and before its window is seen call by call.

    python3 bench/app/measure_startup.py [BUILD_ROOT] [--arch i686|x86_64] [--rounds N]
                                         [--sizes 1,100,1000] [--settle MS] [--exe PATH ...]
                                         [--trace RUNS]

--exe (repeatable) times other builds of Parlanta.exe beside the tree's own,
in the same rounds: an older one, to compare.

Every fourth aircraft has a checklists.txt of 13 lines, the others the 13
phase folders; the first aircraft, the saved one, has an item in its first
checklist. The rounds interleave the programs so that a busy machine slows
them alike; the figures are medians (and the fastest run) over the rounds."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
import harness  # noqa: E402

WINES = {"i686": "/usr/lib/wine/wine", "x86_64": "/usr/lib/wine/wine64"}
PHASES = ["receiving aircraft", "before start", "after start", "taxi", "before takeoff", "after takeoff",
          "cruise", "descent", "approach", "landing", "after landing", "parking", "termination"]
SETTINGS = "[Settings]\r\nkey1=Shift+F9\r\nkey2=Shift+F10\r\nsend=0\r\ndevice=-1\r\nchecklist=0\r\n"
BYTES_PER_SECOND = 48000 * 4  # the recording: 48 kHz, 2 channels, 16 bits
HEADER = 44


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def now_ms():
    # The clock of Wine's performance counter, which the timer and the
    # program's timeline give.
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW) * 1000.0


def make_program(base, exe, aircraft, tag):
    import sound
    folder = os.path.join(base, "pack-%d-%s" % (aircraft, tag))
    os.makedirs(folder)
    shutil.copy(exe, os.path.join(folder, "Parlanta.exe"))
    with open(os.path.join(folder, "settings.ini"), "w", newline="") as f:
        f.write(SETTINGS)
    root = os.path.join(folder, "checklist")
    for n in range(aircraft):
        plane = os.path.join(root, "Aircraft %04d" % n)
        os.makedirs(plane)
        if n % 4 == 3:
            with open(os.path.join(plane, "checklists.txt"), "w", newline="") as f:
                f.write("".join("list %d:Checklist %d\r\n" % (k, k) for k in range(13)))
        else:
            for phase in PHASES:
                os.makedirs(os.path.join(plane, phase))
    sound.make_tone(os.path.join(root, "Aircraft 0000", PHASES[0], "0.wav"), 1000, 0.3)
    return os.path.join(folder, "Parlanta.exe")


class FileClock:
    """When the recording's bytes came: the file's size polled against the
    clock. The recorder is kept running in real time, so a byte's time is the
    earliest any poll allows: min(poll time - bytes then / rate) + its offset."""

    def __init__(self, path):
        self.path = path
        self.offset_ms = None
        self.stop = False
        self.thread = threading.Thread(target=self.poll, daemon=True)
        self.thread.start()

    def poll(self):
        while not self.stop:
            try:
                size = os.path.getsize(self.path)
            except OSError:
                size = 0
            t = now_ms()
            if size > HEADER:
                offset = t - 1000.0 * (size - HEADER) / BYTES_PER_SECOND
                if self.offset_ms is None or offset < self.offset_ms:
                    self.offset_ms = offset
            time.sleep(0.002)

    def time_of(self, seconds_into_file):
        return self.offset_ms + 1000.0 * seconds_into_file

    def seconds_of(self, ms):
        return (ms - self.offset_ms) / 1000.0

    def close(self):
        self.stop = True
        self.thread.join()


def onset_after(samples, rate, start_seconds, end_seconds, threshold=0.05):
    """Seconds into the recording of the first sample louder than threshold
    between the two times, or None."""
    import numpy
    a, b = max(0, int(start_seconds * rate)), min(len(samples), int(end_seconds * rate))
    if b <= a:
        return None
    loud = numpy.nonzero(numpy.abs(samples[a:b]) > threshold)[0]
    return None if len(loud) == 0 else (a + int(loud[0])) / rate


def read_timeline(path, start_counter):
    """{mark: ms since CreateProcess}, the first of each name."""
    marks = {}
    if not os.path.exists(path):
        return marks
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.rstrip("\n").split(" ", 2)
            if len(parts) == 3 and parts[2] not in marks:
                marks[parts[2]] = float(parts[0]) - start_counter
    return marks


def start_once(wine, timer, name, program, cls, timeline, settle, trace=None):
    """One timed start: the timer's fields (see bench/app/startup_timer.cpp).
    trace: a file for Wine's own trace of the start, or None."""
    env = dict(os.environ, PARLANTA_TIMELINE=winpath(timeline))
    if trace:
        env["WINEDEBUG"] = "+pid,+timestamp,+loaddll,+process"
    with tempfile.TemporaryFile() as out, open(trace or os.devnull, "wb") as err:
        # A file, not a pipe: see tests/e2e/harness.py.
        extra = ["args=controls"] if name in ("bare + controls", "controls, imports") else []
        subprocess.run([wine, timer, winpath(program), cls, "1", "press", "settle=%d" % settle] + extra,
                       stdout=out, stderr=err, stdin=subprocess.DEVNULL, timeout=300, env=env)
        out.seek(0)
        return out.read().decode().split()


def read_dll_loads(trace):
    """{DLL name: ms since CreateProcess} of the started program (the timer's
    child), from Wine's trace: "<s.ms>:<pid>:<tid>:trace:<channel>:..."."""
    start, child, loads = None, None, {}
    with open(trace, encoding="utf-8", errors="replace") as f:
        for line in f:
            parts = line.split(":", 4)
            if len(parts) < 5:
                continue
            try:
                ms = float(parts[0]) * 1000.0
            except ValueError:
                continue
            text = parts[4]
            if start is None and "CreateProcessInternalW" in text:
                start = ms
            elif child is None and "NtCreateUserProcess" in text and " pid " in text:
                child = text.split(" pid ")[1].split()[0].lstrip("0")
            elif child and parts[1].lstrip("0") == child and "build_module Loaded" in text:
                dll = text.split('"')[1].replace("\\\\", "\\").rsplit("\\", 1)[-1].lower()
                loads.setdefault(dll, ms - start)
    return loads


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root", nargs="?", default=os.path.join(TOP, "build"))
    parser.add_argument("--arch", default="i686", choices=sorted(WINES))
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--sizes", default="1,100,1000")
    parser.add_argument("--settle", type=int, default=2500)
    parser.add_argument("--exe", action="append", default=[])
    parser.add_argument("--trace", type=int, default=3)
    options = parser.parse_args()

    code = harness.rerun_in_test_desktop(__file__, "parlanta-bench-startup-")
    if code is not None:
        return code
    import sound

    tree = os.path.join(options.root, options.arch)
    timer = os.path.join(tree, "bench", "app", "startup_timer.exe")
    bare = os.path.join(tree, "bench", "app", "bare_window.exe")
    bare_imported = os.path.join(tree, "bench", "app", "bare_window_imported.exe")
    exe = os.path.join(tree, "app", "Parlanta.exe")
    wine = WINES[options.arch]
    subprocess.run(["/usr/lib/wine/wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

    base = tempfile.mkdtemp(prefix="parlanta-startup-")
    try:
        # The anchor, and Parlanta's main window made by hand of the same
        # system controls with none of the program's logic (what Wine costs for them).
        # The last is that window importing the system DLLs Parlanta imports,
        # which Wine then loads and starts before WinMain, as for Parlanta.
        programs = [("bare window", bare, "BareWindow"), ("bare + controls", bare, "BareWindow"),
                    ("controls, imports", bare_imported, "BareWindow")]
        anchors = {name for name, _, cls in programs if cls == "BareWindow"}
        exes = [("", exe)] + [(" (%d)" % (i + 1), path) for i, path in enumerate(options.exe)]
        for size in [int(s) for s in options.sizes.split(",")]:
            for n, (tag, path) in enumerate(exes):
                programs.append(("%d aircraft%s" % (size, tag), make_program(base, path, size, n), "TFormMain"))
        runs = {name: [] for name, _, _ in programs}  # (visible ms, start counter, private KiB, set KiB, marks)
        recording = os.path.join(base, "startup.wav")
        with sound.Recorder(recording, keep_running=True):
            clock = FileClock(recording)
            time.sleep(0.5)
            # One unmeasured start of each warms Wine's caches.
            for rnd in range(options.rounds + 1):
                for index, (name, program, cls) in enumerate(programs):
                    timeline = os.path.join(base, "timeline-%d-%d.txt" % (rnd, index))
                    fields = start_once(wine, timer, name, program, cls, timeline, options.settle)
                    visible, start = float(fields[0]), float(fields[1])
                    if visible < 0:
                        print("%s: the window never appeared" % name)
                        return 1
                    if rnd > 0:
                        runs[name].append((visible, start, int(fields[3]), int(fields[4]),
                                           read_timeline(timeline, start)))
            clock.close()
        rate, samples = sound.read_wav(recording)
        reference = statistics.median(r[0] for r in runs["bare window"])
        # What Wine costs for the same controls with the same DLLs: the rest
        # of a Parlanta row's time is the program's own work.
        floor = statistics.median(r[0] for r in runs["controls, imports"])

        print("start-up under Wine (%s), %d rounds, medians; the bare window has the program's manifest:" %
              (options.arch, options.rounds))
        for i, path in enumerate(options.exe):
            print("  (%d) = %s" % (i + 1, path))
        print("  %-18s %28s  %28s  %22s" % ("", "visible window, live keys", "first item heard (Shift+F9)",
                                          "memory after %.1f s" % (options.settle / 1000.0)))
        print("  (x: times the bare window; a program's window beside \"controls, imports\" at the end)")
        for name, _, _ in programs:
            visible = [r[0] for r in runs[name]]
            heard = []
            for r in runs[name]:
                start = clock.seconds_of(r[1])
                onset = onset_after(samples, rate, start, start + 5.0)
                if onset is not None and name not in anchors:
                    heard.append(clock.time_of(onset) - r[1])
            line = "  %-18s %6.0f ms (fastest %4.0f) %5.2fx" % (name, statistics.median(visible), min(visible),
                                                               statistics.median(visible) / reference)
            if heard:
                line += "  %6.0f ms = %5.2fx, %3d of %d" % (statistics.median(heard),
                                                           statistics.median(heard) / reference, len(heard),
                                                           len(runs[name]))
            else:
                line += "  %28s" % ("" if name in anchors else "never heard")
            line += "  private %6.1f MB, set %6.1f MB" % (statistics.median(r[2] for r in runs[name]) / 1024.0,
                                                         statistics.median(r[3] for r in runs[name]) / 1024.0)
            if name not in anchors:
                line += "  %5.2fx the floor" % (statistics.median(visible) / floor)
            print(line)

        print("timeline, ms since CreateProcess (medians; a step missing from a build is left blank):")
        order = []
        for name, _, _ in programs:
            for r in runs[name]:
                for mark, ms in sorted(r[4].items(), key=lambda item: item[1]):
                    if mark not in order:
                        order.append(mark)
        names = [name for name, _, _ in programs]
        print("  %-26s" % "" + "".join("%18s" % name.replace(" aircraft", " acft") for name in names))
        for mark in order:
            cells = []
            for name in names:
                values = [r[4][mark] for r in runs[name] if mark in r[4]]
                cells.append("%18.1f" % statistics.median(values) if values else "%18s" % "")
            print("  %-26s" % mark + "".join(cells))
        print("  %-26s" % "window found by the timer" +
              "".join("%18.1f" % statistics.median(r[0] for r in runs[name]) for name in names))
        if options.trace > 0:
            print_wine_trace(options, wine, timer, base, programs)
    finally:
        shutil.rmtree(base, ignore_errors=True)
    return 0


def print_wine_trace(options, wine, timer, base, programs):
    """The DLL loads of the bare window, the floor and the first Parlanta
    row, each beside its own marks, in ms since CreateProcess (medians)."""
    traced = [p for p in programs if p[0] in ("bare window", "controls, imports")]
    traced += [p for p in programs if p[2] == "TFormMain"][:1]
    rows = {}
    for run in range(options.trace):
        for index, (name, program, cls) in enumerate(traced):
            timeline = os.path.join(base, "trace-timeline-%d-%d.txt" % (run, index))
            trace = os.path.join(base, "trace-%d-%d.txt" % (run, index))
            fields = start_once(wine, timer, name, program, cls, timeline, options.settle, trace)
            steps = {"DLL " + dll: ms for dll, ms in read_dll_loads(trace).items()}
            steps.update(read_timeline(timeline, float(fields[1])))
            steps["window found by the timer"] = float(fields[0])
            rows.setdefault(name, []).append(steps)
    print("Wine's own steps (%d starts of each with Wine's trace of DLL loads, which is in ms and slows them a"
          " little), ms since CreateProcess, medians:" % options.trace)
    for name, _, _ in traced:
        print("  %s:" % name)
        steps = {}
        for run in rows[name]:
            for step, ms in run.items():
                steps.setdefault(step, []).append(ms)
        for step, values in sorted(steps.items(), key=lambda item: statistics.median(item[1])):
            print("    %7.1f  %s" % (statistics.median(values), step))


if __name__ == "__main__":
    sys.exit(main())
