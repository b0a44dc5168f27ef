"""The executable as Windows meets it: a second start hands over to the
running Parlanta (brought to the front, also from the tray) and ends without
a trace; a start while the last program is still ending runs on its own; the
program runs with common controls 6."""

import os
import signal
import subprocess

import harness
import sound
from harness import wait_until

WM_SYSCOMMAND, SC_MINIMIZE = 0x0112, 0xF020
SETTINGS = "[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=0\ndevice=-1\nchecklist=0\n"


class Executable(harness.ParlantaTest):
    def visible(self, p, cls):
        return any(w["class"] == cls and w["visible"] for w in p.probe.windows())

    def main_windows(self, p):
        return [w["hwnd"] for w in p.probe.windows() if w["class"] == "TFormMain"]

    def another_program_in_front(self, p):
        """Wine's notepad, in front of everything."""
        other = subprocess.Popen([harness.launcher(), "notepad"], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(lambda: other.poll() is None and os.killpg(other.pid, signal.SIGKILL))
        wait_until(lambda: p.probe.find("Notepad"), 20, 0.1, "notepad")
        notepad = p.probe.find("Notepad")
        wait_until(lambda: p.foreground() == notepad, 10, 0.1, "notepad in front")

    def start_again(self, p):
        """Parlanta.exe once more, in the same folder: it must end by itself."""
        second = subprocess.Popen([harness.launcher(), "Parlanta.exe"], cwd=p.folder, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            return second.wait(30)
        except subprocess.TimeoutExpired:
            os.killpg(second.pid, signal.SIGKILL)
            raise AssertionError("the second start did not end")

    def test_a_second_start_brings_the_running_one_to_the_front_and_ends(self):
        p = self.program()
        p.make_folders("A/taxi")
        p.write_settings(SETTINGS)
        p.start()
        settings = p.settings_text()
        stamp = os.stat(p.path("settings.ini")).st_mtime_ns

        # (how the running program waits, what brings it back)
        for case in ("behind another program", "in the tray"):
            with self.subTest(case=case):
                if case == "in the tray":
                    p.probe.post(p.main, WM_SYSCOMMAND, SC_MINIMIZE, 0)
                    wait_until(lambda: self.visible(p, "Shell_TrayWnd") and not self.visible(p, "TFormMain"), 10,
                               0.1, "the program to go to the tray")
                else:
                    self.another_program_in_front(p)
                self.assertEqual(self.start_again(p), 0)
                wait_until(lambda: p.foreground() == p.main, 10, 0.1, "the running program in front")
                self.assertTrue(self.visible(p, "TFormMain"))
                self.assertEqual(self.main_windows(p), [p.main], "one main window")
                self.assertFalse(p.ended(), "the running program goes on")
                # Wine shows its notification area only while it holds an icon.
                wait_until(lambda: not self.visible(p, "Shell_TrayWnd"), 10, 0.1, "no icon")
                self.assertEqual((p.settings_text(), os.stat(p.path("settings.ini")).st_mtime_ns),
                                 (settings, stamp), "settings.ini untouched")
        p.screenshot("front-again")
        self.assertEqual(p.close(), 0)

    def test_a_start_while_the_last_program_is_still_ending_runs_on_its_own(self):
        p = self.program()
        sound.make_tone(p.path("checklist", "A", "taxi", "0.wav"), 500, seconds=6)
        p.write_settings(SETTINGS)
        p.start()
        p.focus()
        subprocess.run(["xdotool", "key", "shift+F9"], check=True)
        wait_until(lambda: harness.find_child(p.dump_main(), text="Taxi checklist"), 10, 0.1, "the item to play")
        # The window goes; the item plays out beneath it before the program ends.
        p.begin_close()
        wait_until(lambda: not self.visible(p, "TFormMain"), 10, 0.05, "the window to go")
        self.assertFalse(p.ended(), "still ending")

        q = self.program()
        q.make_folders("B")
        q.write_settings(SETTINGS)
        q.start()
        self.assertNotEqual(q.main, p.main)
        self.assertFalse(q.ended())
        self.assertEqual(p.wait_end(30), 0)
        self.assertEqual(q.close(), 0)

    def test_it_runs_with_common_controls_6(self):
        p = self.program()
        p.write_settings(SETTINGS)
        p.start()
        code, out = p.probe.run("modules", p.main)
        self.assertEqual(code, 0)
        comctl = [line for line in out.splitlines() if line.lower().endswith("comctl32.dll")]
        self.assertTrue(comctl and all("common-controls" in line.lower() and "_6.0." in line for line in comctl),
                        comctl)
        self.assertEqual(p.close(), 0)


if __name__ == "__main__":
    harness.main()
