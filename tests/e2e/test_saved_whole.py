"""What the user accepted is saved, whole, on talvo.exe under Wine: with
another program holding the settings file (sharing it in each way, or not
at all) at a start, an "&Aceptar" and a "&Cancelar"; an accept after a
start that could not read the file, once the holder has let go; a file
beside the executable dated ahead of the clock; and a copy in the user's
own profile, whose autostart is that user's. A kill at each change of an
accept: test_accept_killed.py."""

import os
import shutil
import time
import unittest

from talvo import (OPTIONS_TITLE, READ_MESSAGE, RUN_KEY, SAVE_MESSAGE, SettingsVisits, Talvo, TalvoTestCase,
                   msgbox_prompts, settings_entries, stored)

FIRST_RUN = b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\n"


def design_bytes(icon, run):
    return (b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=" + (b"1" if icon else b"0") +
            b"\r\nEJECUTARALINI=" + (b"1" if run else b"0") + b"\r\n")


class SavedWholeCase(SettingsVisits, TalvoTestCase):
    """The folder and the registry as a first start finds them."""

    channels = "-all,+msgbox"
    folder = "Programas/Talvora Entera"

    def setUp(self):
        for p in self.app.dir.iterdir():
            if p.name != "talvo.exe":
                shutil.rmtree(p) if p.is_dir() and not p.is_symlink() else p.unlink()
        shutil.rmtree(self.local / "Talvora", ignore_errors=True)
        for root in ("HKLM", "HKCU"):
            self.session.reg_delete(f"{root}\\{RUN_KEY}", "Talvora1.0")
        # Windows starts this copy: the autostart box shows what the file says.
        self.session.reg_add(f"HKLM\\{RUN_KEY}", "Talvora1.0", "REG_SZ", self.app.win_path)

    def scratch_left(self):
        return [p.name for p in self.app.dir.iterdir() if p.name.startswith("~kvr")]


