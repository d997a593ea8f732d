"""talvo.exe where its preferences are hard to keep: a folder the user
cannot write (the settings then live in the user's own folder), no place
that can be written at all (accepting says so), and a settings file that
another program holds open without sharing for a while during a start,
a "&Cancelar" and an "&Aceptar".

Wine runs as root here, so an unwritable folder is made with the
immutable flag (chattr +i), on folders outside the prefix that the prefix
links to, and undone in clean-up.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from talvo import OPTIONS_TITLE, RUN_KEY, Talvo, TalvoTestCase, msgbox_prompts, settings_entries

SAVE_MESSAGE = "No puedo guardar la configuracion!!!"


def stored(icon, run):
    return [("GENERAL", "EXISTEESTEARCHIVO", "1"),
            ("PREFERENCIAS", "MOSTRARENBARRA", "1" if icon else "0"),
            ("PREFERENCIAS", "EJECUTARALINI", "1" if run else "0")]


def chattr_works():
    probe = tempfile.mkdtemp(prefix="talvora-chattr-")
    try:
        res = subprocess.run(["chattr", "+i", probe], capture_output=True)
        if res.returncode != 0:
            return False
        try:
            open(os.path.join(probe, "x"), "w").close()
            return False
        except OSError:
            return True
        finally:
            subprocess.run(["chattr", "-i", probe], capture_output=True)
    finally:
        shutil.rmtree(probe, ignore_errors=True)


class LockedDown(TalvoTestCase):
    channels = "-all,+msgbox"
    folder = "Programas/Talvora"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        res = cls.session.run_wine(["cmd", "/c", "echo %LOCALAPPDATA%"])
        cls.local = cls.session.linux_path(res.stdout.strip())

    def setUp(self):
        app = self.app
        app.settings_file.unlink(missing_ok=True)
        shutil.rmtree(self.local / "Talvora", ignore_errors=True)
        for root in ("HKLM", "HKCU"):
            self.session.reg_delete(f"{root}\\{RUN_KEY}", "Talvora1.0")

    # -- helpers -----------------------------------------------------------------

    def lock(self, path):
        """Make `path` (a folder of the prefix) unwritable: it becomes a link
        to a folder outside with the same contents, flagged immutable."""
        if not chattr_works():
            self.skipTest("chattr +i does not stop writes here")
        outside = tempfile.mkdtemp(prefix="talvora-locked-")
        self.addCleanup(shutil.rmtree, outside, ignore_errors=True)
        shutil.copytree(path, outside, dirs_exist_ok=True)
        shutil.rmtree(path)
        os.symlink(outside, path)

        def unlock():
            subprocess.run(["chattr", "-i", outside], capture_output=True)
            os.unlink(path)
            shutil.copytree(outside, path)
        subprocess.run(["chattr", "+i", outside], check=True)
        self.addCleanup(unlock)

    def open_options(self, prog):
        self.app.click_panel("options", self.app.dock(prog))
        return self.session.wait_window(OPTIONS_TITLE)

    def set_boxes(self, win, icon, run):
        app = self.app
        for place, want, now in zip(("show_icon", "autostart"), (icon, run), app.check_boxes(win)):
            if want != now:
                app.click_options(win, place)
        self.session.wait_for(lambda: app.check_boxes(win) == (icon, run), timeout=5, what="the boxes set")

    def accept(self, prog, icon, run, said=False):
        """Accept these boxes; unless a message is awaited (the window then
        hides only once it is closed), wait for the window to go."""
        win = self.open_options(prog)
        self.set_boxes(win, icon, run)
        self.app.click_options(win, "accept")
        if not said:
            self.session.wait_gone(OPTIONS_TITLE)

    def boxes_shown(self, prog):
        win = self.open_options(prog)
        app = self.app
        try:
            self.session.wait_for(lambda: app.check_boxes(win) != (False, False), timeout=2)
        except AssertionError:
            pass
        return app.check_boxes(win)

    def restart_agrees(self, icon, run, registered=None):
        """After a quit: the next start shows what was accepted, and the Run
        value agrees (or is as `registered` says)."""
        app = self.app
        prog = app.start()
        if icon:
            app.wait_tray_icons(1)
        self.assertEqual(self.boxes_shown(prog), (icon, run))
        self.assertEqual(app.tray_icons(), 1 if icon else 0)
        hklm, _ = app.run_values()
        registered = run if registered is None else registered
        self.assertEqual(hklm, "1 nul " + app.expected_run_data() if registered else "none")
        return prog

    def quit(self, prog):
        self.app.click_panel("quit", self.app.dock(prog))
        self.assertEqual(prog.wait(timeout=15), 0)

    # -- an unwritable folder ----------------------------------------------------

    def test_an_unwritable_folder_keeps_the_preferences_in_the_users_folder(self):
        app = self.app
        app.write_settings(stored(True, False))
        self.lock(app.dir)
        own = self.local / "Talvora" / "Settings.kvr"

        prog = app.start()
        self.session.wait_for(own.is_file, timeout=10, what="the copy in the user's folder")
        self.assertEqual(settings_entries(own.read_bytes()), stored(True, False))
        self.accept(prog, False, True)
        self.session.wait_for(lambda: settings_entries(own.read_bytes()) == stored(False, True), timeout=10,
                              what="the accepted preferences stored")
        self.assertEqual(msgbox_prompts(prog), [])
        self.assertEqual(sorted(os.listdir(app.dir)), ["Settings.kvr", "talvo.exe"])
        self.assertEqual(app.settings(), stored(True, False), "the file beside is left as it was")
        self.quit(prog)

        self.quit(self.restart_agrees(False, True))

    def test_a_path_past_the_limit_is_a_folder_that_cannot_be_written(self):
        # C:\ and the folders, 257 characters with "\talvo.exe": the
        # settings file beside it would pass the platform's path limit.
        parts, length = [], len("C:\\") + len("\\talvo.exe")
        while length < 257:
            part = "Carpeta larga %02d" % len(parts)
            part = part[:max(1, min(len(part), 257 - length - 1))]
            parts.append(part)
            length += len(part) + (1 if len(parts) > 1 else 0)
        app = Talvo(self.session, folder="/".join(parts))
        self.assertGreaterEqual(len(app.win_path), 257)
        own = self.local / "Talvora" / "Settings.kvr"
        try:
            prog = app.start()
            app.wait_tray_icons(1)
            self.session.wait_for(own.is_file, timeout=10, what="the file in the user's folder")
            self.app, saved = app, self.app
            try:
                self.accept(prog, False, True)
                self.session.wait_for(lambda: settings_entries(own.read_bytes()) == stored(False, True),
                                      timeout=10, what="the accepted preferences stored")
                self.assertEqual(msgbox_prompts(prog), [])
                self.assertEqual(sorted(os.listdir(app.dir)), ["talvo.exe"])
                self.quit(prog)
                self.quit(self.restart_agrees(False, True))
            finally:
                self.app = saved
        finally:
            app.end_all()

    def test_a_writable_folder_makes_nothing_in_the_users_folder(self):
        app = self.app
        prog = app.start()
        self.accept(prog, False, True)
        self.session.wait_for(lambda: app.settings_file.is_file() and app.settings() == stored(False, True),
                              timeout=10, what="the preferences beside the executable")
        self.quit(prog)
        self.quit(self.restart_agrees(False, True))
        self.assertFalse((self.local / "Talvora").exists())

    def test_no_place_to_write_is_said_on_accept_and_not_at_the_first_start(self):
        app = self.app
        self.lock(app.dir)
        self.lock(self.local)
        prog = app.start()
        app.wait_tray_icons(1)  # a first run: the defaults
        self.accept(prog, False, True, said=True)
        self.session.wait_for(lambda: SAVE_MESSAGE in msgbox_prompts(prog), timeout=10, what="the message")
        self.assertEqual(msgbox_prompts(prog), [SAVE_MESSAGE])
        # The icon and the Run value are applied all the same.
        self.eventually(app.tray_icons, 0)
        hklm, _ = app.run_values()
        self.assertEqual(hklm, "1 nul " + app.expected_run_data())
        self.assertEqual(sorted(os.listdir(app.dir)), ["talvo.exe"])

    # -- a file held by another program ----------------------------------------

    def test_a_start_while_the_file_is_held_keeps_the_defaults_and_writes_nothing(self):
        app = self.app
        app.write_settings(stored(False, True))
        before = app.settings_file.read_bytes()
        holder = app.hold(app.settings_file, 5000)
        prog = app.start()
        app.wait_tray_icons(1)  # the design's defaults: icon on
        self.assertEqual(self.boxes_shown(prog), (True, False))
        holder.wait(timeout=15)
        self.assertEqual(app.settings_file.read_bytes(), before, "the stored preferences stay")
        self.quit(prog)
        # What the file says, once it can be read; no Run value was ever set.
        self.quit(self.restart_agrees(False, True, registered=False))

    def test_cancel_while_the_file_is_held(self):
        app = self.app
        app.write_settings(stored(True, True))
        prog = app.start()
        app.wait_tray_icons(1)
        for hold_ms, boxes, what in ((5000, (False, False), "held all along: the boxes keep what they hold"),
                                     (600, (True, True), "held for a moment: the stored values")):
            win = self.open_options(prog)
            self.set_boxes(win, False, False)
            holder = app.hold(app.settings_file, hold_ms)
            app.click_options(win, "cancel")
            self.session.wait_gone(OPTIONS_TITLE)
            holder.wait(timeout=15)
            self.assertEqual(self.boxes_shown(prog), boxes, what)
            app.click_options(self.session.wait_window(OPTIONS_TITLE), "cancel")
            self.session.wait_gone(OPTIONS_TITLE)
        self.assertEqual(app.settings(), stored(True, True))

    def test_accept_while_the_file_is_held(self):
        app = self.app
        app.write_settings(stored(True, False))
        prog = app.start()
        app.wait_tray_icons(1)
        # Held for a moment: saved after the wait, nothing said.
        win = self.open_options(prog)
        self.set_boxes(win, True, True)
        holder = app.hold(app.settings_file, 500)
        app.click_options(win, "accept")
        holder.wait(timeout=15)
        self.session.wait_for(lambda: app.settings() == stored(True, True), timeout=10, what="saved after the wait")
        self.assertEqual(msgbox_prompts(prog), [])
        # Held all along: said once; the icon and the Run value applied.
        win = self.open_options(prog)
        self.set_boxes(win, False, False)
        holder = app.hold(app.settings_file, 5000)
        app.click_options(win, "accept")
        self.session.wait_for(lambda: SAVE_MESSAGE in msgbox_prompts(prog), timeout=10, what="the message")
        self.eventually(app.tray_icons, 0)
        self.assertEqual(app.run_values()[0], "none")
        holder.wait(timeout=15)
        self.assertEqual(msgbox_prompts(prog), [SAVE_MESSAGE])
        self.assertEqual(app.settings(), stored(True, True), "the stored file is whole and as it was")


if __name__ == "__main__":
    unittest.main(verbosity=2)
