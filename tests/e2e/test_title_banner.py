"""The title on screen: with "Show titles on screen" ticked, a started
checklist's title appears in a banner near the top centre of the screen,
above everything, without taking the focus or the clicks; a newer title
replaces it at once, and it fades after about four seconds. Unticked in the
Config dialog, no banner appears."""

import time

import harness
from harness import find_child, wait_until

WS_EX_TOPMOST = 0x00000008
WS_EX_TRANSPARENT = 0x00000020
WS_EX_TOOLWINDOW = 0x00000080
WS_EX_LAYERED = 0x00080000
WS_EX_NOACTIVATE = 0x08000000
BANNER_STYLE = WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE
SCREEN_WIDTH = 1024  # the test desktop's virtual desktop
BANNER_CLASS = "TTitleBanner"


class TitleBanner(harness.ParlantaTest):
    def next_checklist(self, p):
        code, out = p.probe.run("atom", "Hotkey3")
        self.assertEqual(code, 0)
        p.probe.post(p.main, harness.WM_HOTKEY, int(out))

    def banner(self, p):
        return p.probe.shown(BANNER_CLASS)

    def test_the_banner_shows_each_title_above_everything_and_fades(self):
        p = self.program()
        p.make_folders("Std/before start", "Std/taxi", "Std/before takeoff")
        p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=1\nbanner=1\nchecklist=0\ndevice=-1\n")
        p.start()
        wait_until(lambda: p.foreground() == p.main, 10, 0.1, "the main window in front")
        self.assertIsNone(self.banner(p))

        self.next_checklist(p)
        b = wait_until(lambda: self.banner(p), 5, 0.02, "the banner")
        self.assertEqual(b["text"], "Before Engine start")
        self.assertEqual(b["exstyle"] & BANNER_STYLE, BANNER_STYLE)
        owner = [w["owner"] for w in p.probe.windows() if w["hwnd"] == b["hwnd"]]
        self.assertEqual(owner, [0], "owned by no window: it shows also while the program is in the tray")
        x, y, w, h = b["rect"]
        self.assertLessEqual(abs(x + w / 2 - SCREEN_WIDTH / 2), 1, "centred")
        self.assertLess(y, 768 // 4, "near the top")
        self.assertEqual(p.foreground(), p.main, "the focus stays where it was")
        code, out = p.probe.run("at", x + w // 2, y + h // 2)
        self.assertNotEqual(int(out.split("\t")[0]), b["hwnd"], "a click there goes through to what lies beneath")
        p.screenshot("banner")

        self.next_checklist(p)
        wait_until(lambda: (self.banner(p) or {}).get("text") == "Taxi checklist", 2, 0.02, "the newer title")
        # A timer never fires early: two seconds on, it is still there (told
        # only by a look that ends well inside its four seconds).
        shown = time.monotonic()
        time.sleep(2)
        text = (self.banner(p) or {}).get("text")
        if time.monotonic() - shown < 3.5:
            self.assertEqual(text, "Taxi checklist")
        wait_until(lambda: self.banner(p) is None, 10, 0.1, "the banner to fade")
        self.assertEqual(p.foreground(), p.main)

        p.probe.click(find_child(p.dump_main(), text="Config")["hwnd"])
        d = wait_until(lambda: p.probe.shown("TFShortcut"), 10, 0.1, "the Config dialog")
        box = find_child(d, text="Show titles on screen")
        self.assertEqual(box["checked"], 1)
        p.probe.click(box["hwnd"])
        wait_until(lambda: find_child(p.probe.dump("TFShortcut"), text="Show titles on screen")["checked"] == 0, 5,
                   0.05, "the box unticked")
        p.probe.click(find_child(d, text="Ok")["hwnd"])
        wait_until(lambda: not p.probe.shown("TFShortcut"), 10, 0.1, "the dialog to close")
        self.assertEqual(p.settings()["banner"], "0")
        self.next_checklist(p)
        wait_until(lambda: find_child(p.dump_main(), text="Before Takeoff"), 10, 0.1, "the checklist")
        p.sync()
        self.assertIsNone(self.banner(p), "no banner with the option off")
        p.close()


if __name__ == "__main__":
    harness.main()
