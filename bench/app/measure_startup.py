#!/usr/bin/env python3
"""Start-up benchmark: the time from CreateProcess to a visible main window,
for checklist trees of 1, 100 and 1000 aircraft, against a bare window started
in the same run. Under Wine, inside a test desktop (tools/testenv.sh; one is
started when PARLANTA_TESTENV is not set).

    python3 bench/app/measure_startup.py [BUILD_ROOT] [--arch i686|x86_64] [--rounds N] [--exe PATH ...]

--exe (repeatable) times other builds of Parlanta.exe beside the tree's own,
in the same rounds: an older one, to compare.

Every fourth aircraft has a checklists.txt of 13 lines, the others the 13
phase folders. The rounds interleave the programs so that a busy machine
slows them alike; the figures are the median and the fastest run of each."""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
import harness  # noqa: E402
WINES = {"i686": "/usr/lib/wine/wine", "x86_64": "/usr/lib/wine/wine64"}
PHASES = ["receiving aircraft", "before start", "after start", "taxi", "before takeoff", "after takeoff",
          "cruise", "descent", "approach", "landing", "after landing", "parking", "termination"]
SETTINGS = "[Settings]\r\nkey1=Shift+F9\r\nkey2=Shift+F10\r\nsend=0\r\ndevice=-1\r\nchecklist=0\r\n"


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def make_program(base, exe, aircraft, tag):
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
    return os.path.join(folder, "Parlanta.exe")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root", nargs="?", default=os.path.join(TOP, "build"))
    parser.add_argument("--arch", default="i686", choices=sorted(WINES))
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--sizes", default="1,100,1000")
    parser.add_argument("--exe", action="append", default=[])
    options = parser.parse_args()

    code = harness.rerun_in_test_desktop(__file__, "parlanta-bench-startup-")
    if code is not None:
        return code

    tree = os.path.join(options.root, options.arch)
    timer = os.path.join(tree, "bench", "app", "startup_timer.exe")
    bare = os.path.join(tree, "bench", "app", "bare_window.exe")
    exe = os.path.join(tree, "app", "Parlanta.exe")
    wine = WINES[options.arch]
    subprocess.run(["/usr/lib/wine/wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)

    base = tempfile.mkdtemp(prefix="parlanta-startup-")
    try:
        programs = [("bare window", bare, "BareWindow")]
        exes = [("", exe)] + [(" (%d)" % (i + 1), path) for i, path in enumerate(options.exe)]
        for size in [int(s) for s in options.sizes.split(",")]:
            for n, (tag, path) in enumerate(exes):
                programs.append(("%d aircraft%s" % (size, tag), make_program(base, path, size, n), "TFormMain"))
        times = {name: [] for name, _, _ in programs}
        # One unmeasured start of each warms Wine's caches.
        for rnd in range(options.rounds + 1):
            for name, program, cls in programs:
                with tempfile.TemporaryFile() as out:  # a file, not a pipe: see tests/e2e/harness.py
                    subprocess.run([wine, timer, winpath(program), cls, "1"], stdout=out,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=300)
                    out.seek(0)
                    value = float(out.read().decode().split()[0])
                if value < 0:
                    print("%s: the window never appeared" % name)
                    return 1
                if rnd > 0:
                    times[name].append(value)
        reference = statistics.median(times["bare window"])
        print("start-up to a visible window under Wine (%s), %d rounds:" % (options.arch, options.rounds))
        for i, path in enumerate(options.exe):
            print("  (%d) = %s" % (i + 1, path))
        for name, _, _ in programs:
            median = statistics.median(times[name])
            print("  %-18s median %6.0f ms  fastest %6.0f ms  = %.2f x the bare window" %
                  (name, median, min(times[name]), median / reference))
    finally:
        shutil.rmtree(base, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
