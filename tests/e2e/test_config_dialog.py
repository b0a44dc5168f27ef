"""The Config dialog as the user meets it: asked for on a first start, shortcuts
typed into its hotkey edits with real key presses, the box ticked and "Ok"
clicked with the mouse, and what lands in settings.ini (the two optional keys
set and stored, the previous-item and stop keys then working); Esc and the close box
leaving the file as it was; the send option switching the simulator link; its
labels readable whole in a wider font, and the send option's tooltip."""

import subprocess

import harness
from harness import client_origin, find_child, wait_until

WS_THICKFRAME = 0x00040000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
HOTKEYF_SHIFT, HOTKEYF_CONTROL, HOTKEYF_ALT = 1, 2, 4

# Every control: class, left, top, width, height, text.
LAYOUT = [
    ("Static", 14, 13, 144, 13, "Set shortcut for next checklist"),
    ("msctls_hotkey32", 14, 29, 139, 19, ""),
    ("Static", 6, 61, 167, 13, "Set shortcut for next checklist item"),
    ("msctls_hotkey32", 14, 77, 139, 19, ""),
    ("Static", 14, 109, 142, 13, "Set shortcut for previous item"),
    ("msctls_hotkey32", 14, 125, 139, 19, ""),
    ("Static", 14, 157, 98, 13, "Set shortcut for stop"),
    ("msctls_hotkey32", 14, 173, 139, 19, ""),
    ("Button", 48, 324, 75, 25, "Ok"),
    ("Button", 16, 208, 137, 17, "Send Checklistname"),
    ("Button", 16, 232, 137, 17, "Show titles on screen"),
    ("Button", 16, 254, 150, 28, "Go on when the simulator confirms an item"),
    ("Button", 16, 286, 150, 28, "Start checklists when the flight calls for them"),
]
CLIENT = [181, 355]
SETTINGS = "[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=1\ndevice=-1\nchecklist=0\n"


FONT_SUBSTITUTES = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes"


def assert_layout(test, controls):
    """Every control at its design place; a label may have grown to show its
    whole text, and then covers its design place."""
    test.assertEqual([(c["class"], c["text"]) for c in controls], [(l[0], l[5]) for l in LAYOUT])
    for c, (cls, left, top, width, height, text) in zip(controls, LAYOUT):
        x, y, w, h = c["rect"]
        if cls == "Static":
            test.assertTrue(x <= left and y <= top and x + w >= left + width and y + h >= top + height,
                            (text, c["rect"]))
        else:
            test.assertEqual(c["rect"], [left, top, width, height], text)


def hotkey_value(key, flags):
    return key | (flags << 8)


