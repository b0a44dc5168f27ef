"""The sound library as the pilot meets it in the real program: many items
sounding at once, and the output device kept and shown as the pilot chose it.
Heard through recordings of the test desktop's sound server."""

import os
import subprocess
import time

import harness
import sound

NEXT_CHECKLIST = "shift+F9"
NEXT_ITEM = "shift+F10"


def press(*keys, delay_ms=None):
    args = ["xdotool", "key"]
    if delay_ms is not None:
        args += ["--delay", str(delay_ms)]
    subprocess.run(args + list(keys), check=True)


class SoundLibrary(harness.ParlantaTest):
    def start(self, p, settings):
        p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=0\nchecklist=0\n" + settings)
        p.start()
        # Keys reach Wine only while one of its windows has the X focus.
        subprocess.run(["xdotool", "mousemove", "150", "20", "click", "1"], check=True)
        time.sleep(0.3)

    def recording(self, name):
        return os.path.join(harness.OPTIONS.artefacts, "%s-%s.wav" % (harness.OPTIONS.arch, name))

    def test_more_items_sounding_than_voices_and_the_run_still_answers(self):
        p = self.program()
        # One custom checklist: every next-checklist press starts it again, its
        # first item sounding beside all the earlier ones.
        p.write_file("checklist/Many/checklists.txt", "one:Only check\r\n")
        sound.make_tone(p.path("checklist", "Many", "one", "0.wav"), 300, seconds=3.0, amplitude=0.004)
        sound.make_tone(p.path("checklist", "Many", "one", "1.wav"), 1000, seconds=0.4)
        self.start(p, "device=1\n")
        path = self.recording("many-items")
        with sound.Recorder(path):
            press(*[NEXT_CHECKLIST] * 80, delay_ms=8)
            time.sleep(0.3)
            press(NEXT_ITEM)
            time.sleep(4.0)
        heard = sound.segments(path)
        items = [s for s in heard if abs(s[2] - 1000) < 30]
        self.assertEqual(len(items), 1, "the next item after 80 items at once: %s" % heard)
        self.assertAlmostEqual(items[0][1], 0.4, delta=0.1)
        p.close()


if __name__ == "__main__":
    harness.main()
