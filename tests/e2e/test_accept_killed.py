"""One "&Aceptar" is one change, on talvo.exe under Wine: the program is
killed at each change the accept makes in the executable's folder in turn
(the first, the second, ...), and the next start finds one accept's options
whole, with a Run value only where they say so."""

import os
import signal
import threading
import unittest

from faults import FolderChanges
from harness import wine_pid
from talvo import RUN_KEY, SavedWholeCase, design_bytes


class KillAtChange(threading.Thread):
    """Kills `pid` as soon as the `count`-th change in `folder` is seen."""

    def __init__(self, folder, pid, count):
        super().__init__(daemon=True)
        self.changes = FolderChanges(folder)
        self.pid, self.count, self.seen = pid, count, 0
        self.killed = threading.Event()
        self.stop = False

    def run(self):
        try:
            while not self.stop and self.seen < self.count:
                self.seen += self.changes.wait(0.2, most=self.count - self.seen)
            if self.seen >= self.count:
                os.kill(self.pid, signal.SIGKILL)
                self.killed.set()
        finally:
            self.changes.close()


class AcceptKilled(SavedWholeCase):
    # -- a kill at each change of an accept ------------------------------------------

    def test_a_kill_at_each_change_of_an_accept_leaves_one_accepts_options_and_their_run_value(self):
        app, s = self.app, self.session
        old, new = design_bytes(True, False), design_bytes(False, True)
        seen, count, finished = [], 0, 0
        while finished < 2 and count < 30:
            count += 1
            with self.subTest(change=count):
                self.setUp()
                # Autostart off: no Run value, as Windows has it then.
                s.reg_delete(f"HKLM\\{RUN_KEY}", "Talvora1.0")
                app.settings_file.write_bytes(old)
                prog = app.start()
                app.wait_tray_icons(1)
                win = self.open_options(prog)
                s.wait_for(lambda: app.check_boxes(win) == (True, False), timeout=5, what="the stored boxes")
                self.set_boxes(win, False, True)
                killer = KillAtChange(app.dir, wine_pid(prog.popen), count)
                killer.start()
                app.click_options(win, "accept")
                killed = killer.killed.wait(timeout=8)
                killer.stop = True
                killer.join(timeout=5)
                if killed:
                    s.wait_for(lambda: prog.popen.poll() is not None, timeout=15, what="the killed program gone")
                hklm, hkcu = app.run_values()
                app.end_all()
                data = app.settings_file.read_bytes()
                self.assertIn(data, (old, new), f"killed at change {count}: one accept's file, whole")
                run_value = hklm != "none" or hkcu != "none"
                if run_value:
                    self.assertEqual(data, new, f"killed at change {count}: a Run value only where the options say so")
                state = ("new" if data == new else "old") + (" with its Run value" if run_value else "")
                seen.append(state)
                if not killed or state == "new with its Run value":
                    finished += 1
        print(f"after a kill at each change: {seen}", flush=True)
        self.assertIn("new with its Run value", seen)
        # The file of the last kill is read by the next start.
        prog = app.start()
        self.assertEqual(self.boxes_shown(prog), (False, True))


if __name__ == "__main__":
    unittest.main(verbosity=2)
