"""talvo.exe started over a Settings.kvr that is damaged, odd or out of
reach, with the platform's own initialization-file functions.

In every case the program must start (its panel docks, within a few
seconds, when the pointer goes to the corner), show the preferences the file stands for
(or the first-run defaults), end at a click on the quit square, and leave
the file as it found it wherever it had no business writing. One session,
one case after the other; each case has its own folder.

Running as root, Linux mode bits stop neither Wine nor the program from
writing, so a case that needs an unwritable file or folder also sets the
immutable flag there; where neither works the case is skipped, not passed.
"""

import hashlib
import os
import random
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import WineSession
from talvo import OPTIONS_TITLE, PANEL_TITLE, RUN_KEY, Talvo, settings_entries, tpp

DEFAULTS = [
    ("GENERAL", "EXISTEESTEARCHIVO", "1"),
    ("PREFERENCIAS", "MOSTRARENBARRA", "1"),
    ("PREFERENCIAS", "EJECUTARALINI", "0"),
]

# Start-up must be over well before this; only a hang takes longer.
START_LIMIT = 15


def ini(*lines):
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def garbage(size, seed):
    """Binary noise with NUL bytes; it never starts with a byte-order mark,
    which would make the platform read the file as UTF-16."""
    rnd = random.Random(seed)
    data = bytearray(rnd.randrange(256) for _ in range(size))
    data[0] = 0
    data[size // 2] = 0
    return bytes(data)


# 10 MB of entries of another section between the program's two sections.
FILLER = b"".join(b"clave%07d=valor de relleno numero %07d\r\n" % (i, i)
                  for i in range(230000))

# What the folder holds before the start:
#   bytes  a Settings.kvr with these bytes;  "dir" a folder of that name;
#   None   nothing.
# unwritable: "file" / "folder" made read-only with chmod, "attrib" with the
#   DOS attribute; None leaves everything writable.
# after: "same"      the file is byte for byte what it was (the program
#                    had nothing to write, or could not), and nothing
#                    else appeared in the folder;
#        "defaults"  a first run wrote exactly the three defaults;
#        "added"     a first run added the defaults and every entry that was
#                    there before is still there, in order;
#        "restart"   a first run rewrote noise into an initialization file
#                    that holds the defaults; a second start reads it and
#                    leaves it byte for byte as it is.
CASES = [
    dict(name="binary_garbage", content=garbage(4096, 5),
         icon=True, boxes=(True, False), after="restart"),
    dict(name="garbage_around_readable_keys",
         content=ini("[GENERAL]", "EXISTEESTEARCHIVO=1") + garbage(2048, 6) +
         b"\r\n" + ini("[PREFERENCIAS]", "MOSTRARENBARRA=0", "EJECUTARALINI=1") +
         garbage(2048, 7),
         icon=False, boxes=(False, True), after="same"),
    dict(name="empty", content=b"",
         icon=True, boxes=(True, False), after="defaults"),
    # Read cut to 254 characters: none equals a literal, so no first run,
    # the icon is on (not "0") and autostart off (not "1").
    dict(name="values_of_300_characters",
         content=ini("[GENERAL]", "EXISTEESTEARCHIVO=-1" + "1" * 298,
                     "[PREFERENCIAS]", "MOSTRARENBARRA=" + "0" * 300,
                     "EJECUTARALINI=" + "1" * 300),
         icon=True, boxes=(True, False), after="same"),
    dict(name="ten_megabytes_set_up",
         content=ini("[GENERAL]", "EXISTEESTEARCHIVO=1", "[RELLENO]") + FILLER +
         ini("[PREFERENCIAS]", "MOSTRARENBARRA=0", "EJECUTARALINI=1"),
         icon=False, boxes=(False, True), after="same"),
    dict(name="ten_megabytes_first_run", content=ini("[RELLENO]") + FILLER,
         icon=True, boxes=(True, False), after="added"),
    dict(name="read_only_file_on_a_first_run",
         content=ini("[GENERAL]", "EXISTEESTEARCHIVO=-1",
                     "[PREFERENCIAS]", "MOSTRARENBARRA=0", "EJECUTARALINI=1"),
         unwritable="file", icon=True, boxes=(True, False), after="same"),
    dict(name="dos_read_only_empty_file", content=b"", unwritable="attrib",
         icon=True, boxes=(True, False), after="same"),
    dict(name="folder_named_settings_kvr", content="dir",
         icon=True, boxes=(True, False), after="same"),
    dict(name="unwritable_folder_first_run", content=None, unwritable="folder",
         icon=True, boxes=(True, False), after="same"),
    dict(name="unwritable_folder_set_up_file",
         content=ini("[GENERAL]", "EXISTEESTEARCHIVO=1",
                     "[PREFERENCIAS]", "MOSTRARENBARRA=0", "EJECUTARALINI=1"),
         unwritable="folder", icon=False, boxes=(False, True), after="same"),
]


def _writable(path):
    try:
        if os.path.isdir(path):
            fd, probe = tempfile.mkstemp(dir=path)
            os.close(fd)
            os.unlink(probe)
        else:
            with open(path, "ab"):
                pass
        return True
    except OSError:
        return False


def _folder_state(folder):
    """Each name in the folder with what it is: the executable, a folder
    with its listing, or a file's size and digest (a 10 MB difference is
    no use in a failure message)."""
    state = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name == "talvo.exe":
            state[name] = "exe"
        elif os.path.isdir(path):
            state[name] = ("folder", sorted(os.listdir(path)))
        else:
            with open(path, "rb") as f:
                data = f.read()
            state[name] = (len(data), hashlib.sha256(data).hexdigest()[:16])
    return state


class BadSettings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("TALVO_EXE"):
            raise unittest.SkipTest("TALVO_EXE is not set")
        cls.session = WineSession(dpi=96)
        cls.session.__enter__()
        res = cls.session.run_wine(["cmd", "/c", "echo %LOCALAPPDATA%"])
        cls.local = cls.session.linux_path(res.stdout.strip())

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    def setUp(self):
        self.app = None

    def tearDown(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is not None and not getattr(outcome, "success", True):
            self.session._report_failure()
        if self.app is not None:
            self.app.end_all()

    # -- preparing a folder ----------------------------------------------------

    def _install(self, case):
        # Where the folder cannot be written the preferences go to the
        # user's own folder; each case starts without one.
        shutil.rmtree(self.local / "Talvora", ignore_errors=True)
        folder = "Casos/" + case["name"]
        if case.get("unwritable"):
            # Outside the prefix, so a flag left behind by a killed run pins
            # down a small folder and not the whole prefix.
            outside = tempfile.mkdtemp(prefix="talvora-readonly-")
            self.addCleanup(shutil.rmtree, outside, ignore_errors=True)
            link = self.session.drive_c / folder
            link.parent.mkdir(parents=True, exist_ok=True)
            os.symlink(outside, link)
        app = Talvo(self.session, folder=folder)
        # Windows starts this copy: the autostart box shows what the file says.
        # Through a linked folder Wine may name the executable by either path.
        self.session.reg_add(f"HKLM\\{RUN_KEY}", "Talvora1.0", "REG_SZ", app.win_path)
        self.session.reg_add(f"HKCU\\{RUN_KEY}", "Talvora1.0", "REG_SZ",
                             "C:\\" + "\\".join(app.exe.relative_to(self.session.drive_c).parts))
        content = case["content"]
        if content == "dir":
            app.settings_file.mkdir()
        elif content is not None:
            app.settings_file.write_bytes(content)
        how = case.get("unwritable")
        if how:
            target = app.dir if how == "folder" else app.settings_file
            self._make_unwritable(target, how)
        return app

    def _make_unwritable(self, path, how):
        windows_path = self.session.windows_path(path)
        path = type(path)(os.path.realpath(path))  # chattr wants no link
        if how == "attrib":
            res = self.session.run_wine(
                ["cmd", "/c", "attrib", "+r", windows_path])
            self.assertEqual(res.returncode, 0, res.stdout + res.stderr)
        else:
            mode = os.stat(path).st_mode & 0o777
            os.chmod(path, 0o555 if path.is_dir() else 0o444)
            self.addCleanup(os.chmod, path, mode)
        if _writable(path) and os.geteuid() == 0:
            subprocess.run(["chattr", "+i", str(path)], capture_output=True)
            self.addCleanup(subprocess.run, ["chattr", "-i", str(path)],
                            capture_output=True)
        if _writable(path):
            self.skipTest(f"{path} cannot be made unwritable here")

    # -- one run -----------------------------------------------------------------

    def _dock(self, prog, timeout):
        """Pointer into the bottom-right corner; the panel's geometry once
        it stands docked, 300 twips in."""
        s = self.session
        sw, sh = s.screen_size()
        s.mouse_move(sw - 1, sh - 1)
        docked_x = sw - round(300 / tpp(s.dpi))

        def docked():
            if not prog.alive():
                raise AssertionError(f"talvo.exe ended (exit {prog.returncode})")
            for win in s.find_windows(PANEL_TITLE, visible=True):
                geo = s.geometry(win)
                if geo[0] == docked_x:
                    return geo
            return None

        return s.wait_for(docked, timeout=timeout, what="the panel docked")

    def _run_once(self, app, case):
        """Start, dock, look at the icon and the boxes, quit."""
        s = self.session
        sw, sh = s.screen_size()
        s.mouse_move(sw // 2, sh // 2)
        started = time.monotonic()
        prog = s.start(app.exe, cwd=str(s.drive_c))
        geo = self._dock(prog, START_LIMIT)
        self.assertLess(time.monotonic() - started, START_LIMIT, "seconds to the docked panel")
        if case["icon"]:
            app.wait_tray_icons(1)

        app.click_panel("options", geo)
        win = s.wait_window(OPTIONS_TITLE)
        try:
            s.wait_for(lambda: app.check_boxes(win) == case["boxes"], timeout=5,
                       what="the boxes drawn")
        except AssertionError:
            pass  # the assertion below shows what they are
        self.assertEqual(app.check_boxes(win), case["boxes"], "boxes (icon, autostart)")

        # By now the start-up add, if any, is long over.
        geo = self._dock(prog, 15)
        self.assertEqual(app.tray_icons(), 1 if case["icon"] else 0, "tray icons")
        self.assertTrue(prog.alive())
        self.assertNotIn("Unhandled", prog.log(), "a crash")

        app.click_panel("quit", geo)
        self.assertEqual(prog.wait(timeout=10), 0, "exit code")

    def _check(self, case):
        self.app = app = self._install(case)
        before = _folder_state(app.dir)
        old = []
        if app.settings_file.is_file():
            old = settings_entries(app.settings_file.read_bytes())
        self._run_once(app, case)
        after = _folder_state(app.dir)

        kind = case["after"]
        if kind == "same":
            self.assertEqual(after, before)
            return
        self.assertEqual(set(after), {"talvo.exe", "Settings.kvr"})
        entries = settings_entries(app.settings_file.read_bytes())
        if kind == "defaults":
            self.assertEqual(entries, DEFAULTS)
        elif kind == "added":
            self.assertEqual(entries[:len(old)], old, "earlier entries kept, in order")
            self.assertEqual(entries[len(old):], DEFAULTS)
        elif kind == "restart":
            for entry in DEFAULTS:
                self.assertIn(entry, entries)
            app.end_all()
            self._run_once(app, dict(case, icon=True, boxes=(True, False)))
            self.assertEqual(_folder_state(app.dir), after, "rewritten by a set-up start")


def _make_test(case):
    def test(self):
        self._check(case)
    test.__name__ = "test_" + case["name"]
    return test


for _case in CASES:
    setattr(BadSettings, "test_" + _case["name"], _make_test(_case))


if __name__ == "__main__":
    unittest.main(verbosity=2)
