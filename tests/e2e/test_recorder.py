"""Making a pack inside Parlanta: the recorder opened from the browser's
right-click menu records items from the pilot's microphone (a null sink of
the test desktop whose monitor is the default input, into which the test
plays word-like tones with silence around them) through real clicks and keys.
Each saved file is looked at (its length against the tone's, the silence
trimmed, its loudness, its frequency), its playback heard at once on the
output, and the run plays it through the real hotkeys; the file it replaced is
found in "replaced"."""

import os
import subprocess
import time

import harness
import sound
from harness import client_origin, find_child, tree_row_point, wait_until

NEXT_CHECKLIST = "shift+F9"
NEXT_ITEM = "shift+F10"
SETTINGS = "[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=0\ndevice=1\nchecklist=0\n"
# The loudness the recorder gives every item: -19 dBFS.
TARGET_RMS = 0.1122
PBM_GETPOS = 0x0408


def click(x, y, button=1):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=True)


def away_from_tips():
    """The mouse off the program's windows until a tip it rested under has gone:
    the tree shows a node's tip below the mouse, over the next rows, and under
    Wine a click there goes to the tip."""
    subprocess.run(["xdotool", "mousemove", "1270", "1010"], check=True)
    time.sleep(0.5)


class Recorder(harness.ParlantaTest):
    def microphone(self):
        mic = sound.Microphone().__enter__()
        self.addCleanup(mic.__exit__, None, None, None)
        return mic

    def artefact(self, name):
        return os.path.join(harness.OPTIONS.artefacts, "%s-recorder-%s" % (harness.OPTIONS.arch, name))

    # ---------------------------------------------------------------- the windows
    def show_browser(self, p):
        p.probe.click(find_child(p.dump_main(), text="Show Checklists")["hwnd"])
        wait_until(lambda: p.probe.dump("TFChecklists")["visible"], 10, 0.1, "the browser")
        return p.probe.dump("TFChecklists")

    def menu_pick(self, p, browser, row, level, entry):
        """A right-click on the row-th visible node, then a click on the menu's entry-th line."""
        tree = find_child(browser, "SysTreeView32")
        x, y = tree_row_point(p.probe, browser, tree, row, level, 8)
        away_from_tips()
        click(x, y, 3)
        menu = wait_until(lambda: [w for w in p.probe.windows() if w["class"] == "#32768" and w["visible"]], 10, 0.1,
                          "the menu")[0]
        # The menu opens at the mouse; its lines are about 19 pixels high.
        time.sleep(0.3)
        click(x + 25, y + 10 + 19 * entry)
        wait_until(lambda: not any(w["class"] == "#32768" and w["visible"] for w in p.probe.windows()), 10, 0.1,
                   "the menu to close")
        return menu

    def recorder(self, p):
        return p.probe.dump("TFRecorder")

    def rows(self, p):
        items = find_child(self.recorder(p), "SysListView32")
        return [r["cells"] for r in items["rows"]], items["selected"]

    def status(self, p):
        return [c["text"] for c in self.recorder(p)["children"] if c["class"] == "Static"][-1]

    def wait_status(self, p, start, timeout=15):
        return wait_until(lambda: self.status(p).startswith(start) and self.status(p), timeout, 0.2,
                          "the status %r (it reads %r)" % (start, self.status(p)))

    def control_point(self, p, text):
        d = self.recorder(p)
        control = find_child(d, text=text)
        ox, oy = client_origin(d)
        return ox + control["rect"][0] + control["rect"][2] // 2, oy + control["rect"][1] + control["rect"][3] // 2

    def click_control(self, p, text):
        click(*self.control_point(p, text))

    def click_row(self, p, row):
        d = self.recorder(p)
        items = find_child(d, "SysListView32")
        ox, oy = client_origin(d)
        edge = (items["rect"][2] - items["client"][0]) // 2
        rect = items["rows"][row]["rect"]
        click(ox + items["rect"][0] + edge + rect[0] + 12, oy + items["rect"][1] + edge + rect[1] + rect[3] // 2)

    # ---------------------------------------------------------------- the takes
    def say_while_recording(self, p, mic, path):
        """Plays the tone into the microphone while the take records; the level
        meter's readings meanwhile."""
        meter = find_child(self.recorder(p), "msctls_progress32")["hwnd"]
        player = mic.say(path)
        levels = []
        while player.poll() is None:
            levels.append(p.probe.send(meter, PBM_GETPOS))
        return levels

    def assert_item(self, path, frequency, seconds):
        """The saved file: 16-bit mono, the tone's length within 0.15 s (its
        silence trimmed at both ends), at the pack's loudness, the tone's frequency."""
        rate, samples = sound.read_wav(path)
        self.assertAlmostEqual(len(samples) / rate, seconds, delta=0.15, msg=path)
        loud = [i for i, s in enumerate(samples) if abs(s) > 0.01]
        self.assertLess(loud[0] / rate, 0.08, "silence trimmed before the words")
        self.assertLess((len(samples) - loud[-1]) / rate, 0.12, "silence trimmed after the words")
        self.assertAlmostEqual(sound.loudness(samples, rate) / TARGET_RMS, 1.0, delta=0.19, msg="-19 dBFS, +-1.5 dB")
        tones = sound.segments(path)
        self.assertEqual(len(tones), 1, tones)
        self.assertAlmostEqual(tones[0].frequency, frequency, delta=frequency * 0.03)

    def test_items_recorded_from_the_microphone_play_back_at_once_and_in_the_run(self):
        p = self.program()
        p.write_settings(SETTINGS)
        sound.make_tone(p.path("checklist", "B737", "taxi", "0.ogg"), 400, seconds=0.5)
        p.make_folders("B737/cruise")
        words = {f: sound.make_speech(self.artefact("say%d.wav" % f), f, 1.2, lead=0.8, tail=0.7)
                 for f in (700, 900, 1100)}
        mic = self.microphone()
        p.start()

        browser = self.show_browser(p)
        # B737 expanded by a double click, then "Record items…" on its taxi.
        tree = find_child(browser, "SysTreeView32")
        x, y = tree_row_point(p.probe, browser, tree, 0, 0, 8)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "1"], check=True)
        wait_until(lambda: find_child(p.probe.dump("TFChecklists"), "SysTreeView32")["nodes"][0]["expanded"], 10, 0.2,
                   "B737 expanded")
        self.menu_pick(p, browser, 1, 1, 0)
        wait_until(lambda: p.probe.visible("TFRecorder"), 10, 0.1, "the recorder")
        self.assertEqual(self.recorder(p)["text"], "Record items - B737 - taxi")
        wait_until(lambda: self.rows(p)[0], 10, 0.2, "the items")
        self.assertEqual(self.rows(p), ([["0", "0.ogg", "0.5 s", "plays"], ["1", "", "", "next to record"]], 1))
        wait_until(lambda: len(find_child(self.recorder(p), "ComboBox")["items"]) > 1, 10, 0.2, "the inputs listed")
        inputs = find_child(self.recorder(p), "ComboBox")
        self.assertEqual(inputs["items"][0], "Default")
        # The microphone chosen by its name: the takes come from that endpoint,
        # and settings.ini keeps it by name and id.
        p.probe.pick(inputs["hwnd"], inputs["items"].index("Monitor of Microphone"))

        def input_kept():
            # Name and id are written one after the other: both are waited for.
            s = p.settings() or {}
            return s if s.get("inputname") == "Monitor of Microphone" and s.get("inputid") else None

        kept = wait_until(input_kept, 10, 0.2, "the input kept")
        self.assertTrue(kept["inputid"].startswith("{0.0.1."), kept)
        p.screenshot("recorder")

        output = self.artefact("output.wav")

        def now():
            # The time the output's recording has reached (48 kHz, 2 channels, 16 bits).
            return (os.path.getsize(output) - 44) / (48000 * 4)

        with sound.Recorder(output, keep_running=True):
            # Item 0 again, with clicks: the row, Record, then Stop.
            self.click_row(p, 0)
            self.click_control(p, "Record")
            self.wait_status(p, "Recording item 0")
            levels = self.say_while_recording(p, mic, words[700])
            self.assertGreater(max(levels), 50, "the meter moves while the words come: %s" % levels)
            # Marked once the button is found: a look at the window takes a while under load.
            stop = self.control_point(p, "Stop")
            stopped_0 = now()
            click(*stop)
            saved_0 = self.wait_status(p, "0.wav saved")
            time.sleep(2.0)
            # The next number is selected: item 1 with the space bar alone.
            self.assertEqual(self.rows(p)[1], 1)
            harness.press_keys("space")
            self.wait_status(p, "Recording item 1")
            self.say_while_recording(p, mic, words[900])
            stopped_1 = now()
            harness.press_keys("space")
            self.wait_status(p, "1.wav saved")
            time.sleep(2.0)
            # Escape throws a take away.
            harness.press_keys("space")
            self.wait_status(p, "Recording item 2")
            self.say_while_recording(p, mic, words[1100])
            harness.press_keys("Escape")
            self.wait_status(p, "Recording thrown away: item 2 is as it was")
            time.sleep(0.5)
        self.assertIn("the file it replaces is in \"replaced\"", saved_0)
        p.screenshot("recorded")

        # Each saved item was heard at once after its stop (the benchmark
        # measures how soon), and nothing else.
        tones = sound.segments(output)
        self.assertEqual([int(round(tone.frequency / 100.0)) * 100 for tone in tones], [700, 900], tones)
        for tone, stopped in zip(tones, (stopped_0, stopped_1)):
            self.assertTrue(0 < tone.start - stopped < 1.0, "stopped at %.2f s: %s" % (stopped, tones))

        taxi = p.path("checklist", "B737", "taxi")
        self.assert_item(os.path.join(taxi, "0.wav"), 700, 1.2)
        self.assert_item(os.path.join(taxi, "1.wav"), 900, 1.2)
        replaced = os.listdir(os.path.join(taxi, "replaced"))
        self.assertEqual(len(replaced), 1, replaced)
        self.assertRegex(replaced[0], r"^0 \(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d\)\.ogg$")
        self.assertEqual(sorted(n for n in os.listdir(taxi) if n != "replaced"), ["0.wav", "1.wav"])
        self.assertEqual(self.rows(p), ([["0", "0.wav", "1.3 s", "plays"], ["1", "1.wav", "1.3 s", "plays"],
                                          ["2", "", "", "next to record"]], 2))

        # The run plays what was recorded: the next-checklist key starts taxi
        # (the first phase B737 has) with item 0, the next-item key item 1.
        harness.press_keys("Escape")
        wait_until(lambda: not p.probe.visible("TFRecorder"), 10, 0.1, "the recorder to close")
        run = sound.tones_heard(self.artefact("run.wav"), [lambda: harness.press_keys(NEXT_CHECKLIST),
                                                            lambda: harness.press_keys(NEXT_ITEM)], 2.0)
        self.assertEqual(run, [700, 900])

        # Closing the program while a take records: kept, since the pilot says so.
        self.menu_pick(p, self.show_browser(p), 1, 1, 0)
        wait_until(lambda: self.rows(p)[0] and self.rows(p)[1] == 2, 10, 0.2, "item 2 selected")
        harness.press_keys("space")
        self.wait_status(p, "Recording item 2")
        self.say_while_recording(p, mic, words[1100])
        p.begin_close()
        box, caption, text = p.wait_message_box()
        self.assertEqual(text, "Item 2 is being recorded. Keep what was recorded?")
        p.dismiss(box)  # Yes
        self.assertEqual(p.wait_end(30), 0)
        self.assert_item(os.path.join(taxi, "2.wav"), 1100, 1.2)


    # ---------------------------------------------------------------- the menus
    def dialog(self, p):
        return wait_until(lambda: p.probe.dump("TFNewEntry"), 10, 0.1, "the dialog")

    def close_recorder(self, p):
        wait_until(lambda: p.probe.visible("TFRecorder"), 10, 0.1, "the recorder")
        harness.press_keys("Escape")
        wait_until(lambda: not p.probe.visible("TFRecorder"), 10, 0.1, "the recorder to close")

    def test_checklists_and_aircraft_made_through_the_menus_play_without_a_restart(self):
        p = self.program()
        p.write_settings(SETTINGS.replace("checklist=0", "checklist=1"))  # Twin
        sound.make_tone(p.path("checklist", "B737", "taxi", "0.wav"), 600, seconds=0.3)
        p.write_file("checklist/Twin/checklists.txt", "cockpit:Cockpit Preparation\r\n")
        sound.make_tone(p.path("checklist", "Twin", "cockpit", "0.wav"), 700, seconds=0.3)
        p.start()
        browser = self.show_browser(p)
        # The browser made active by a click on an aircraft (which chooses nothing).
        tree = find_child(browser, "SysTreeView32")
        click(*tree_row_point(p.probe, browser, tree, 0, 0, 8))
        time.sleep(0.3)

        # A standard aircraft: a phase it has no folder for, picked with the keys.
        self.menu_pick(p, browser, 0, 0, 0)
        choices = find_child(self.dialog(p), "ComboBox")["items"]
        self.assertEqual(choices[:2], ["receiving aircraft (Receiving Aircraft)", "before start (Before Engine start)"])
        self.assertNotIn("taxi (Taxi checklist)", choices)
        harness.press_keys("Down", "Return", delay_ms=100)
        self.close_recorder(p)
        self.assertTrue(os.path.isdir(p.path("checklist", "B737", "before start")))

        # An aircraft with its own list: a title, a line and a folder for it.
        self.menu_pick(p, browser, 3, 0, 0)
        self.dialog(p)
        subprocess.run(["xdotool", "type", "--delay", "50", "Engine Start"], check=True)
        harness.press_keys("Return")
        self.close_recorder(p)
        with open(p.path("checklist", "Twin", "checklists.txt"), "rb") as f:
            self.assertEqual(f.read(), b"cockpit:Cockpit Preparation\r\nEngine Start:Engine Start\r\n")

        # A new aircraft from free space; a name that cannot be a folder is refused in words.
        self.menu_pick(p, browser, 9, 0, 0)
        self.dialog(p)
        subprocess.run(["xdotool", "type", "--delay", "50", "A/B"], check=True)
        harness.press_keys("Return", settle=0.5)
        refusal = [c["text"] for c in self.dialog(p)["children"] if c["class"] == "Static"][-1]
        self.assertTrue(refusal.startswith("A folder name cannot hold any of"), refusal)
        harness.press_keys("BackSpace", "BackSpace", "BackSpace", delay_ms=50)
        subprocess.run(["xdotool", "type", "--delay", "50", "A320"], check=True)
        harness.press_keys("Return")
        wait_until(lambda: not p.probe.visible("TFNewEntry"), 10, 0.1, "the dialog to close")
        # ... and its first checklist.
        self.menu_pick(p, browser, 0, 0, 0)
        self.dialog(p)
        harness.press_keys("Return")
        self.close_recorder(p)

        tree = find_child(p.probe.dump("TFChecklists"), "SysTreeView32")
        self.assertEqual([(n["text"], [c["text"] for c in n["children"]]) for n in tree["nodes"]],
                         [("A320", ["receiving aircraft"]), ("B737", ["before start", "taxi"]),
                          ("Twin", ["Cockpit Preparation", "Engine Start"])])
        box = find_child(p.dump_main(), "ComboBox")
        self.assertEqual((box["items"], box["selected"]), (["A320", "B737", "Twin"], 2))
        p.screenshot("menus")

        # What the menus made plays at once: the pilot puts an item into each.
        for folder, frequency in (("Twin/Engine Start", 800), ("A320/receiving aircraft", 900),
                                  ("B737/before start", 500)):
            sound.make_tone(p.path("checklist", *folder.split("/"), "0.wav"), frequency, seconds=0.3)
        aircraft = find_child(p.dump_main(), "ComboBox")["hwnd"]
        click(150, 20)  # the keys reach the program while one of its windows has the focus
        heard = sound.tones_heard(self.artefact("menus.wav"), [
            lambda: harness.press_keys(NEXT_CHECKLIST),   # Twin: cockpit
            lambda: harness.press_keys(NEXT_CHECKLIST),   # its new line
            lambda: p.probe.pick(aircraft, 0),            # A320
            lambda: harness.press_keys(NEXT_CHECKLIST),   # its new phase
            lambda: p.probe.pick(aircraft, 1),            # B737
            lambda: harness.press_keys(NEXT_CHECKLIST),   # its new phase, before taxi
        ], 0.8)
        self.assertEqual(heard, [700, 800, 900, 500])
        self.assertEqual(p.close(), 0)


if __name__ == "__main__":
    harness.main()
