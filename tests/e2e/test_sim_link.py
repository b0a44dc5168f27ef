"""The simulator link as start-up, a started checklist and shut-down use it,
against the project's test server."""

import struct
import time

import harness
from harness import wait_until

TEXT = 0x3380
CONTROL = 0x32FA
CLIENT_VERSION = 0x330A


class SimLink(harness.ParlantaTest):
    def setup_program(self, send):
        p = self.program()
        p.make_folders("Std/before start", "Std/taxi")
        p.write_settings("[Settings]\nkey1=Shift+F9\nkey2=Shift+F10\nsend=%s\nchecklist=0\ndevice=-1\n" % send)
        return p

    def next_checklist(self, p):
        # The hotkey's message as the system delivers it: WParam is the id, the
        # atom "Hotkey3", which the probe can look up in the global atom table.
        code, out = p.probe.run("atom", "Hotkey3")
        self.assertEqual(code, 0)
        p.probe.post(p.main, harness.WM_HOTKEY, int(out))

    def test_sending_on_connects_and_shows_each_title(self):
        p = self.setup_program("1")
        server = self.sim_server(p)
        p.start()
        self.assertEqual(p.dump_main()["text"], "Parlanta 1.2 - Connected")
        # The open's handshake wrote the client version.
        self.assertIn((CLIENT_VERSION, struct.pack("<H", 1004)), server.writes())

        self.next_checklist(p)
        wait_until(lambda: any(o == CONTROL for o, _ in server.writes()), 10, 0.05, "the title")
        self.next_checklist(p)
        wait_until(lambda: sum(o == CONTROL for o, _ in server.writes()) == 2, 10, 0.05, "the second title")
        titles = [(o, b) for o, b in server.writes() if o in (TEXT, CONTROL)]
        self.assertEqual(titles, [(TEXT, b"Before Engine start\0"), (CONTROL, b"\x03\x00"),
                                  (TEXT, b"Taxi checklist\0"), (CONTROL, b"\x03\x00")])
        p.close()
        before = len(server.lines())
        time.sleep(0.3)
        self.assertEqual(len(server.lines()), before, "nothing reaches the server after the close")

    def test_sending_off_only_probes_the_simulator(self):
        p = self.setup_program("0")
        server = self.sim_server(p)
        p.start()
        self.assertEqual(p.dump_main()["text"], "Parlanta 1.2")
        self.assertIn((CLIENT_VERSION, struct.pack("<H", 1004)), server.writes())
        self.next_checklist(p)
        wait_until(lambda: "Before Engine start" in str(p.dump_main()), 10, 0.1, "the checklist to start")
        time.sleep(0.3)
        self.assertFalse([w for w in server.writes() if w[0] in (TEXT, CONTROL)], "the probe closed the link")
        p.close()

    def test_sending_on_without_a_simulator_says_nothing(self):
        p = self.setup_program("1")
        p.start()
        time.sleep(0.5)
        self.assertEqual(p.dump_main()["text"], "Parlanta 1.2")
        self.assertEqual(p.message_boxes(), [])
        self.next_checklist(p)
        wait_until(lambda: "Before Engine start" in str(p.dump_main()), 10, 0.1, "the checklist to start")
        p.close()

    def test_an_old_server_is_not_connected(self):
        p = self.setup_program("1")
        self.sim_server(p, "--server-version", "0x19980004")
        p.start()
        time.sleep(0.3)
        self.assertEqual(p.dump_main()["text"], "Parlanta 1.2")
        self.assertEqual(p.message_boxes(), [])
        p.close()


if __name__ == "__main__":
    harness.main()
