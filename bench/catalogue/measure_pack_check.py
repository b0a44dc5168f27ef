#!/usr/bin/env python3
"""Pack check benchmark: a pack of 50 aircraft with the 13 phase folders of 30
items each (.wav, .ogg and .mp3 in turn, every first checklist with a stray
file), filled into the browser and checked in the background under Wine with
the sound library's probe. Inside a test desktop (tools/testenv.sh; one is
started when PARLANTA_TESTENV is not set).

    python3 bench/catalogue/measure_pack_check.py [BUILD_ROOT] [--aircraft N] [--items N]"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(TOP, "tests", "audio", "data")
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))
import harness  # noqa: E402
import sound  # noqa: E402
WINES = {"i686": "/usr/lib/wine/wine", "x86_64": "/usr/lib/wine/wine64"}
PHASES = ["receiving aircraft", "before start", "after start", "taxi", "before takeoff", "after takeoff",
          "cruise", "descent", "approach", "landing", "after landing", "parking", "termination"]


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def make_pack(folder, aircraft, items):
    wav = sound.make_tone(os.path.join(folder, "tone.wav"), 440, seconds=0.5, amplitude=1.0, rate=22050)
    sources = [open(wav, "rb").read(), open(os.path.join(DATA, "tone440_mono.ogg"), "rb").read(),
               open(os.path.join(DATA, "tone1k_stereo.mp3"), "rb").read()]
    for a in range(aircraft):
        for k, phase in enumerate(PHASES):
            checklist = os.path.join(folder, "checklist", "Aircraft %02d" % a, phase)
            os.makedirs(checklist)
            for i in range(items):
                with open(os.path.join(checklist, "%d.%s" % (i, ("wav", "ogg", "mp3")[i % 3])), "wb") as f:
                    f.write(sources[i % 3])
            if k == 0:
                with open(os.path.join(checklist, "notes.txt"), "w") as f:
                    f.write("a stray file")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root", nargs="?", default=os.path.join(TOP, "build"))
    parser.add_argument("--aircraft", type=int, default=50)
    parser.add_argument("--items", type=int, default=30)
    options = parser.parse_args()
    code = harness.rerun_in_test_desktop(__file__, "parlanta-bench-pack-")
    if code is not None:
        return code

    folder = tempfile.mkdtemp(prefix="parlanta-pack-")
    try:
        make_pack(folder, options.aircraft, options.items)
        for arch, wine in WINES.items():
            exe = os.path.join(options.root, arch, "bench", "catalogue", "pack_check_bench.exe")
            if not os.path.exists(exe):
                print("no %s: build the %s tree first" % (exe, arch))
                continue
            print("== %s, %d aircraft x 13 checklists x %d items" % (arch, options.aircraft, options.items))
            with tempfile.TemporaryFile() as out:  # a file, not a pipe: see tests/e2e/harness.py
                subprocess.run([wine, exe, winpath(folder)], stdout=out, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL, timeout=900)
                out.seek(0)
                sys.stdout.write(out.read().decode().replace("\r", ""))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
