"""The main window as the user sees it, its taskbar button, start-up's restore
of the saved selections, the run list's error messages, what shut-down writes
(also when the session ends) and the order in which it lets go of the keys."""

import os
import subprocess

import harness
import sound
from harness import find_child, wait_until

WS_SYSMENU = 0x00080000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_THICKFRAME = 0x00040000
WS_CAPTION = 0x00C00000
WS_TABSTOP = 0x00010000
CBS_DROPDOWN = 0x0002
CBS_DROPDOWNLIST = 0x0003
WS_EX_TOOLWINDOW = 0x00000080
MOD_SHIFT, VK_F9, VK_F10 = 4, 0x78, 0x79

# Every component: parent's text, class, left, top, width, height, text.
LAYOUT = [
    ("Parlanta 1.2", "Button", 8, 8, 313, 105, "Checklist"),
    ("Checklist", "ComboBox", 8, 20, 113, None, "Please select an aircraft"),
    ("Checklist", "msctls_trackbar32", 229, 19, 73, 33, ""),
    ("Checklist", "ComboBox", 136, 20, 81, None, "Select audio device"),
    ("Checklist", "Static", 237, 8, 35, 13, "Volume"),
    ("Checklist", "Static", 8, 58, 297, 25, ""),
    ("Checklist", "Static", 8, 84, 297, 15, ""),
    ("Parlanta 1.2", "Button", 8, 120, 313, 49, "Misc."),
    ("Misc.", "Button", 32, 16, 89, 25, "Config"),
    ("Misc.", "Button", 184, 16, 89, 25, "Show Checklists"),
]

HINTS = {
    "Please select an aircraft": "Please select an aircraft",
    "Select audio device": "Select your audio device",
    "Config": "Set your own shortcut",
    "Show Checklists": "Show all available checklistls for this aircraft",
}


KEYS = "[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\n"


