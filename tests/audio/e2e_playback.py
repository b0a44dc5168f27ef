#!/usr/bin/env python3
"""End-to-end tests of the sound library under Wine: tone files made here with
sox, oggenc and lame are played by tools/soundcheck on the default device (the
test desktop's PulseAudio null sink) and recorded from the sink's monitor.

Usage: e2e_playback.py SOUNDCHECK_EXE WINE_LAUNCHER
Reads DISPLAY, WINEPREFIX, PULSE_SERVER and PARLANTA_SINK from the environment
(the test desktop of tools/testenv.sh)."""

import functools
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import sound  # noqa: E402  (the tone maker and recorder of every end-to-end test)

RATE = 48000
SOUNDCHECK = None
WINE = None
WORK = None


def windows_path(path):
    # Wine's prefix maps drive Z: to the Unix root.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_soundcheck(args, timeout=60):
    """Runs soundcheck; (exit code, output). Its output goes to a file, not a
    pipe: the first COM call in a fresh prefix starts Wine's rpcss.exe, which
    inherits the handles and would hold a pipe open long after soundcheck."""
    with tempfile.TemporaryFile(mode="w+", dir=WORK) as out:
        code = subprocess.run([WINE, SOUNDCHECK] + list(args), stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.STDOUT, timeout=timeout).returncode
        out.seek(0)
        return code, out.read()


def make_tone(name, freq, seconds, rate, channels, kind, volume=0.5):
    """A tone file in WORK; kind is wav, wav24, ogg or mp3."""
    ext = "wav" if kind.startswith("wav") else kind
    return sound.make_tone(os.path.join(WORK, name + "." + ext), freq, seconds=seconds, amplitude=volume, rate=rate,
                           channels=channels, bits=24 if kind == "wav24" else 16)


class Recording:
    """Records the null sink's monitor around one soundcheck run."""

    def __init__(self, *args, timeout=60):
        path = os.path.join(WORK, "recording.wav")
        with sound.Recorder(path, keep_running=True):
            code, self.output = run_soundcheck(args, timeout)
            time.sleep(0.2)
        if code != 0:
            raise AssertionError("soundcheck failed: %s" % self.output)
        rate, frames = sound.read_wav(path, mono=False)
        os.remove(path)
        if rate != RATE:
            raise AssertionError("recorded at %d Hz" % rate)
        self.left = frames[:, 0]
        self.right = frames[:, 1]
        # The breaks the library itself made while it played (soundcheck's count).
        found = re.search(r"gaps stream=\d+ device=\d+", self.output)
        self.library_gaps = found.group(0) if found else "gaps not reported"

    def streams(self):
        """Per stream: (played_ms, position, length) as soundcheck reports them."""
        found = re.findall(r"stream (\d+) handle=\d+ played_ms=([-\d.]+) position=(-?\d+) length=(-?\d+)", self.output)
        return [(float(ms), int(pos), int(length)) for _, ms, pos, length in found]

    def segments(self, channel=None, threshold=0.03, gap_ms=30):
        """(start, end) sample ranges where the sound is on, joined over short gaps."""
        x = np.abs(self.left if channel != "right" else self.right)
        win = RATE // 200  # 5 ms envelope
        n = len(x) // win
        env = x[: n * win].reshape(n, win).max(axis=1)
        on = env > threshold
        segs = []
        i = 0
        while i < n:
            if not on[i]:
                i += 1
                continue
            j = i
            while j < n and on[j]:
                j += 1
            if segs and (i - segs[-1][1]) * 5 <= gap_ms:
                segs[-1] = (segs[-1][0], j)
            else:
                segs.append((i, j))
            i = j
        return [(a * win, b * win) for a, b in segs]

    def sounding_seconds(self, start, end, threshold=0.03):
        """How long the sound is on between two sample positions (5 ms
        windows): the frames the library played, whatever breaks the sound
        driver put between them."""
        x = np.abs(self.left[start:end])
        win = RATE // 200
        n = len(x) // win
        return float(np.count_nonzero(x[: n * win].reshape(n, win).max(axis=1) > threshold)) * win / RATE