def click_control(top, control, dx=None, dy=None):
    """A real click on a control; the caller waits for what it does."""
    ox, oy = client_origin(top)
    left, t, w, h = control["rect"]
    x = ox + left + (w // 2 if dx is None else dx)
    y = oy + t + (h // 2 if dy is None else dy)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


keys = harness.press_keys


class ConfigDialog(harness.ParlantaTest):
    def dialog(self, p):
        return wait_until(lambda: p.probe.shown("TFShortcut"), 10, 0.1, "the Config dialog")

    def dialog_gone(self, p):
        wait_until(lambda: not any(w["class"] == "TFShortcut" and w["visible"] for w in p.probe.windows()), 10,
                   0.1, "the dialog to close")

    def open_from_main(self, p):
        p.probe.click(find_child(p.dump_main(), text="Config")["hwnd"])
        return self.dialog(p)

    def caption(self, p):
        return p.dump_main()["text"]

    def wait_hotkey(self, p, child, value):
        """Waits until the dialog's child-th control, a hotkey edit, holds value."""
        wait_until(lambda: p.probe.dump("TFShortcut")["children"][child]["hotkey"] == value, 10, 0.05,
                   "the typed shortcut")

    def wait_checked(self, p, text, checked):
        wait_until(lambda: find_child(p.probe.dump("TFShortcut"), text=text)["checked"] == checked, 10, 0.05,
                   "%r %s" % (text, "ticked" if checked else "unticked"))

    def test_first_start_asks_for_shortcuts_and_saves_what_was_typed(self):
        p = self.program()
        p.make_folders("A/taxi")
        p.start(wait_for_main=False)
        box, caption, text = p.wait_message_box()
        self.assertEqual((caption, text), ("Parlanta", "Please set a shortcut"))
        p.dismiss(box)

        d = self.dialog(p)
        self.assertEqual(d["text"], "Config")
        self.assertEqual(d["client"], CLIENT)
        self.assertFalse(d["style"] & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX))
        controls = d["children"]
        assert_layout(self, controls)
        names = {c["hwnd"]: c["text"] or "edit%d" % i for i, c in enumerate(controls)}
        self.assertEqual([names[h] for h in d["tab"]],
                         ["edit1", "edit3", "edit5", "edit7", "Ok", "Send Checklistname", "Show titles on screen",
                          "Go on when the simulator confirms an item",
                          "Start checklists when the flight calls for them"])
        first, second, ok, send, banner = controls[1], controls[3], controls[8], controls[9], controls[10]
        self.assertEqual((first["hotkey"], second["hotkey"], send["checked"], banner["checked"]), (0, 0, 0, 0))
        self.assertEqual((controls[11]["checked"], controls[12]["checked"]), (1, 1), "the check options are on")
        p.screenshot("config-empty")

        p.click_into(d, first)
        keys("ctrl+shift+n")
        self.wait_hotkey(p, 1, hotkey_value(ord("N"), HOTKEYF_SHIFT | HOTKEYF_CONTROL))
        p.click_into(d, second)
        keys("ctrl+alt+x")
        self.wait_hotkey(p, 3, hotkey_value(ord("X"), HOTKEYF_CONTROL | HOTKEYF_ALT))
        click_control(d, send, dx=6)
        self.wait_checked(p, "Send Checklistname", 1)
        d = p.probe.dump("TFShortcut")
        self.assertEqual(d["children"][1]["hotkey"], hotkey_value(ord("N"), HOTKEYF_SHIFT | HOTKEYF_CONTROL))
        p.screenshot("config-typed")
        self.assertIsNone(p.settings(), "nothing is written before Ok")

        click_control(d, ok)
        self.dialog_gone(p)
        p.wait_main()
        self.assertEqual(p.settings_text(),
                         "[Settings]\nkey1=Shift+Ctrl+N\nkey2=Ctrl+Alt+X\nkey3=\nkey4=\nsend=1\nbanner=0\n"
                         "autocheck=1\nautostart=1\n")
        p.sync()
        self.assertEqual(p.message_boxes(), [], "asked once, and no simulator is no error")
        self.assertEqual(self.caption(p), "Parlanta 1.2")

        # The typed shortcut is the next-checklist hotkey now.
        p.probe.pick(find_child(p.dump_main(), "ComboBox")["hwnd"], 0)
        p.focus()
        keys("ctrl+shift+n")
        wait_until(lambda: find_child(p.dump_main(), text="Taxi checklist"), 10, 0.2, "the checklist to start")
        p.close()
        self.assertEqual(p.settings()["checklist"], "0")

    def test_labels_read_whole_in_a_wider_font_and_the_send_option_has_a_tooltip(self):
        # A system whose Tahoma draws wider than the design's: the two labels
        # must not be cut to the same text.
        harness.wine_command("reg", "add", FONT_SUBSTITUTES, "/v", "Tahoma", "/d", "DejaVu Sans", "/f")
        self.addCleanup(harness.wine_command, "reg", "delete", FONT_SUBSTITUTES, "/v", "Tahoma", "/f")
        p = self.program()
        p.make_folders("A")
        p.write_settings(SETTINGS)
        p.start()
        d = self.open_from_main(p)
        p.screenshot("config-wider-font")
        assert_layout(self, d["children"])
        labels = [c for c in d["children"] if c["class"] == "Static"]
        self.assertEqual([l["text"] for l in labels],
                         ["Set shortcut for next checklist", "Set shortcut for next checklist item",
                          "Set shortcut for previous item", "Set shortcut for stop"])
        others = [c for c in d["children"] if c["class"] != "Static"]
        for label in labels:
            with self.subTest(label=label["text"]):
                x, y, w, h = label["rect"]
                # The dialog's font (another program's font cannot be read back).
                code, out = p.probe.run("measure", "Tahoma", -11, 400, w, label["text"])
                line_width, line_height, _, wrapped_height = map(int, out.split())
                design_width = next(l[3] for l in LAYOUT if l[5] == label["text"])
                self.assertGreater(line_width, design_width, "the font is wider than the design's")
                self.assertTrue(line_width <= w or wrapped_height <= h, (label["rect"], out))
                self.assertTrue(0 <= x and x + w <= d["client"][0] and y >= 0)
                for o in others:
                    ox, oy, ow, oh = o["rect"]
                    self.assertTrue(x + w <= ox or ox + ow <= x or y + h <= oy or oy + oh <= y, o["text"])

        send = find_child(d, text="Send Checklistname")
        tips = {t["tool"]: t["text"] for group in d["tooltips"] for t in group}
        self.assertEqual(tips.get(send["hwnd"]), "Show each checklist's title inside the simulator")
        # Resting the mouse on it shows the tip.
        ox, oy = client_origin(d)
        subprocess.run(["xdotool", "mousemove", str(ox + send["rect"][0] + 40), str(oy + send["rect"][1] + 8)],
                       check=True)
        subprocess.run(["xdotool", "mousemove_relative", "1", "0"], check=True)
        wait_until(lambda: p.probe.visible("tooltips_class32"), 10, 0.1, "the tooltip")
        p.screenshot("config-tooltip")
        keys("Escape")
        self.dialog_gone(p)
        p.close()

    def test_missing_second_shortcut_asks_once_and_shows_the_first(self):
        p = self.program()
        p.write_settings("[Settings]\nkey1=Ctrl+Alt+F1\nsend=banana\n")
        p.start(wait_for_main=False)
        box, _, text = p.wait_message_box()
        self.assertEqual(text, "Please set a shortcut")
        p.dismiss(box)
        d = self.dialog(p)
        self.assertEqual(d["children"][1]["hotkey"], hotkey_value(0x70, HOTKEYF_CONTROL | HOTKEYF_ALT))
        self.assertEqual((d["children"][3]["hotkey"], d["children"][9]["checked"]), (0, 0))
        before = p.settings_text()
        p.probe.post(d["hwnd"], harness.WM_CLOSE)
        self.dialog_gone(p)
        p.wait_main()
        p.sync()
        self.assertEqual(p.message_boxes(), [])
        self.assertEqual(p.settings_text(), before)
        p.close()

    def test_escape_and_the_close_box_leave_the_file_as_it_was(self):
        p = self.program()
        p.make_folders("A")
        p.write_settings(SETTINGS)
        before = p.settings_text()
        p.start()
        for way in ("escape", "close box"):
            with self.subTest(way=way):
                d = self.open_from_main(p)
                edits = [c for c in d["children"] if c["class"] == "msctls_hotkey32"]
                self.assertEqual([e["hotkey"] for e in edits],
                                 [hotkey_value(0x78, HOTKEYF_SHIFT), hotkey_value(0x79, HOTKEYF_SHIFT), 0, 0])
                self.assertEqual(find_child(d, text="Send Checklistname")["checked"], 1)
                p.click_into(d, edits[0])
                keys("ctrl+shift+q")
                self.wait_hotkey(p, 1, hotkey_value(ord("Q"), HOTKEYF_SHIFT | HOTKEYF_CONTROL))
                if way == "escape":
                    keys("Escape")
                else:
                    x, y, w, _ = d["rect"]
                    ox, oy = client_origin(d)
                    # The close box sits at the right end of the title bar.
                    subprocess.run(["xdotool", "mousemove", str(x + w - (ox - x) - 9), str((y + oy) // 2),
                                    "click", "1"], check=True)
                self.dialog_gone(p)
                self.assertEqual(p.settings_text(), before)
                self.assertTrue(find_child(p.dump_main(), text="Config")["enabled"])
        p.close()

    def test_send_option_switches_the_link_and_the_caption(self):
        p = self.program()
        p.make_folders("A")
        p.write_settings(SETTINGS.replace("send=1", "send=0"))
        p.start()
        self.assertEqual(self.caption(p), "Parlanta 1.2")
        server = self.sim_server(p)

        d = self.open_from_main(p)
        click_control(d, find_child(d, text="Send Checklistname"), dx=6)
        self.wait_checked(p, "Send Checklistname", 1)
        p.screenshot("config-ticked")
        click_control(d, find_child(d, text="Ok"))
        self.dialog_gone(p)
        wait_until(lambda: self.caption(p) == "Parlanta 1.2 - Connected", 10, 0.2, "the connected caption")
        self.assertEqual(p.settings()["send"], "1")
        self.assertTrue(any(l.startswith("batch") for l in server.lines()), "the link opened")

        # Ok again with the box ticked: the open link is kept and so is the caption.
        d = self.open_from_main(p)
        self.assertEqual(find_child(d, text="Send Checklistname")["checked"], 1)
        p.probe.click(find_child(d, text="Ok")["hwnd"])
        self.dialog_gone(p)
        p.sync()
        self.assertEqual(self.caption(p), "Parlanta 1.2 - Connected")
        self.assertEqual(p.message_boxes(), [])

        d = self.open_from_main(p)
        click_control(d, find_child(d, text="Send Checklistname"), dx=6)
        self.wait_checked(p, "Send Checklistname", 0)
        click_control(d, find_child(d, text="Ok"))
        self.dialog_gone(p)
        wait_until(lambda: self.caption(p) == "Parlanta 1.2", 10, 0.2, "the plain caption")
        s = p.settings()
        self.assertEqual((s["key1"], s["key2"], s["send"]), ("Shift+F9", "Shift+F10", "0"))
        self.assertEqual(p.message_boxes(), [])
        p.close()


if __name__ == "__main__":
    harness.main()
