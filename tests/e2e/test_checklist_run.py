"""The whole job from end to end: real hotkey presses (xdotool) reach the
program under Wine, and the recording of the sound output shows the items in
the order the run rules give. Every item is a tone of its own frequency."""

import os
import shutil
import tempfile
import time

import harness
import sound
from harness import find_child, wait_until

NEXT_CHECKLIST = "shift+F9"
NEXT_ITEM = "shift+F10"
GAP = 0.75  # seconds between presses: every tone (0.3 s) has played out
TEXT = 0x3380  # the simulator's message text


press = harness.press_keys


class ChecklistRun(harness.ParlantaTest):
    def start_with(self, p, aircraft_index, send=0):
        p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=%d\nchecklist=%d\ndevice=-1\n"
                         % (send, aircraft_index))
        p.start()
        p.focus()

    def tones(self, p, *items):
        for relative, frequency in items:
            sound.make_tone(p.path("checklist", *relative.split("/")), frequency, seconds=0.3)

    def label(self, p):
        d = p.dump_main()
        return harness.title_label(d)["text"]

    def recorded(self, p, name, actions):
        path = os.path.join(harness.OPTIONS.artefacts, "%s-%s.wav" % (harness.OPTIONS.arch, name))
        return sound.tones_heard(path, actions, GAP)

    def test_standard_aircraft_walks_its_phases_and_steps_items(self):
        p = self.program()
        self.tones(p, ("Std/before start/0.ogg", 500), ("Std/before start/1.mp3", 600),
                   ("Std/before start/2.wav", 700),
                   ("Std/taxi/0.wav", 800), ("Std/taxi/1.ogg", 900), ("Std/taxi/3.mp3", 1000),
                   ("Std/taxi/4.wav", 1100), ("Std/taxi/5.wav", 1200))
        p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=0\nchecklist=0\ndevice=-1\n")
        # The X focus on the desktop where the window will come, so that the
        # first press reaches the program as soon as its window shows: what
        # start-up does once it shows (the browser, its listings) holds no press up.
        harness.xdotool("mousemove", 150, 20, "click", 1)
        heard = self.recorded(p, "standard", [
            lambda: (p.start(), press(NEXT_CHECKLIST)),          # before start, item 0 at once
            lambda: press(NEXT_ITEM),                            # item 1
            lambda: press(NEXT_ITEM),                            # item 2
            lambda: press(NEXT_ITEM),                            # no item 3: the last found again
            lambda: press(NEXT_CHECKLIST),                       # taxi, item 0
            lambda: press(NEXT_ITEM),                            # item 1
            lambda: press(NEXT_ITEM),                            # no item 2: item 1 again
            lambda: press(NEXT_ITEM),                            # item 3
            lambda: press(NEXT_ITEM, NEXT_ITEM, delay_ms=40),    # double press (80 ms): item 3 again
            lambda: press(NEXT_ITEM),                            # item 4
            lambda: press(NEXT_CHECKLIST),                       # no phase after taxi: taxi's next item
            lambda: press(NEXT_CHECKLIST),                       # from the first phase again
        ])
        self.assertEqual(heard, [500, 600, 700, 700, 800, 900, 900, 1000, 1000, 1100, 1200, 500])
        self.assertEqual(self.label(p), "Before Engine start")
        p.close()

    def test_custom_aircraft_walks_its_lines_and_wraps(self):
        # Names as pilots of many languages write them, outside the system's
        # 8-bit code page (1252 here): the program in a folder of a user's own
        # name, aircraft and checklist folders in other scripts, and lists as
        # Notepad saves them, in UTF-8 with a byte-order mark and without.
        p = self.program("Пилот")
        cafe, il76 = "Café", "Ил-76"
        p.write_file("checklist/%s/checklists.txt" % cafe, ("\ufeffavant démarrage:Avant démarrage\r\n"
                     "two:Second check\r\nthree:Third check\r\n").encode("utf-8"))
        p.write_file("checklist/%s/checklists.txt" % il76,
                     "запуск:Avant démarrage\r\n".encode("utf-8"))
        # Phase folders of a custom aircraft do not count.
        self.tones(p, ("%s/avant démarrage/0.ogg" % cafe, 1300), ("%s/two/0.mp3" % cafe, 1400),
                   ("%s/three/0.wav" % cafe, 1500), ("%s/taxi/0.wav" % cafe, 400),
                   ("%s/запуск/0.wav" % il76, 700))
        log = tempfile.mkdtemp(prefix="parlanta-server-")
        self.addCleanup(shutil.rmtree, log, True)
        server = harness.SimServer(log)
        self.addCleanup(server.stop)
        self.start_with(p, 0, send=1)
        box = find_child(p.dump_main(), "ComboBox")
        self.assertEqual((box["text"], box["items"]), (cafe, [cafe, il76]))
        heard = self.recorded(p, "custom", [lambda: press(NEXT_CHECKLIST)] * 4)
        self.assertEqual(heard, [1300, 1400, 1500, 1300])
        self.assertEqual(self.label(p), "Avant démarrage")
        p.probe.pick(box["hwnd"], 1)
        heard = self.recorded(p, "custom-cyrillic", [lambda: press(NEXT_CHECKLIST)])
        self.assertEqual(heard, [700])
        self.assertEqual(self.label(p), "Avant démarrage")
        # The simulator shows 8-bit text: the title goes in the code page.
        wait_until(lambda: len([w for w in server.writes() if w[0] == TEXT]) == 5, 10, 0.1, "five titles")
        self.assertEqual([b for o, b in server.writes() if o == TEXT],
                         [b"Avant d\xe9marrage\0", b"Second check\0", b"Third check\0", b"Avant d\xe9marrage\0",
                          b"Avant d\xe9marrage\0"])
        # The browser names them as written; every checklist plays, so no mark.
        p.probe.click(find_child(p.dump_main(), text="Show Checklists")["hwnd"])
        wait_until(lambda: p.probe.visible("TFChecklists"), 10, 0.1, "the browser")
        tree = lambda: find_child(p.probe.dump("TFChecklists"), "SysTreeView32")["nodes"]
        self.assertEqual([(n["text"], [c["text"] for c in n["children"]]) for n in tree()],
                         [(cafe, ["Avant démarrage", "Second check", "Third check"]),
                          (il76, ["Avant démarrage"])])
        time.sleep(1.0)  # the pack check has looked at these four by now
        self.assertEqual([n["mark"] for n in tree()], [0, 0])
        self.assertEqual(p.close(), 0)
        self.assertEqual(p.settings()["checklist"], "1")
        self.assertEqual(p.settings().get("aircraft"), il76, "a name outside the code page kept whole")

    def test_closing_during_an_item_lets_it_play_out_and_saves_the_settings(self):
        p = self.program()
        sound.make_tone(p.path("checklist", "Long", "taxi", "0.wav"), 700, seconds=3.0)
        self.start_with(p, 0)
        p.probe.click(find_child(p.dump_main(), text="Show Checklists")["hwnd"])
        wait_until(lambda: p.probe.visible("TFChecklists"), 10, 0.1, "the browser")
        path = os.path.join(harness.OPTIONS.artefacts, "%s-close.wav" % harness.OPTIONS.arch)
        with sound.Recorder(path) as recorder:
            press(NEXT_CHECKLIST)
            # The checklist has started, its item with it.
            wait_until(lambda: self.label(p) == "Taxi checklist", 10, 0.02, "the checklist")
            p.probe.post(p.main, harness.WM_CLOSE)
            closed_at = recorder.elapsed()
            # Every window goes at once, the taskbar button with them, while
            # the item plays out unseen.
            wait_until(lambda: not any(w["visible"] for w in p.probe.windows()
                                       if w["class"] in ("TFormMain", "TFChecklists", "ParlantaApplication")),
                       2.0, 0.05, "every window to go")
            self.assertFalse(p.ended())
            code = p.wait_end(20)
            ended_at = recorder.elapsed()
        self.assertEqual(code, 0)
        tones = sound.segments(path)
        self.assertEqual(len(tones), 1, tones)
        self.assertAlmostEqual(tones[0].frequency, 700, delta=30)
        self.assertAlmostEqual(tones[0].seconds, 3.0, delta=0.15)  # heard to its end
        self.assertGreater(ended_at - closed_at, 1.0, "the program waited for the item")
        s = p.settings()
        self.assertEqual((s["checklist"], s["device"]), ("0", "-1"))


if __name__ == "__main__":
    harness.main()