def sound_runs(x, window_ms, threshold=0.05):
    """(start, end) sample ranges where the sound is on, in windows of
    window_ms, with no gap bridged."""
    win = RATE * window_ms // 1000
    n = len(x) // win
    on = np.abs(x[: n * win]).reshape(n, win).max(axis=1) > threshold
    runs = []
    i = 0
    while i < n:
        if not on[i]:
            i += 1
            continue
        j = i
        while j < n and on[j]:
            j += 1
        runs.append((i * win, j * win))
        i = j
    return runs


def peak_frequencies(x, count=1):
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    freqs = np.fft.rfftfreq(len(x), 1.0 / RATE)
    peaks = []
    for _ in range(count):
        k = int(np.argmax(spectrum))
        peaks.append(freqs[k])
        spectrum[max(0, k - 20): k + 20] = 0  # next peak away from this one
    return sorted(peaks)


def rms(x):
    return float(np.sqrt(np.mean(x * x)))


def steady_rms(x):
    """A tone's level: the median of its RMS in 10 ms windows, so that the
    few windows a break of Wine's sound driver empties (tests/README.md) do not
    pull it down, as they do the RMS of the whole."""
    win = RATE // 100
    n = len(x) // win
    windows = x[: n * win].reshape(n, win)
    return float(np.median(np.sqrt(np.mean(windows * windows, axis=1))))


def retried(test):
    """Runs a recording test up to three times: on a busy machine Wine's
    PulseAudio driver now and then drops a few milliseconds of what it was
    given, which no fault of the library explains."""

    @functools.wraps(test)
    def run(self):
        for attempt in range(3):
            try:
                return test(self)
            except AssertionError:
                if attempt == 2:
                    raise
                print("retrying %s after: %s" % (test.__name__, sys.exc_info()[1]), file=sys.stderr)

    return run


