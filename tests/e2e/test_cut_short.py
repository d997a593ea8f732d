"""talvo.exe killed in the middle of saving its preferences, many times,
at moments spread over the whole of an "&Aceptar": a watcher sees the
first change in the executable's folder (inotify) and kills the program
a chosen time later. Each time Settings.kvr must read whole: all three
keys, each with its old or its new value, never an empty or cut file; and
the next start reads it."""

import os
import re
import signal
import threading
import time
import unittest

from faults import FolderChanges
from harness import wine_pid
from talvo import OPTIONS_TITLE, RUN_KEY, TalvoTestCase, settings_entries

DEFAULTS = [("GENERAL", "EXISTEESTEARCHIVO", "1"),
            ("PREFERENCIAS", "MOSTRARENBARRA", "1"),
            ("PREFERENCIAS", "EJECUTARALINI", "0")]
OLD = [("GENERAL", "EXISTEESTEARCHIVO", "1"),
       ("PREFERENCIAS", "MOSTRARENBARRA", "1"),
       ("PREFERENCIAS", "EJECUTARALINI", "1")]
NEW = [("GENERAL", "EXISTEESTEARCHIVO", "1"),
       ("PREFERENCIAS", "MOSTRARENBARRA", "0"),
       ("PREFERENCIAS", "EJECUTARALINI", "0")]

# The names of the program's scratch files.
SCRATCH = re.compile(r"^~kvr[0-9A-Fa-f]{4}\.tmp$")

# Seconds from the first change in the folder to the kill.
DELAYS = [0, 0.0003, 0.0006, 0.001, 0.0015, 0.002, 0.003, 0.004, 0.006, 0.008, 0.011, 0.015, 0.02, 0.03,
          0.05, 0.08]

class KillAtTheWrite(threading.Thread):
    """Kills `pid` `delay` seconds after the first change in `folder`."""

    def __init__(self, folder, pid, delay):
        super().__init__(daemon=True)
        self.changes = FolderChanges(folder)
        self.pid, self.delay = pid, delay
        self.killed = threading.Event()
        self.stop = False

    def run(self):
        try:
            while not self.stop:
                if self.changes.wait(0.2):
                    break
            else:
                return
            end = time.perf_counter() + self.delay
            while time.perf_counter() < end:
                pass
            os.kill(self.pid, signal.SIGKILL)
            self.killed.set()
        finally:
            self.changes.close()


class CutShort(TalvoTestCase):
    folder = "Programas/Talvora Cortada"

    def test_a_kill_at_any_moment_of_a_save_leaves_a_whole_file(self):
        app, s = self.app, self.session
        seen = {}
        for delay in DELAYS:
            with self.subTest(delay=delay):
                app.write_settings(OLD)
                # Windows starts this copy, as the stored autostart says.
                s.reg_add(f"HKLM\\{RUN_KEY}", "Talvora1.0", "REG_SZ", app.win_path)
                prog = app.start()
                app.wait_tray_icons(1)
                app.click_panel("options", app.dock(prog))
                win = s.wait_window(OPTIONS_TITLE)
                s.wait_for(lambda: app.check_boxes(win) == (True, True), timeout=5, what="the stored boxes")
                for place in ("show_icon", "autostart"):
                    app.click_options(win, place)
                s.wait_for(lambda: app.check_boxes(win) == (False, False), timeout=5, what="the boxes cleared")

                killer = KillAtTheWrite(app.dir, wine_pid(prog.popen), delay)
                killer.start()
                app.click_options(win, "accept")
                killed = killer.killed.wait(timeout=15)
                killer.stop = True
                killer.join(timeout=5)
                self.assertTrue(killed, "the save was seen and the program killed")
                app.end_all()

                entries = settings_entries(app.settings_file.read_bytes())
                self.assertEqual([(sec, key) for sec, key, _ in entries], [(sec, key) for sec, key, _ in OLD],
                                 f"all three keys, killed {delay * 1000:.1f} ms in")
                for got, old, new in zip(entries, OLD, NEW):
                    self.assertIn(got, (old, new), f"killed {delay * 1000:.1f} ms in")
                state = "old" if entries == OLD else "new" if entries == NEW else "between"
                seen[state] = seen.get(state, 0) + 1
        print(f"files after the kills: {seen}", flush=True)

        # The file of the last kill is read by the next start.
        entries = settings_entries(app.settings_file.read_bytes())
        icon = entries[1][2] == "1"
        prog = app.start()
        if icon:
            app.wait_tray_icons(1)
        app.click_panel("options", app.dock(prog))
        win = s.wait_window(OPTIONS_TITLE)
        want = (icon, entries[2][2] == "1")
        s.wait_for(lambda: app.check_boxes(win) == want, timeout=5, what="the boxes read back")
        self.assertEqual(app.check_boxes(win), want)

        # What the killed saves left beside it goes with a later save, once
        # it is older than any save takes (a minute, here made to have
        # passed); no file of another name is touched.
        (app.dir / "Settings.tmp").write_bytes(b"mis notas")
        left = [p for p in app.dir.iterdir() if SCRATCH.match(p.name)]
        print(f"scratch files left by the kills: {len(left)}", flush=True)
        for p in left:
            os.utime(p, (time.time() - 120, time.time() - 120))
        app.click_options(win, "accept")
        s.wait_gone(OPTIONS_TITLE)
        self.eventually(lambda: sorted(p.name for p in app.dir.iterdir()),
                        ["Settings.kvr", "Settings.tmp", "talvo.exe"], what="the folder after the save")
        self.assertEqual((app.dir / "Settings.tmp").read_bytes(), b"mis notas")


