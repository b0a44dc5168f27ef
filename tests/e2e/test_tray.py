"""The tray icon as the user meets it: the minimise box sends the program to the
notification area, the hotkeys go on working there, a right-button click on
the icon does nothing, and a left-button click on it (a real click, then the
icon's callback message itself) brings the windows back."""

import subprocess
import time

import harness
from harness import find_child, wait_until

WM_SYSCOMMAND = 0x0112
SC_MINIMIZE = 0xF020
TRAY_CALLBACK = 0x0401
WS_MINIMIZE = 0x20000000
WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 0x0200, 0x0201, 0x0202, 0x0203
WM_RBUTTONDOWN, WM_RBUTTONUP = 0x0204, 0x0205


class Tray(harness.ParlantaTest):
    def window(self, p, cls):
        return next((w for w in p.probe.windows() if w["class"] == cls), None)

    def visible(self, p, cls):
        w = self.window(p, cls)
        return bool(w and w["visible"])

    def title(self, p):
        return [c for c in harness.all_children(p.dump_main()) if c["class"] == "Static"][-1]["text"]

    def minimise(self, p):
        p.probe.post(p.main, WM_SYSCOMMAND, SC_MINIMIZE, 0)
        wait_until(lambda: self.visible(p, "Shell_TrayWnd") and not self.visible(p, "TFormMain"), 10, 0.1,
                   "the program to go to the tray")
        self.assertFalse(self.visible(p, "ParlantaApplication"), "the application window is hidden")

    def restored(self, p):
        wait_until(lambda: self.visible(p, "TFormMain"), 10, 0.1, "the main window to come back")
        app = p.probe.dump("ParlantaApplication")
        self.assertTrue(app["visible"])
        self.assertFalse(app["style"] & WS_MINIMIZE, "restored, not minimised")
        # Wine shows its notification area only while it holds an icon.
        wait_until(lambda: not self.visible(p, "Shell_TrayWnd"), 10, 0.1, "the icon to go")

    def icon_point(self, p):
        x, y, w, h = p.probe.dump("Shell_TrayWnd")["rect"]
        return x + w - 10, y + h // 2  # our icon is the only one, at the right end

    def click_icon(self, p, button):
        x, y = self.icon_point(p)
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)], check=True)
        time.sleep(0.5)

    def test_minimise_goes_to_the_tray_and_a_left_click_brings_it_back(self):
        p = self.program()
        p.make_folders("A/before start", "A/taxi")
        p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=0\ndevice=-1\nchecklist=0\n")
        p.start()
        self.assertFalse(self.visible(p, "Shell_TrayWnd"))
        p.probe.click(find_child(p.dump_main(), text="Show Checklists")["hwnd"])
        wait_until(lambda: self.visible(p, "TFChecklists"), 10, 0.1, "the browser")

        self.minimise(p)
        self.assertFalse(self.visible(p, "TFChecklists"), "the browser goes with the program")
        p.screenshot("in-tray")

        # The hotkeys go on working while the program sits in the tray.
        subprocess.run(["xdotool", "mousemove", "600", "400", "click", "1"], check=True)
        subprocess.run(["xdotool", "key", "shift+F9"], check=True)
        wait_until(lambda: self.title(p) == "Before Engine start", 10, 0.2, "the checklist to start")
        self.assertFalse(self.visible(p, "TFormMain"))
        self.assertTrue(self.visible(p, "Shell_TrayWnd"), "the icon stays")

        self.click_icon(p, 3)
        self.assertFalse(self.visible(p, "TFormMain"), "a right-button click does nothing")
        self.click_icon(p, 1)
        self.restored(p)
        self.assertTrue(self.visible(p, "TFChecklists"), "the browser comes back with it")
        p.screenshot("restored")

        # Once more, through the callback message: only a left-button press restores.
        self.minimise(p)
        for mouse in (WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONUP, WM_LBUTTONDBLCLK):
            p.probe.post(p.main, TRAY_CALLBACK, 1, mouse)
        time.sleep(0.5)
        self.assertFalse(self.visible(p, "TFormMain"))
        p.probe.post(p.main, TRAY_CALLBACK, 1, WM_LBUTTONDOWN)
        self.restored(p)

        # The run goes on where it was in the tray: the next press starts the next phase.
        subprocess.run(["xdotool", "key", "shift+F9"], check=True)
        wait_until(lambda: self.title(p) == "Taxi checklist", 10, 0.2, "the next checklist")
        self.assertEqual(p.close(), 0)


if __name__ == "__main__":
    harness.main()