class SavedWhole(SavedWholeCase):
    # -- another program holds the file ------------------------------------------

    def test_a_file_held_open_is_read_and_saved_as_its_sharing_allows(self):
        # share: None for no holder; the flags the holder shares with.
        for what, share, shown, saved in (
                ("no holder", None, (False, True), True),
                ("sharing nothing", 0, None, False),
                ("sharing reading", 1, (False, True), False),
                ("sharing reading and writing", 3, (False, True), True),
                ("sharing reading, writing and deleting", 7, (False, True), True)):
            with self.subTest(what):
                self.addCleanup(self.app.end_all)
                try:
                    self.holder_case(what, share, shown, saved)
                finally:
                    self.doCleanups()

    def holder_case(self, what, share, shown, saved):
        app, s = self.app, self.session
        self.setUp()
        app.settings_file.write_bytes(design_bytes(False, True))
        holder = app.hold(app.settings_file, 120000, share=share) if share is not None else None
        prog = app.start()
        if shown is None:
            app.wait_tray_icons(1)  # never read: the defaults, icon on
        win = self.open_options(prog)
        if shown is None:  # never read: said, and the defaults shown
            self.close_message(prog, READ_MESSAGE)
            self.assertEqual(app.check_boxes(win), (True, False), what)
        else:
            s.wait_for(lambda: app.check_boxes(win) == shown, timeout=5, what=f"{what}: the stored boxes")
        self.set_boxes(win, True, False)
        app.click_options(win, "accept")
        if shown is None:
            s.wait_for(lambda: msgbox_prompts(prog).count(READ_MESSAGE) == 2, timeout=10, what="said again")
            self.close_message(prog, READ_MESSAGE)
            app.click_options(win, "cancel")
        elif not saved:
            self.close_message(prog, SAVE_MESSAGE)
        s.wait_gone(OPTIONS_TITLE)
        expected = [READ_MESSAGE, READ_MESSAGE] if shown is None else [] if saved else [SAVE_MESSAGE]
        self.assertEqual(msgbox_prompts(prog), expected, what)
        after = (True, False) if saved else (False, True)
        if shown is not None:
            # Edited and thrown away, while still held: what the file holds.
            win = self.open_options(prog)
            self.set_boxes(win, False, False)
            app.click_options(win, "cancel")
            s.wait_gone(OPTIONS_TITLE)
            self.assertEqual(self.boxes_shown(prog), after, f"{what}: cancelled")
            app.click_options(s.wait_window(OPTIONS_TITLE), "cancel")
            s.wait_gone(OPTIONS_TITLE)
        if holder:
            self.end_holder(holder)
        self.assertEqual(app.settings_file.read_bytes(), design_bytes(*after), f"{what}: the design's bytes")
        self.assertEqual(self.scratch_left(), [], what)
        self.assertEqual(self.boxes_shown(prog), after, what)

    def test_an_accept_once_the_file_is_let_go_saves_what_the_user_changed(self):
        app, s = self.app, self.session
        app.settings_file.write_bytes(design_bytes(True, True))
        holder = app.hold(app.settings_file, 120000)
        prog = app.start()
        app.wait_tray_icons(1)
        win = self.open_options(prog)
        self.close_message(prog, READ_MESSAGE)
        self.end_holder(holder)
        # The user clears the icon box and accepts: that choice is saved, the
        # autostart box left alone takes what the file says.
        self.set_boxes(win, False, False)
        app.click_options(win, "accept")
        s.wait_gone(OPTIONS_TITLE)
        s.wait_for(lambda: app.settings_file.read_bytes() == design_bytes(False, True), timeout=10,
                   what="the user's icon box and the stored autostart saved")
        self.eventually(app.tray_icons, 0)
        self.assertEqual(msgbox_prompts(prog), [READ_MESSAGE])
        self.quit(prog)
        self.quit(self.restart_agrees(False, True))

    # -- clocks ----------------------------------------------------------------------

    def test_a_first_run_writes_the_designs_bytes(self):
        app = self.app
        prog = app.start()
        app.wait_tray_icons(1)
        self.session.wait_for(lambda: app.settings_file.exists() and app.settings_file.read_bytes() == FIRST_RUN,
                              timeout=10, what="the first run's file")
        self.assertEqual(len(app.settings_file.read_bytes()), 83)
        self.quit(prog)

    def test_the_users_save_wins_over_a_file_beside_dated_ahead(self):
        app = self.app
        app.settings_file.write_bytes(design_bytes(True, False))
        ahead = time.time() + 3 * 3600  # a server's clock three hours fast
        os.utime(app.settings_file, (ahead, ahead))
        self.lock(app.dir)
        own = self.local / "Talvora" / "Settings.kvr"
        prog = app.start()
        self.accept(prog, False, True)
        self.session.wait_for(lambda: own.is_file() and settings_entries(own.read_bytes()) == stored(False, True),
                              timeout=10, what="saved in the user's folder")
        self.assertEqual(msgbox_prompts(prog), [])
        self.assertEqual(app.settings_file.read_bytes(), design_bytes(True, False), "the file beside as it was")
        self.quit(prog)
        self.quit(self.restart_agrees(False, True))

    # -- a copy in the user's profile ---------------------------------------------------

    def test_autostart_of_a_copy_in_the_users_profile_is_the_users(self):
        s = self.session
        folder = (self.local / "Programs" / "Talvora").relative_to(s.drive_c)
        app = Talvo(s, folder=str(folder))
        saved, self.app = self.app, app
        try:
            prog = app.start()
            app.wait_tray_icons(1)
            self.accept(prog, True, True)
            s.wait_for(lambda: app.run_values()[1] != "none", timeout=10, what="the Run value")
            hklm, hkcu = app.run_values()
            self.assertEqual(hklm, "none", "not for every account")
            self.assertEqual(hkcu, "1 nul " + app.expected_run_data())
            self.assertEqual(msgbox_prompts(prog), [])
            self.accept(prog, True, False)
            s.wait_for(lambda: app.run_values() == ("none", "none"), timeout=10, what="the Run value gone")
        finally:
            app.end_all()
            self.app = saved
            shutil.rmtree(app.dir, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
