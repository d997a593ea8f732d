"""Starting talvo.exe: the settings file it makes beside itself on the first
start, the refusal of a second copy, and a start that finds its settings."""

import os
import unittest

from talvo import REFUSAL_TITLE, TalvoTestCase, msgbox_prompts, tpp

REFUSAL = "Este programa ya esta ejecutandose y no sera ejecutado nuevamente ;)"
FIRST_RUN = [
    ("GENERAL", "EXISTEESTEARCHIVO", "1"),
    ("PREFERENCIAS", "MOSTRARENBARRA", "1"),
    ("PREFERENCIAS", "EJECUTARALINI", "0"),
]


class StartUp(TalvoTestCase):
    # spaces in the folder names, and started from another folder (drive C:)
    folder = "Program Files/Mis Programas/Talvo Prueba"

    def test_first_start_writes_the_three_keys_beside_the_executable(self):
        app = self.app
        app.settings_file.unlink(missing_ok=True)
        prog = app.start()
        self.eventually(lambda: app.settings_file.exists() and app.settings(), FIRST_RUN,
                        what="Settings.kvr beside talvo.exe")
        app.wait_tray_icons(1)
        self.assertEqual(sorted(p.name for p in app.dir.iterdir()),
                         ["Settings.kvr", "talvo.exe"])
        self.assertFalse((self.session.drive_c / "Settings.kvr").exists(),
                         "nothing in the folder it was started from")
        win_ini = self.session.drive_c / "windows" / "win.ini"
        if win_ini.exists():
            self.assertNotIn(b"EXISTEESTEARCHIVO", win_ini.read_bytes(),
                             "no settings in the platform's default file")
        self.assertTrue(prog.alive())

    def test_second_copy_is_refused_and_the_first_keeps_running(self):
        app, s = self.app, self.session
        first = app.start()
        app.wait_tray_icons(1)
        stored = app.settings_file.read_bytes()
        os.utime(app.settings_file, (1_000_000_000, 1_000_000_000))
        shown_before = set(s.find_windows("."))

        second = app.start(channels="-all,+msgbox", wait_placed=False)
        box = s.wait_window(REFUSAL_TITLE)
        self.eventually(lambda: msgbox_prompts(second), [REFUSAL], what="the refusal's prompt")
        self.assertEqual(set(s.find_windows(".")) - shown_before, {box},
                         "the refusal box is the only new window")
        self.assertTrue(second.alive(), "waits for the box to be closed")

        s.key("Return")
        second.wait(timeout=10)
        s.wait_gone(REFUSAL_TITLE)

        self.assertTrue(first.alive())
        self.assertEqual(app.tray_icons(), 1, "the first copy's icon, and no other")
        sw, _ = s.screen_size()
        self.assertEqual(app.dock(first)[0], sw - 300 / tpp(self.dpi),
                         "the first copy's panel still docks")
        self.assertEqual(app.settings_file.read_bytes(), stored)
        self.assertEqual(app.settings_file.stat().st_mtime, 1_000_000_000,
                         "the refused copy did not touch the settings")

    def test_start_with_all_keys_and_no_icon_wanted_writes_nothing(self):
        app, s = self.app, self.session
        # values that a first-run write (1 and 0) would change
        app.write_settings([
            ("GENERAL", "EXISTEESTEARCHIVO", "1"),
            ("PREFERENCIAS", "MOSTRARENBARRA", "0"),
            ("PREFERENCIAS", "EJECUTARALINI", "1"),
        ])
        stored = app.settings_file.read_bytes()
        os.utime(app.settings_file, (1_000_000_000, 1_000_000_000))

        prog = app.start()
        sw, _ = s.screen_size()
        geo = app.dock(prog)
        self.assertEqual(geo[0], sw - 300 / tpp(self.dpi), "the panel comes at the corner")
        self.assertEqual(app.tray_icons(), 0, "no tray icon")

        app.click_panel("quit", geo)
        prog.wait(timeout=10)
        self.assertEqual(app.settings_file.read_bytes(), stored)
        self.assertEqual(app.settings_file.stat().st_mtime, 1_000_000_000)


if __name__ == "__main__":
    unittest.main(verbosity=2)
