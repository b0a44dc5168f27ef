#!/usr/bin/env python3
"""Benchmarks of the sound library, side by side with this machine's reference
decoders. Run inside the test desktop (tools/testenv.sh) after building:

    python3 bench/audio/run_bench.py BUILD_ROOT [--quick]

BUILD_ROOT holds the trees of tools/build.sh (native for the memory bench,
i686 and x86_64 for soundcheck). Prints one line per figure."""

import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

WINES = {"i686": "/usr/lib/wine/wine", "x86_64": "/usr/lib/wine/wine64"}


def sh(args, **kw):
    return subprocess.run(args, check=True, stdin=subprocess.DEVNULL, **kw)


def child_cpu(args, repeat):
    """CPU seconds (user + system) of `repeat` runs of a reference tool."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for _ in range(repeat):
        sh(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def soundcheck(tree, root, *args):
    exe = os.path.join(root, tree, "tools", "soundcheck", "soundcheck.exe")
    with tempfile.TemporaryFile(mode="w+") as out:  # a file: see tests/audio/e2e_playback.py
        subprocess.run([WINES[tree], exe] + [str(a) for a in args], stdin=subprocess.DEVNULL, stdout=out,
                       stderr=subprocess.DEVNULL, check=True, timeout=600)
        out.seek(0)
        return out.read()


def field(text, name):
    for token in text.replace("\n", " ").split():
        if token.startswith(name + "="):
            return float(token.split("=", 1)[1])
    raise ValueError("%s not in %r" % (name, text))


def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    root = sys.argv[1]
    quick = "--quick" in sys.argv
    subprocess.run(["/usr/lib/wine/wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="parlanta-audio-bench-")
    try:
        # A minute of stereo noise with a tone: every codec has to work for it.
        src = os.path.join(work, "minute.wav")
        sh(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", src, "synth", "60", "pinknoise", "sine", "440",
            "remix", "1", "2", "vol", "0.3"])
        ogg = os.path.join(work, "minute.ogg")
        mp3 = os.path.join(work, "minute.mp3")
        sh(["oggenc", "-Q", "-q", "4", "-o", ogg, src])
        sh(["lame", "--quiet", "-V", "4", src, mp3])

        repeat = 2 if quick else 5
        refs = {
            "wav": ["sox", src, "-t", "raw", "/dev/null"],
            "ogg": ["oggdec", "-Q", "-o", "/dev/null", ogg],
            "mp3": ["lame", "--quiet", "--decode", mp3, "/dev/null"],
        }
        files = {"wav": src, "ogg": ogg, "mp3": mp3}
        for tree in ("i686", "x86_64"):
            for kind in ("wav", "ogg", "mp3"):
                ref = child_cpu(refs[kind], repeat) / (60.0 * repeat)
                out = soundcheck(tree, root, "decode", winpath(files[kind]), repeat)
                ours = field(out, "cpu_s") / field(out, "audio_s")
                print("decode %-6s %s: ours %.2f ms per audio second, reference %.2f ms (%s), ratio ours/reference %.2f"
                      % (tree, kind, ours * 1000, ref * 1000, refs[kind][0], ours / ref if ref > 0 else float("nan")))

        short = os.path.join(work, "short.wav")
        sh(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", short, "synth", "0.3", "sine", "440", "vol", "0.3"])
        for tree in ("i686",) if quick else ("i686", "x86_64"):
            out = soundcheck(tree, root, "latency", winpath(short), 10 if quick else 30)
            print("start latency %s: mean %.2f ms, max %.2f ms (play to first frames handed to the device)"
                  % (tree, field(out, "mean_ms"), field(out, "max_ms")))
            seconds = 2 if quick else 4
            out = soundcheck(tree, root, "cpu", seconds, 8, winpath(ogg))
            print("cpu %s, default device: idle %.4f, 8 streams %.4f of one core (whole process, Wine's driver included)"
                  % (tree, field(out, "idle"), field(out, "busy")))
            out = soundcheck(tree, root, "cpu", seconds, 1, winpath(ogg))
            print("cpu %s, default device: 1 stream %.4f of one core (whole process)" % (tree, field(out, "busy")))
            # The silent device at 48 kHz: the library's own threads (mixing,
            # decoding, resampling 44.1 to 48 kHz) without Wine's sound driver.
            out = soundcheck(tree, root, "cpu", "--device", 0, "--freq", 48000, seconds, 8, winpath(ogg))
            print("cpu %s, silent device: idle %.4f, 8 streams %.4f of one core (library alone)"
                  % (tree, field(out, "idle"), field(out, "busy")))

        # Peak memory of one stream: a minute against half an hour.
        for minutes in (1, 30):
            base = os.path.join(work, "long%d" % minutes)
            sh(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", base + ".wav", "synth", str(minutes * 60),
                "sine", "300", "vol", "0.3"])
            sh(["oggenc", "-Q", "-q", "0", "-o", base + ".ogg", base + ".wav"])
            sh(["lame", "--quiet", "-b", "32", base + ".wav", base + ".mp3"])
        bench = os.path.join(root, "native", "bench", "audio", "audio_memory_bench")
        for kind in ("wav", "ogg"):
            for minutes in (1, 30):
                path = os.path.join(work, "long%d.%s" % (minutes, kind))
                out = subprocess.run([bench, path, "2"], capture_output=True, text=True, check=True,
                                     env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0")).stdout
                print("memory native %s %2d min: peak %.1f KiB, create %.2f ms"
                      % (kind, minutes, field(out, "memory_peak_kib"), field(out, "create_ms")))
        for kind in ("wav", "ogg", "mp3"):
            for minutes in (1, 30):
                path = os.path.join(work, "long%d.%s" % (minutes, kind))
                out = soundcheck("i686", root, "memory", "--device", "0", winpath(path), 2)
                print("memory i686 %s %2d min: private bytes +%.1f KiB, create %.2f ms"
                      % (kind, minutes, field(out, "delta_kib"), field(out, "create_ms")))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