# The calls of a save, as Wine's relay channel prints them; kernel32's file
# functions are kernelbase's.
SAVE_CALLS = ["CreateFileW", "WriteFile", "WritePrivateProfileStringW", "FlushFileBuffers", "MoveFileExW"]
RELAY_CALL = re.compile(r"^[0-9a-f]+:Call (?:KERNEL32|KERNELBASE)\.(\w+)\((.*)\) ret=[0-9a-f]+$")
RELAY_RET = re.compile(r"^[0-9a-f]+:Ret  (?:KERNEL32|KERNELBASE)\.(\w+)\(\) retval=([0-9a-f]+) ret=[0-9a-f]+$")


class FlushedBeforeTheRename(TalvoTestCase):
    """A power cut right after the rename must find the new settings file on
    the disk: the scratch file is flushed after its last write and before
    it replaces Settings.kvr. Wine's files survive no power cut to show it,
    so the platform calls are watched in the order the program makes them."""
    channels = "-all,+relay"

    def test_each_save_flushes_its_scratch_file_before_the_rename(self):
        app, s = self.app, self.session
        s.reg_add(r"HKCU\Software\Wine\Debug", "RelayInclude",
                  data=";".join(f"{dll}.{name}" for dll in ("kernel32", "kernelbase") for name in SAVE_CALLS))
        s.wineserver_wait()
        prog = app.start()  # the first run writes its defaults
        s.wait_for(lambda: settings_entries(app.settings_file.read_bytes()) == DEFAULTS
                   if app.settings_file.is_file() else False, timeout=15, what="the first run's defaults")
        app.end_all()
        renames = self.saves(prog.log())
        self.assertGreaterEqual(len(renames), 1, "saves through a scratch file")
        for scratch, flushed_after_last_write in renames:
            self.assertTrue(flushed_after_last_write, f"{scratch} flushed before it replaced Settings.kvr")

    @staticmethod
    def saves(log):
        """(scratch file, whether a handle opened on it was flushed after its
        last write) for each rename onto Settings.kvr."""
        handles, state, out, pending = {}, {}, [], None
        for line in log.splitlines():
            m = RELAY_CALL.match(line)
            if m:
                name, args = m.groups()
                paths = re.findall(r'L"((?:[^"\\]|\\.)*)"', args)
                words = args.split(",")
                if name == "CreateFileW" and paths:
                    pending = paths[0]
                elif name == "WritePrivateProfileStringW" and paths:
                    state[paths[-1]] = False
                elif name in ("WriteFile", "FlushFileBuffers"):
                    path = handles.get(words[0].strip().lower().lstrip("0") or "0")
                    if path is not None:
                        state[path] = name == "FlushFileBuffers"
                elif name == "MoveFileExW" and len(paths) == 2 and paths[1].endswith("Settings.kvr"):
                    out.append((paths[0], state.get(paths[0], False)))
                continue
            m = RELAY_RET.match(line)
            if m and m.group(1) == "CreateFileW" and pending is not None:
                handles[m.group(2).lower().lstrip("0") or "0"] = pending
                pending = None
        return out


if __name__ == "__main__":
    unittest.main(verbosity=2)
