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

from talvo import (OPTIONS_TITLE, READ_MESSAGE, RUN_KEY, SAVE_MESSAGE, SettingsVisits, Talvo, TalvoTestCase, msgbox_prompts,
                   settings_entries, stored)

class LockedDown(SettingsVisits, TalvoTestCase):
    channels = "-all,+msgbox"
    folder = "Programas/Talvora"

    def setUp(self):
        app = self.app
        app.settings_file.unlink(missing_ok=True)
        shutil.rmtree(self.local / "Talvora", ignore_errors=True)
        for root in ("HKLM", "HKCU"):
            self.session.reg_delete(f"{root}\\{RUN_KEY}", "Talvora1.0")
        # Windows starts this copy: the autostart box shows what the file says.
        self.session.reg_add(f"HKLM\\{RUN_KEY}", "Talvora1.0", "REG_SZ", self.app.win_path)

    # -- an unwritable folder ----------------------------------------------------

    def test_an_unwritable_folder_keeps_the_preferences_in_the_users_folder(self):
        app = self.app
        app.write_settings(stored(True, False))
        self.lock(app.dir)
        own = self.local / "Talvora" / "Settings.kvr"

        prog = app.start()
        # A start makes nothing to find out whether a folder can be written;
        # the immutable flag does not show in a folder's rights under Wine
        # (on Windows the rights of a folder such as Program Files do, and
        # the copy is made at the start): here the first save finds out.
        self.assertEqual(self.boxes_shown(prog), (True, False))
        app.click_options(self.session.wait_window(OPTIONS_TITLE), "cancel")
        self.session.wait_gone(OPTIONS_TITLE)
        self.assertFalse(own.exists())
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
        self.session.reg_delete(f"HKLM\\{RUN_KEY}", "Talvora1.0")
        self.lock(app.dir)
        self.lock(self.local)
        prog = app.start()
        app.wait_tray_icons(1)  # a first run: the defaults
        self.accept(prog, False, True, said=True)
        self.session.wait_for(lambda: SAVE_MESSAGE in msgbox_prompts(prog), timeout=10, what="the message")
        self.assertEqual(msgbox_prompts(prog), [SAVE_MESSAGE])
        # The icon is applied all the same; the Run value only once the file says so.
        self.eventually(app.tray_icons, 0)
        hklm, _ = app.run_values()
        self.assertEqual(hklm, "none")
        self.assertEqual(sorted(os.listdir(app.dir)), ["talvo.exe"])

    # -- both places hold a file -------------------------------------------------

    def test_saved_in_the_users_folder_the_preferences_stay_once_the_folder_can_be_written(self):
        app = self.app
        app.write_settings(stored(True, False))
        outside = self.lock(app.dir)
        prog = app.start()
        self.accept(prog, False, True)
        own = self.local / "Talvora" / "Settings.kvr"
        self.session.wait_for(lambda: own.is_file() and settings_entries(own.read_bytes()) == stored(False, True),
                              timeout=10, what="saved in the user's folder")
        self.quit(prog)
        self.unlock(outside)
        self.quit(self.restart_agrees(False, True))

    def test_saved_beside_the_preferences_stay_once_the_folder_cannot_be_written_again(self):
        app = self.app
        own = self.local / "Talvora" / "Settings.kvr"
        own.parent.mkdir(parents=True, exist_ok=True)
        app.write_settings(stored(True, True))
        own.write_bytes(app.settings_file.read_bytes())
        os.utime(own, (1_000_000_000, 1_000_000_000))  # from an earlier time the folder was locked
        prog = app.start()
        self.accept(prog, False, True)
        self.session.wait_for(lambda: app.settings() == stored(False, True), timeout=10, what="saved beside")
        self.quit(prog)
        self.lock(app.dir)
        prog = self.restart_agrees(False, True)
        # The next save goes to the user's folder, with what was read.
        self.accept(prog, True, True)
        self.session.wait_for(lambda: settings_entries(own.read_bytes()) == stored(True, True), timeout=10,
                              what="saved in the user's folder")
        self.assertEqual(app.settings(), stored(False, True))
        self.quit(prog)
        self.quit(self.restart_agrees(True, True))

    def test_a_users_file_held_at_the_start_is_still_the_one_in_use(self):
        app, s = self.app, self.session
        app.write_settings(stored(True, False))
        os.utime(app.settings_file, (1_000_000_000, 1_000_000_000))
        own = self.local / "Talvora" / "Settings.kvr"
        own.parent.mkdir(parents=True, exist_ok=True)
        own.write_bytes(b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\nEJECUTARALINI=1\r\n")
        holder = app.hold(own, 120000)
        prog = app.start()
        app.wait_tray_icons(1)  # not read: the defaults, not the older file's
        self.end_holder(holder)
        self.assertEqual(self.boxes_shown(prog), (False, True))
        self.assertEqual(msgbox_prompts(prog), [])

    # -- a file held by another program ----------------------------------------

    def test_a_start_while_the_file_is_held_reads_it_before_showing_or_saving_it(self):
        app, s = self.app, self.session
        app.write_settings(stored(False, True))
        before = app.settings_file.read_bytes()
        holder = app.hold(app.settings_file, 120000)
        prog = app.start()
        app.wait_tray_icons(1)  # the design's defaults: icon on
        # Shown while still held: the defaults, and the user is told; an
        # unchanged accept saves nothing and says so again.
        win = self.open_options(prog)
        self.close_message(prog, READ_MESSAGE)
        self.assertEqual(app.check_boxes(win), (True, False))
        app.click_options(win, "accept")
        s.wait_for(lambda: msgbox_prompts(prog).count(READ_MESSAGE) == 2, timeout=10, what="said again")
        self.close_message(prog, READ_MESSAGE)
        app.click_options(win, "cancel")
        s.wait_gone(OPTIONS_TITLE)
        self.assertEqual(app.settings_file.read_bytes(), before, "the stored preferences stay")
        # Once free: what the file says, and an unchanged accept keeps it.
        self.end_holder(holder)
        self.assertEqual(self.boxes_shown(prog), (False, True))
        app.click_options(s.wait_window(OPTIONS_TITLE), "accept")
        s.wait_gone(OPTIONS_TITLE)
        self.eventually(app.tray_icons, 0)
        self.assertEqual(app.settings(), stored(False, True))
        self.assertEqual(msgbox_prompts(prog), [READ_MESSAGE, READ_MESSAGE])
        self.quit(prog)
        self.quit(self.restart_agrees(False, True))

    def test_cancel_while_the_file_is_held(self):
        app = self.app
        app.write_settings(stored(True, True))
        prog = app.start()
        app.wait_tray_icons(1)
        for hold_ms, boxes, what in ((5000, (True, True), "held all along: the values last read"),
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
        # Held all along: said once; the icon applied, and the Run value
        # stays, since the file still says on.
        win = self.open_options(prog)
        self.set_boxes(win, False, False)
        holder = app.hold(app.settings_file, 5000)
        app.click_options(win, "accept")
        self.session.wait_for(lambda: SAVE_MESSAGE in msgbox_prompts(prog), timeout=10, what="the message")
        self.eventually(app.tray_icons, 0)
        self.assertEqual(app.run_values()[0], "1 nul " + app.expected_run_data())
        holder.wait(timeout=15)
        self.assertEqual(msgbox_prompts(prog), [SAVE_MESSAGE])
        self.assertEqual(app.settings(), stored(True, True), "the stored file is whole and as it was")


if __name__ == "__main__":
    unittest.main(verbosity=2)