class Playback(unittest.TestCase):
    def assert_one_tone(self, rec, freq, seconds, tolerance_s=0.05, name=""):
        segs = rec.segments()
        self.assertEqual(len(segs), 1, "%s: segments %s (the library's own: %s)" % (name, segs, rec.library_gaps))
        a, b = segs[0]
        # On a busy machine Wine's sound driver now and then holds the sound
        # back for a few milliseconds, which lengthens the tone by as much
        # (up to 75 ms in a 0.6 s tone seen); the tone's own length is the
        # time it sounds (tests/README.md).
        self.assertAlmostEqual(rec.sounding_seconds(a, b), seconds, delta=tolerance_s,
                               msg="%s: sounding within %.3f s (the library's own: %s)" %
                               (name, (b - a) / RATE, rec.library_gaps))
        body = rec.left[a + RATE // 20: b - RATE // 20]
        self.assertAlmostEqual(peak_frequencies(body)[0], freq, delta=freq * 0.01, msg=name)
        return body

    @retried
    def test_each_format_plays_at_its_frequency_for_its_duration(self):
        cases = [
            ("wav16_mono_22k", 440, 0.8, 22050, 1, "wav"),
            ("wav24_stereo_48k", 550, 0.6, 48000, 2, "wav24"),
            ("ogg_stereo_44k", 660, 0.8, 44100, 2, "ogg"),
            ("mp3_stereo_44k", 880, 0.8, 44100, 2, "mp3"),
        ]
        for name, freq, seconds, rate, channels, kind in cases:
            path = make_tone(name, freq, seconds, rate, channels, kind)
            rec = Recording("play", "0:play:" + windows_path(path))
            body = self.assert_one_tone(rec, freq, seconds, name=name)
            self.assertAlmostEqual(rms(body), 0.5 / np.sqrt(2), delta=0.05, msg=name)
            ms, pos, length = rec.streams()[0]
            self.assertEqual(pos, length, name)
            # The wait ends when the sound has been heard, not before.
            self.assertGreaterEqual(ms, seconds * 1000 - 20, name)
            self.assertLess(ms, seconds * 1000 + 250, name)

    @retried
    def test_compressed_wav_plays_through_the_system_codecs(self):
        # Every codec Wine 8 ships for WAV: IMA and Microsoft ADPCM, mu-law,
        # A-law, GSM 6.10 (8 kHz mono only), and MPEG Layer 3 in a RIFF wrapper.
        cases = [("ima-adpcm", 22050, 2), ("ms-adpcm", 22050, 2), ("u-law", 22050, 2), ("a-law", 22050, 2),
                 ("gsm-full-rate", 8000, 1)]
        for encoding, rate, channels in cases:
            pcm = make_tone("c_" + encoding, 500, 0.6, rate, channels, "wav")
            path = os.path.join(WORK, "c_%s_enc.wav" % encoding)
            subprocess.run(["sox", pcm, "-t", "wav", "-e", encoding, path], check=True)
            rec = Recording("play", "0:play:" + windows_path(path))
            body = self.assert_one_tone(rec, 500, 0.6, name=encoding)
            self.assertAlmostEqual(rms(body), 0.5 / np.sqrt(2), delta=0.06, msg=encoding)
        mp3 = make_tone("c_mp3", 700, 0.6, 44100, 1, "mp3")
        with open(mp3, "rb") as f:
            frames = f.read()
        # WAVEFORMATEX of MPEG Layer 3 (MPEGLAYER3WAVEFORMAT) and the frames as data.
        fmt = struct.pack("<HHIIHHHHIHHH", 0x55, 1, 44100, 16000, 1, 0, 12, 1, 2, 417, 1, 1393)
        riff = os.path.join(WORK, "c_mp3_in_riff.wav")
        with open(riff, "wb") as f:
            body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(frames)) + frames
            f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
        self.assert_one_tone(Recording("play", "0:play:" + windows_path(riff)), 700, 0.6, name="mp3 in riff")

    @retried
    def test_joined_mp3_files_play_every_frame(self):
        # Two encoder runs joined after encoding: the first one's tag counts
        # only its own frames.
        first = make_tone("joined_a", 440, 0.5, 44100, 2, "mp3")
        second = make_tone("joined_b", 660, 0.5, 44100, 2, "mp3")
        joined = os.path.join(WORK, "joined.mp3")
        with open(joined, "wb") as out:
            for part in (first, second):
                with open(part, "rb") as f:
                    out.write(f.read())
        rec = Recording("play", "0:play:" + windows_path(joined))
        segs = rec.segments()
        # Both tones whole, with the silence the encoder put at the end of the
        # first and the start of the second between them.
        self.assertEqual(len(segs), 2, "segments %s" % segs)
        (a, b), (c, d) = segs
        for (start, end), freq in (((a, b), 440), ((c, d), 660)):
            self.assertAlmostEqual((end - start) / RATE, 0.5, delta=0.05, msg="segments %s" % segs)
            self.assertAlmostEqual(peak_frequencies(rec.left[start + RATE // 20: end - RATE // 20])[0], freq,
                                   delta=freq * 0.01)
        self.assertLess((c - b) / RATE, 0.12, "segments %s" % segs)

    @retried
    def test_volume_fifty_gives_half_the_amplitude_of_volume_hundred(self):
        path = make_tone("vol", 500, 0.6, 44100, 1, "wav")
        loud = Recording("play", "0:play:" + windows_path(path) + ":100")
        quiet = Recording("play", "0:play:" + windows_path(path) + ":50")
        a = steady_rms(self.assert_one_tone(loud, 500, 0.6))
        b = steady_rms(quiet.left[quiet.segments(threshold=0.01)[0][0] + 2400: quiet.segments(threshold=0.01)[0][1] - 2400])
        self.assertAlmostEqual(b / a, 0.5, delta=0.02, msg="the library's own: %s" % quiet.library_gaps)

    @retried
    def test_volume_change_reaches_a_sounding_stream(self):
        path = make_tone("volchange", 500, 1.0, 44100, 1, "wav")
        rec = Recording("play", "0:play:" + windows_path(path), "500:volume:0:0")
        segs = rec.segments(threshold=0.01)
        self.assertEqual(len(segs), 1)
        a, b = segs[0]
        self.assertAlmostEqual((b - a) / RATE, 0.5, delta=0.06)

    @retried
    def test_device_switch_in_the_middle_of_an_item_stops_it_and_the_next_plays(self):
        long_tone = make_tone("switch_long", 440, 2.0, 44100, 1, "wav")
        next_tone = make_tone("switch_next", 660, 0.4, 44100, 1, "ogg")
        rec = Recording("play", "0:play:" + windows_path(long_tone), "600:switch:1", "1200:play:" + windows_path(next_tone))
        segs = rec.segments()
        self.assertEqual(len(segs), 2, "segments %s" % segs)
        (a, b), (c, d) = segs
        self.assertAlmostEqual((b - a) / RATE, 0.6, delta=0.08)
        self.assertAlmostEqual(peak_frequencies(rec.left[a: b])[0], 440, delta=5)
        self.assertAlmostEqual(peak_frequencies(rec.left[c: d])[0], 660, delta=7)
        first, second = rec.streams()
        self.assertEqual(first[1], first[2])  # the cut stream's handle is invalid: equal values
        self.assertLess(first[0], 800)        # and the player's wait ended with the switch

    @retried
    def test_two_overlapping_streams_are_both_heard(self):
        a_tone = make_tone("overlap_a", 440, 1.0, 44100, 1, "ogg")
        b_tone = make_tone("overlap_b", 1000, 1.0, 22050, 2, "mp3")
        rec = Recording("play", "0:play:" + windows_path(a_tone), "400:play:" + windows_path(b_tone))
        segs = rec.segments()
        self.assertEqual(len(segs), 1, "segments %s" % segs)
        a, b = segs[0]
        self.assertAlmostEqual((b - a) / RATE, 1.4, delta=0.08)
        overlap = rec.left[a + int(0.45 * RATE): a + int(0.95 * RATE)]
        f1, f2 = peak_frequencies(overlap, 2)
        self.assertAlmostEqual(f1, 440, delta=5)
        self.assertAlmostEqual(f2, 1000, delta=10)
        self.assertAlmostEqual(rms(overlap), np.sqrt(2) * 0.5 / np.sqrt(2), delta=0.06)

    @retried
    def test_bad_files_give_no_stream_and_the_device_keeps_playing(self):
        garbage = os.path.join(WORK, "garbage.ogg")
        with open(garbage, "wb") as f:
            f.write(os.urandom(20000))
        empty = os.path.join(WORK, "empty.wav")
        open(empty, "wb").close()
        good = make_tone("after_bad", 440, 0.4, 44100, 1, "mp3")
        rec = Recording("play", "0:play:" + windows_path(garbage), "0:play:" + windows_path(empty),
                        "0:play:Z:\\no\\such\\file.wav", "100:play:" + windows_path(good))
        # The empty and the missing file give 0 at once; the garbage gives 0
        # when it is found out within the wait for its open, else a stream
        # that ends at once, unheard.
        bad = rec.streams()[:3]
        self.assertEqual(rec.output.count("handle=0 played_ms"), 2 + (bad[0][1] == -1), rec.output)
        self.assertIn(bad[0][1:], [(-1, -1), (0, 0)], rec.output)
        self.assert_one_tone(rec, 440, 0.4)

    def test_devices_are_listed_with_the_silent_and_default_device_first(self):
        out = run_soundcheck(["devices"])[1].splitlines()
        self.assertEqual(out[0], "0: No sound")
        self.assertEqual(out[1], "1: Default")
        self.assertGreater(len(out), 2)  # the test desktop's sink
        # Past the last device nothing opens; streams are 0 and waits end at once.
        code, text = run_soundcheck(["play", "--device", str(len(out)), "0:play:" + windows_path(make_tone(
            "nodevice", 440, 0.3, 44100, 1, "wav"))])
        self.assertEqual(code, 0)
        self.assertIn("did not open", text)
        self.assertRegex(text, r"handle=0 played_ms=[0-9.]+ position=-1 length=-1")

    def test_items_started_after_a_stop_have_no_break_of_the_librarys(self):
        # The stop key cuts an item, and the next item starts on the output
        # that has gone idle since, again and again. soundcheck counts every
        # break the library itself makes (a stream's decoding fell behind, the
        # device's buffer ran empty): there must be none, and every tone must
        # be there for its length. The recording's own breaks are counted with
        # nothing bridged, and printed: one continuous stream of the library
        # shows them as often (a few of 4-18 ms in 200 tones on a busy
        # machine) while a native client of the sound server playing the same
        # sound shows none, so they are Wine's sound driver's, not the
        # library's, and the tone finder of the program's tests bridges them.
        cut = make_tone("breaks_cut", 600, 0.5, 44100, 1, "wav")
        whole = make_tone("breaks_whole", 900, 0.4, 44100, 1, "wav")
        cycles = 20
        events = []
        for i in range(cycles):
            # A second's lead: the recording misses what the sink plays in its first seconds.
            t = 1000 + i * 1200
            events += ["%d:play:%s" % (t, windows_path(cut)), "%d:free:%d" % (t + 250, 2 * i),
                       "%d:play:%s" % (t + 550, windows_path(whole))]
        rec = Recording("play", *events, timeout=120)
        library = re.search(r"gaps stream=(\d+) device=(\d+)", rec.output)
        self.assertIsNotNone(library, rec.output)
        def pitch(start, end):
            # 600 or 900 Hz from the zero crossings; None for a piece too short to tell.
            if end - start < RATE // 25:
                return None
            x = rec.left[start:end]
            crossings = np.count_nonzero(np.signbit(x[1:]) != np.signbit(x[:-1]))
            return 600 if crossings * RATE / (2.0 * (end - start)) < 750 else 900

        tones, breaks = [], []  # tones: [start, end, frames sounding, pitch]
        for start, end in sound_runs(rec.left, window_ms=2):
            # A piece after a short break belongs to the tone before unless
            # it is the other tone: a whole tone the driver held back may end
            # close to the next cut one.
            piece = pitch(start, end)
            same = tones and None in (piece, tones[-1][3]) or tones and piece == tones[-1][3]
            if same and (start - tones[-1][1]) / RATE < 0.15:
                breaks.append("%.0f ms in, %.0f ms long" % (1000 * (start - tones[-1][0]) / RATE,
                                                             1000 * (start - tones[-1][1]) / RATE))
                tones[-1] = [tones[-1][0], end, tones[-1][2] + end - start, tones[-1][3] or piece]
            else:
                tones.append([start, end, end - start, piece])
        print("%d item starts: %d breaks in the recording %s; the library's own: stream gaps %s, device underruns %s"
              % (2 * cycles, len(breaks), breaks, library.group(1), library.group(2)), file=sys.stderr)
        self.assertEqual((library.group(1), library.group(2)), ("0", "0"), "the library's own breaks")
        self.assertEqual(len(tones), 2 * cycles, "tones %s" % tones)
        self.assertEqual([tone[3] for tone in tones], [600, 900] * cycles, "tones %s" % tones)
        for i, (start, end, sounding, _) in enumerate(tones):
            # The cut tone goes on for the device's buffer after the stop, a
            # time of the clock. The driver's breaks hold the rest of a tone
            # back, lengthening it: a whole tone's frames are all there, so
            # its sounding time is its length.
            cut = i % 2 == 0
            self.assertAlmostEqual((end - start if cut else sounding) / RATE, 0.27 if cut else 0.4, delta=0.04,
                                   msg="tone %d, sounding %.3f s within %.3f s" % (i, sounding / RATE,
                                                                                  (end - start) / RATE))

    @retried
    def test_silent_device_plays_in_real_time_without_sound(self):
        path = make_tone("silent", 440, 0.5, 44100, 1, "wav")
        rec = Recording("play", "--device", "0", "0:play:" + windows_path(path))
        self.assertEqual(rec.segments(), [])
        ms, pos, length = rec.streams()[0]
        self.assertEqual(pos, length)
        self.assertGreaterEqual(ms, 480)


def main():
    global SOUNDCHECK, WINE, WORK
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    SOUNDCHECK, WINE = sys.argv[1], sys.argv[2]
    for var in ("DISPLAY", "WINEPREFIX", "PULSE_SERVER", "PARLANTA_SINK"):
        if not os.environ.get(var):
            print("missing %s: run inside the test desktop (tools/testenv.sh)" % var)
            return 1
    subprocess.run(["/usr/lib/wine/wineserver", "-p"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    WORK = tempfile.mkdtemp(prefix="parlanta-audio-e2e-")
    try:
        result = unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[3:], exit=False).result
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