class MainWindow(harness.ParlantaTest):
    def test_layout_matches_the_design(self):
        p = self.program()
        p.make_folders("A")
        p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=0\ndevice=-1\nchecklist=-1\n")
        p.start()
        d = p.dump_main_opened()
        p.screenshot("main-window")

        self.assertEqual(d["text"], "Parlanta 1.2")
        self.assertEqual(d["client"], [331, 176])
        self.assertEqual(d["rect"][:2], [10, 10])
        style = d["style"]
        self.assertTrue(style & WS_CAPTION == WS_CAPTION and style & WS_SYSMENU and style & WS_MINIMIZEBOX)
        self.assertFalse(style & WS_MAXIMIZEBOX, "no maximise box")
        self.assertFalse(style & WS_THICKFRAME, "fixed border")

        parents = {id(d): d["text"]}
        rows = []

        def walk(node):
            for c in node["children"]:
                if c["class"] == "Edit":  # a combo box's own edit field
                    continue
                rows.append((node["text"], c["class"], c["rect"], c["text"], c))
                walk(c)

        walk(d)
        self.assertEqual(len(rows), len(LAYOUT), [r[:4] for r in rows])
        for (parent, cls, rect, text, node), (want_parent, want_cls, l, t, w, h, want_text) in zip(rows, LAYOUT):
            with self.subTest(component=want_text or want_cls):
                self.assertEqual((parent, cls, text), (want_parent, want_cls, want_text))
                if cls == "Static":
                    # A label may grow to show its whole text; it then covers its place.
                    x, y, cw, ch = rect
                    self.assertTrue(x <= l and y <= t and x + cw >= l + w and y + ch >= t + h, (rect, l, t, w, h))
                    continue
                self.assertEqual(rect[:3], [l, t, w])
                if h is not None:
                    self.assertEqual(rect[3], h)

        folder = find_child(d, text="Please select an aircraft")
        device = find_child(d, text="Select audio device")
        for combo in (folder, device):
            self.assertEqual(combo["style"] & 3, CBS_DROPDOWN, "editable drop-down")
        volume = find_child(d, "msctls_trackbar32")
        self.assertEqual((volume["min"], volume["max"], volume["position"], volume["ticks"]), (0, 100, 100, 11))

        # Tab order: aircraft box, volume, device box, Config, Show Checklists.
        names = {c["hwnd"]: c["text"] or c["class"] for c in harness.all_children(d)}
        self.assertEqual([names[h] for h in d["tab"]],
                         ["Please select an aircraft", "msctls_trackbar32", "Select audio device", "Config",
                          "Show Checklists"])

        tips = {t["tool"]: t["text"] for group in d["tooltips"] for t in group}
        for control_text, hint in HINTS.items():
            self.assertEqual(tips.get(find_child(d, text=control_text)["hwnd"]), hint, control_text)
        self.assertEqual(tips.get(volume["hwnd"]), "Volume")
        self.assertNotIn(d["hwnd"], tips, "the window's own hint is empty until a checklist runs")

        # The taskbar button belongs to the application window, the main
        # window's owner: shown from start-up, zero-sized, never active.
        # (Wine's desktop draws no taskbar; Windows shows the button.)
        app = p.probe.dump("ParlantaApplication")
        owner = next(w["owner"] for w in p.probe.windows() if w["hwnd"] == d["hwnd"])
        self.assertEqual(owner, app["hwnd"])
        self.assertTrue(app["visible"], "the taskbar button is there from start-up")
        self.assertEqual(app["rect"][2:], [0, 0])
        self.assertEqual(app["text"], "Parlanta")
        self.assertFalse(app["exstyle"] & WS_EX_TOOLWINDOW, "a tool window has no taskbar button")
        wait_until(lambda: p.foreground() == d["hwnd"], 10, 0.05, "the main window active")
        p.close()

    def test_aircraft_list_is_sorted_and_filtered(self):
        p = self.program()
        p.make_folders("b", "A", "c", "example_folder", "Example folder", ".hidden")
        p.write_file("checklist/readme.txt", "not an aircraft")
        p.write_settings(KEYS)
        p.start()
        folder = find_child(p.dump_main(), text="Please select an aircraft")
        self.assertEqual(folder["items"], ["A", "b", "c", "Example folder"])
        self.assertEqual(folder["selected"], -1)
        self.assertEqual(p.message_boxes(), [])
        p.close()

    def test_missing_checklist_root_gives_an_empty_box(self):
        p = self.program()
        p.write_settings(KEYS)
        p.start()
        self.assertEqual(find_child(p.dump_main(), text="Please select an aircraft")["items"], [])
        self.assertEqual(p.message_boxes(), [])
        p.close()

    def test_saved_selection_is_restored_and_saved_again(self):
        p = self.program()
        p.make_folders("A", "b", "c")
        p.write_file("settings.ini", "[Other]\r\nkeep=me\r\n[Settings]\r\nkey1=Shift+F9\r\nkey2=Shift+F10\r\n"
                                     "extra=stays\r\nchecklist=1\r\ndevice=-1\r\n")
        p.start()
        d = p.dump_main()
        folder = find_child(d, text="b")
        self.assertIsNotNone(folder, "the saved aircraft is shown")
        self.assertEqual(folder["selected"], 1)
        p.close()
        s = p.settings()
        self.assertEqual((s["checklist"], s["aircraft"], s["device"]), ("1", "b", "-1"))
        self.assertEqual(s["extra"], "stays")
        self.assertIn("keep=me", p.settings_text())

    def test_saved_selection_cases(self):
        # (settings lines, expected aircraft selection, expected message)
        cases = [
            ("checklist=2", 2, None),
            ("checklist=7", -1, None),             # beyond the list: nothing, no error
            ("checklist=-1", -1, None),
            ("", -1, None),                        # first start: no key at all
            ("checklist=", -1, None),
            ("checklist=two", -1, "'two' is not a valid integer value."),
            ("aircraft=c\nchecklist=0", 2, None),    # by name first: a folder sorted in before it
            ("aircraft=gone\nchecklist=1", -1, None),  # no longer there: nothing, not another one
        ]
        for lines, selected, message in cases:
            with self.subTest(settings=lines):
                p = self.program()
                p.make_folders("A", "b", "c")
                p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\n" + lines + "\n")
                p.start(wait_for_main=not message)
                if message:
                    # Shown by start-up, before the window opens.
                    box, caption, text = p.wait_message_box()
                    self.assertEqual((caption, text), ("Parlanta", message))
                    p.dismiss(box)
                    p.wait_main()
                else:
                    p.sync()
                    self.assertEqual(p.message_boxes(), [])
                d = p.dump_main()
                folder = find_child(d, "ComboBox")
                self.assertEqual(folder["selected"], selected)
                # Start-up went on to the end: the volume bar shows 100.
                self.assertEqual(find_child(d, "msctls_trackbar32")["position"], 100)
                p.close()
                self.assertEqual(p.settings()["checklist"], str(selected))

    def test_key1_minus_one_restores_nothing(self):
        p = self.program()
        p.make_folders("A", "b")
        p.write_settings("[Settings]\nkey1=-1\nkey2=Shift+F10\nchecklist=1\ndevice=0\n")
        p.start()
        self.assertEqual(find_child(p.dump_main(), "ComboBox")["selected"], -1)
        p.close()
        self.assertEqual(p.settings()["checklist"], "-1")

    def test_picking_an_aircraft_is_saved_at_close(self):
        p = self.program()
        p.make_folders("A", "b", "c")
        p.write_settings(KEYS)
        p.start()
        folder = find_child(p.dump_main(), "ComboBox")
        p.probe.pick(folder["hwnd"], 2)
        self.assertEqual(find_child(p.dump_main(), "ComboBox")["selected"], 2)
        p.close()
        self.assertEqual(p.settings()["checklist"], "2")

    def test_unreadable_checklists_txt_is_reported_in_both_wordings(self):
        p = self.program()
        p.make_folders("A", "B")
        for aircraft in ("A", "B"):
            p.write_file("checklist/%s/checklists.txt" % aircraft, "taxi:Taxi\n")
        p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nchecklist=0\n")
        self.probe_holding(p, "hold", harness.windows_path(p.path("checklist", "A", "checklists.txt")),
                           harness.windows_path(p.path("checklist", "B", "checklists.txt")), 60000)
        p.start(wait_for_main=False)
        # Loading the selected aircraft's run list, then filling the browser,
        # which reports every aircraft whose file it cannot read.
        for wording in ('Cannot open "A\\checklist.txt".', "Cannot open A checklist.txt.",
                        "Cannot open B checklist.txt."):
            box, caption, text = p.wait_message_box()
            self.assertEqual((caption, text), ("Error", wording))
            p.dismiss(box)
        p.wait_main()
        p.probe.pick(find_child(p.dump_main(), "ComboBox")["hwnd"], 1)
        box, caption, text = p.wait_message_box()
        self.assertEqual((caption, text), ("Error", "Cannot open B checklist.txt."))
        p.dismiss(box)
        p.close()

    def test_settings_that_cannot_be_written_are_reported_and_the_program_ends(self):
        p = self.program()
        sound.make_tone(p.path("checklist", "A", "before start", "0.wav"), 600, seconds=0.3)
        p.write_settings(KEYS + "checklist=0\n")
        p.start()
        self.assertEqual(p.message_boxes(), [])
        self.assertTrue(p.probe.hotkey_taken(MOD_SHIFT, VK_F9) and p.probe.hotkey_taken(MOD_SHIFT, VK_F10))
        p.focus()
        # From now on the settings cannot be written.
        os.remove(p.path("settings.ini"))
        os.mkdir(p.path("settings.ini"))
        p.probe.post(p.main, harness.WM_CLOSE)
        box, caption, text = p.wait_message_box()
        self.assertEqual(caption, "Parlanta")
        self.assertTrue(text.startswith("Unable to write to ") and text.endswith("settings.ini."), text)
        # Before the box came, the program let go of its keys and hid its windows.
        self.assertFalse(p.probe.hotkey_taken(MOD_SHIFT, VK_F10), "the next-item key is released")
        self.assertFalse(p.probe.hotkey_taken(MOD_SHIFT, VK_F9), "the next-checklist key is released")
        for cls in ("TFormMain", "ParlantaApplication"):
            self.assertFalse(p.probe.visible(cls), cls)
        p.screenshot("unable-to-write")
        # A press now reaches nothing: no checklist starts inside the box.
        subprocess.run(["xdotool", "key", "shift+F9"], check=True)
        p.sync()
        self.assertEqual(harness.title_label(p.dump_main())["text"], "")
        p.dismiss(box)
        self.assertEqual(p.wait_end(30), 0)

    def test_session_end_saves_the_selections_and_the_volume(self):
        p = self.program()
        p.make_folders("A", "b", "c")
        p.write_settings(KEYS)
        p.start()
        d = p.dump_main()
        aircraft, device = [c for c in harness.all_children(d) if c["class"] == "ComboBox"]
        p.probe.pick(aircraft["hwnd"], 2)
        p.probe.pick(device["hwnd"], 1)
        p.probe.run("slide", find_child(d, "msctls_trackbar32")["hwnd"], 35)
        wait_until(lambda: find_child(p.dump_main(), "ComboBox")["selected"] == 2, 10, 0.1, "the aircraft")
        wait_until(lambda: find_child(p.dump_main(), "msctls_trackbar32")["position"] == 35, 10, 0.1, "the bar")
        # Logging off with the program running: the system's end-of-session
        # messages, no WM_CLOSE.
        harness.wine_command("wineboot", "--end-session")
        self.assertEqual(p.wait_end(30), 0)
        s = p.settings()
        self.assertEqual((s.get("checklist"), s.get("device"), s.get("volume")), ("2", "1", "35"))


if __name__ == "__main__":
    harness.main()
