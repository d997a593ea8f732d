"""talvo.exe saving where the folder beside it holds files of the user's
or has no room left: the scratch files a save goes through are its own
(a file or folder of the user's named as a fixed scratch name would be is
never touched), a start and a "&Cancelar" make nothing in the folder, and
on a full disk a save that cannot be made is said and keeps the old file.

The full disk is a small tmpfs (mounted here, where the tests run as
root) that the prefix's folder links to, filled up to its last page."""

import os
import shutil
import subprocess
import tempfile
import unittest

from faults import fill_up
from talvo import (OPTIONS_TITLE, RUN_KEY, SAVE_MESSAGE, SettingsVisits, TalvoTestCase, msgbox_prompts, stored)

OLD = 1_000_000_000


class SaveFaults(SettingsVisits, TalvoTestCase):
    channels = "-all,+msgbox"
    folder = "Programas/Talvora Guardar"

    def setUp(self):
        for p in self.app.dir.iterdir():
            if p.name != "talvo.exe":
                shutil.rmtree(p) if p.is_dir() and not p.is_symlink() else p.unlink()
        shutil.rmtree(self.local / "Talvora", ignore_errors=True)

    def listing(self):
        return sorted(p.name for p in self.app.dir.iterdir())

    def full_disk(self):
        """The executable's folder moves to a tmpfs with no room left; the
        filler file that takes the room is returned, to be removed."""
        exe_size = self.app.exe.stat().st_size
        mount = tempfile.mkdtemp(prefix="talvora-full-")
        self.addCleanup(os.rmdir, mount)
        size = (exe_size // 4096 + 64) * 4096
        res = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mount], capture_output=True)
        if res.returncode != 0:
            self.skipTest("no tmpfs can be mounted here: " + res.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", mount], capture_output=True)
        self.replace_with_link(self.app.dir, mount)
        return fill_up(mount)

    # -- files of the user's ----------------------------------------------------

    def test_a_start_and_a_cancel_make_nothing_and_a_save_touches_no_file_of_the_users(self):
        app, s = self.app, self.session
        app.write_settings(stored(True, False))
        (app.dir / "Settings.tmp").write_bytes(b"mis notas")
        os.utime(app.settings_file, (OLD, OLD))
        os.utime(app.dir, (OLD, OLD))
        prog = app.start()
        app.wait_tray_icons(1)
        win = self.open_options(prog)
        self.set_boxes(win, False, True)
        app.click_options(win, "cancel")
        s.wait_gone(OPTIONS_TITLE)
        self.assertEqual(os.stat(app.dir).st_mtime, OLD, "nothing made or removed in the folder")
        self.assertEqual(app.settings_file.stat().st_mtime, OLD, "nor the settings file written")
        self.assertEqual(self.listing(), ["Settings.kvr", "Settings.tmp", "talvo.exe"])
        self.accept(prog, False, True)
        self.session.wait_for(lambda: app.settings() == stored(False, True), timeout=10, what="saved beside")
        self.assertEqual((app.dir / "Settings.tmp").read_bytes(), b"mis notas")
        self.assertEqual(self.listing(), ["Settings.kvr", "Settings.tmp", "talvo.exe"])
        self.assertFalse((self.local / "Talvora").exists())
        self.assertEqual(msgbox_prompts(prog), [])

    def test_a_folder_named_like_a_scratch_file_sends_no_save_elsewhere(self):
        app = self.app
        for name in ("Settings.tmp", "Settings.kvr~"):
            (app.dir / name).mkdir()
        prog = app.start()
        app.wait_tray_icons(1)
        self.session.wait_for(lambda: app.settings_file.exists() and app.settings() == stored(True, False),
                              timeout=10, what="the first run's file beside")
        self.accept(prog, False, True)
        self.session.wait_for(lambda: app.settings() == stored(False, True), timeout=10, what="saved beside")
        self.assertFalse((self.local / "Talvora").exists())
        self.assertEqual(self.listing(), ["Settings.kvr", "Settings.kvr~", "Settings.tmp", "talvo.exe"])
        self.assertEqual(msgbox_prompts(prog), [])

    # -- a full disk ----------------------------------------------------------------

    def test_a_full_disk_is_a_failed_save_said_and_the_old_file_kept(self):
        for what, before in (("no file: a first run", None), ("an empty file", b""),
                             ("a stored file", b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\n"
                                               b"MOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\n")):
            with self.subTest(what):
                self.addCleanup(self.app.end_all)
                try:
                    self.full_disk_case(what, before)
                finally:
                    self.doCleanups()

    def full_disk_case(self, what, before):
        """Accept on a full disk, with `before` the settings file's bytes
        (None: no file)."""
        app, s = self.app, self.session
        self.setUp()
        if before is not None:
            app.settings_file.write_bytes(before)
        for root in ("HKLM", "HKCU"):
            s.reg_delete(f"{root}\\{RUN_KEY}", "Talvora1.0")
        filler = self.full_disk()
        prog = app.start()
        app.wait_tray_icons(1)
        self.accept(prog, False, True, said=True)
        self.close_message(prog, SAVE_MESSAGE)
        self.assertEqual(msgbox_prompts(prog), [SAVE_MESSAGE], what)
        # The file still says autostart is off: Windows must not start it.
        self.assertEqual(app.run_values(), ("none", "none"), f"{what}: no Run value for a save that failed")
        if before is None:
            self.assertFalse(app.settings_file.exists(), what)
        else:
            self.assertEqual(app.settings_file.read_bytes(), before, what)
        self.assertEqual(sorted(set(self.listing()) - {"relleno"}),
                         ["Settings.kvr", "talvo.exe"] if before is not None else ["talvo.exe"],
                         f"{what}: no scratch file left")
        # Room again: the next save is made.
        os.unlink(filler)
        self.accept(prog, False, True)
        # (with no file before, the first key written comes first)
        s.wait_for(lambda: app.settings_file.exists() and sorted(app.settings()) == sorted(stored(False, True)),
                   timeout=10, what="saved once there is room")
        self.assertEqual(msgbox_prompts(prog), [SAVE_MESSAGE], what)
        # Saved with autostart on: now the Run value names the program.
        self.assertIn(app.expected_run_data(), " ".join(app.run_values()), what)

if __name__ == "__main__":
    unittest.main(verbosity=2)
