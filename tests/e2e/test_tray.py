"""The tray icon as the user meets it: the minimise box sends the program to the
notification area, the hotkeys go on working there, a left-button click on the
icon (a real click, then the icon's callback message itself) brings the windows
back, a right-button click opens its menu ("Show", "Exit"), and the icon comes
back when the shell starts again."""

import subprocess

import harness
from harness import find_child, wait_until

WM_SYSCOMMAND = 0x0112
SC_MINIMIZE = 0xF020
TRAY_CALLBACK = 0x0401
WS_MINIMIZE = 0x20000000
WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 0x0200, 0x0201, 0x0202, 0x0203
WM_RBUTTONDOWN = 0x0204
MENU_CLASS = "#32768"
SETTINGS = "[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=0\ndevice=-1\nchecklist=0\n"


class Tray(harness.ParlantaTest):
    def title(self, p):
        return harness.title_label(p.dump_main())["text"]

    def icon_shown(self, p):
        # Wine shows its notification area only while it holds an icon.
        return p.probe.visible("Shell_TrayWnd")

    def minimise(self, p):
        p.probe.post(p.main, WM_SYSCOMMAND, SC_MINIMIZE, 0)
        wait_until(lambda: self.icon_shown(p) and not p.probe.visible("TFormMain"), 10, 0.1,
                   "the program to go to the tray")
        # The application window (the taskbar button) goes just after the main window.
        wait_until(lambda: not p.probe.visible("ParlantaApplication"), 10, 0.05, "the application window hidden")

    def restored(self, p):
        wait_until(lambda: p.probe.visible("TFormMain"), 10, 0.1, "the main window to come back")
        app = p.probe.dump("ParlantaApplication")
        self.assertTrue(app["visible"])
        self.assertFalse(app["style"] & WS_MINIMIZE, "restored, not minimised")
        wait_until(lambda: not self.icon_shown(p), 10, 0.1, "the icon to go")

    def icon_point(self, p):
        x, y, w, h = p.probe.dump("Shell_TrayWnd")["rect"]
        return x + w - 10, y + h // 2  # our icon is the only one, at the right end

    def click_icon(self, p, button):
        x, y = self.icon_point(p)
        harness.xdotool("mousemove", x, y, "click", button)

    def menu(self, p):
        """The icon's menu, opened by a real right-button click: its rectangle on the screen."""
        self.click_icon(p, 3)
        wait_until(lambda: p.probe.visible(MENU_CLASS), 10, 0.1, "the icon's menu")
        return p.probe.dump(MENU_CLASS)["rect"]

    def choose(self, menu, index, click=True):
        """Points at (and clicks) the index-th of the menu's two items."""
        x, y, w, h = menu
        harness.xdotool("mousemove", x + w // 2, y + h * (2 * index + 1) // 4, *(["click", 1] if click else []))

    def test_minimise_goes_to_the_tray_and_the_icon_brings_it_back(self):
        p = self.program()
        p.make_folders("A/before start", "A/taxi")
        p.write_settings(SETTINGS)
        p.start()
        self.assertFalse(self.icon_shown(p))
        p.probe.click(find_child(p.dump_main(), text="Show Checklists")["hwnd"])
        wait_until(lambda: p.probe.visible("TFChecklists"), 10, 0.1, "the browser")

        self.minimise(p)
        self.assertFalse(p.probe.visible("TFChecklists"), "the browser goes with the program")
        p.screenshot("in-tray")

        # The hotkeys go on working while the program sits in the tray.
        subprocess.run(["xdotool", "mousemove", "600", "400", "click", "1"], check=True)
        subprocess.run(["xdotool", "key", "shift+F9"], check=True)
        wait_until(lambda: self.title(p) == "Before Engine start", 10, 0.2, "the checklist to start")
        self.assertFalse(p.probe.visible("TFormMain"))
        self.assertTrue(self.icon_shown(p), "the icon stays")

        # A right-button click opens the menu; "Show" brings the windows back.
        menu = self.menu(p)
        self.choose(menu, 1, click=False)
        p.sync()
        p.screenshot("tray-menu")
        self.assertFalse(p.probe.visible("TFormMain"), "the menu alone restores nothing")
        self.choose(menu, 0)
        self.restored(p)
        self.assertFalse(p.probe.visible(MENU_CLASS))
        self.assertTrue(p.probe.visible("TFChecklists"), "the browser comes back with it")

        # A real left-button click on the icon brings them back too.
        self.minimise(p)
        self.click_icon(p, 1)
        self.restored(p)
        p.screenshot("restored")

        # Once more, through the callback message: only a left-button press
        # restores (a right-button release would open the menu).
        self.minimise(p)
        for mouse in (WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK):
            p.probe.post(p.main, TRAY_CALLBACK, 1, mouse)
        p.sync()
        self.assertFalse(p.probe.visible("TFormMain"))
        p.probe.post(p.main, TRAY_CALLBACK, 1, WM_LBUTTONDOWN)
        self.restored(p)

        # The run goes on where it was in the tray: the next press starts the next phase.
        subprocess.run(["xdotool", "key", "shift+F9"], check=True)
        wait_until(lambda: self.title(p) == "Taxi checklist", 10, 0.2, "the next checklist")
        self.assertEqual(p.close(), 0)

    def test_icon_comes_back_after_the_shell_starts_again_and_exit_ends_the_program(self):
        p = self.program()
        p.make_folders("A/taxi", "B")
        p.write_settings(SETTINGS)
        p.start()
        p.probe.pick(find_child(p.dump_main(), "ComboBox")["hwnd"], 1)
        self.minimise(p)

        # A shell that starts again holds none of the old icons, then tells every
        # program so.
        self.assertEqual(p.probe.run("tray-delete", p.main, 1)[0], 0)
        wait_until(lambda: not self.icon_shown(p), 10, 0.1, "the icon to be lost")
        self.assertEqual(p.probe.run("broadcast", "TaskbarCreated")[0], 0)
        wait_until(lambda: self.icon_shown(p), 10, 0.1, "the icon to come back")
        self.assertFalse(p.probe.visible("TFormMain"), "still in the tray")
        p.screenshot("icon-back")

        # "Exit" closes the program as the close box does: the icon goes, the
        # selections are saved.
        self.choose(self.menu(p), 1)
        self.assertEqual(p.wait_end(30), 0)
        wait_until(lambda: not self.icon_shown(p), 10, 0.1, "the icon to go")
        self.assertEqual(p.settings()["checklist"], "1")


if __name__ == "__main__":
    harness.main()
