"""The options window of the real talvo.exe, used as a user would: opened
from the panel's cyan square, its two boxes clicked, then accepted,
cancelled or closed; and its "&Sobre mi" with the about window."""

import os
import unittest

from talvo import ABOUT_TITLE, OPTIONS_TITLE, RUN_KEY, TalvoTestCase, ellipse_misfit, painted_texts

DESIGNED_PLACEHOLDERS = {"Texto", "NombreUsuario", "NombreCPU"}


class Options(TalvoTestCase):
    channels = "-all,+text"
    folder = "Program Files/Talvora Opciones"

    def fresh_start(self, entries=None):
        """Start from a known file (None: a first run) and no autostart value."""
        app = self.app
        app.settings_file.unlink(missing_ok=True)
        if entries:
            app.write_settings(entries)
        for root in ("HKLM", "HKCU"):
            self.session.reg_delete(f"{root}\\{RUN_KEY}", "Talvora1.0")
        return app.start()

    def open_options(self, prog):
        app = self.app
        app.click_panel("options", app.dock(prog))
        return self.session.wait_window(OPTIONS_TITLE)

    def assert_centred(self, win):
        x, y, w, h = self.session.geometry(win)
        sw, sh = self.session.screen_size()
        self.assertLessEqual(abs(x - (sw - w) / 2), 1, "centred across")
        self.assertLessEqual(abs(y - (sh - h) / 2), 1, "centred down")

    def test_greets_the_user_and_is_an_ellipse_centred_on_the_screen(self):
        app = self.app
        prog = self.fresh_start()
        win = self.open_options(prog)
        self.assert_centred(win)

        _, _, w, h = self.session.geometry(win)
        rects = app.shape_rectangles(win)
        self.assertIsNotNone(rects, "the window has a region")
        self.assertLessEqual(ellipse_misfit(rects, w, h), 1.5,
                             "the region is the ellipse of the outer window")

        user, computer = app.user_and_computer()
        greeting = {"Buenas", user, "espero ke a", computer,
                    "y a mi nos guste lo que", "estas haciendo ;)"}
        self.eventually(lambda: greeting & set(painted_texts(prog)), greeting,
                        what="the greeting drawn")
        self.assertFalse(DESIGNED_PLACEHOLDERS & set(painted_texts(prog)),
                         "the designed captions are replaced before drawing")
        self.eventually(lambda: app.check_boxes(win), (True, False),
                        what="first-run boxes: icon on, autostart off")

    def test_accept_applies_each_combination_of_the_boxes(self):
        app, s = self.app, self.session
        prog = self.fresh_start()
        app.wait_tray_icons(1)
        run_data = ("REG_SZ", app.expected_run_data())

        def accept_by_click(win):
            app.click_options(win, "accept")

        def accept_by_key(win):
            # a click on the window's background gives it the keyboard
            app.click_options(win, "nothing")
            s.key("alt+a")

        boxes = (True, False)
        combinations = [
            # unchanged, with the icon already there: still one icon
            ((True, False), accept_by_key),
            ((False, True), accept_by_click),
            ((True, True), accept_by_key),
            ((False, False), accept_by_click),
            ((True, False), accept_by_key),
        ]
        for want, accept in combinations:
            with self.subTest(show_icon=want[0], autostart=want[1]):
                win = self.open_options(prog)
                self.eventually(lambda: app.check_boxes(win), boxes, what="boxes as stored")
                for place, now, wanted in zip(("show_icon", "autostart"), boxes, want):
                    if now != wanted:
                        app.click_options(win, place)
                self.eventually(lambda: app.check_boxes(win), want, what="boxes clicked")
                accept(win)
                s.wait_gone(OPTIONS_TITLE)

                flag = {True: "1", False: "0"}
                self.eventually(app.settings, [
                    ("GENERAL", "EXISTEESTEARCHIVO", "1"),
                    ("PREFERENCIAS", "MOSTRARENBARRA", flag[want[0]]),
                    ("PREFERENCIAS", "EJECUTARALINI", flag[want[1]]),
                ], what="Settings.kvr")
                self.eventually(lambda: app.run_value("HKLM"), run_data if want[1] else None,
                                what="the autostart value under HKLM")
                self.assertIsNone(app.run_value("HKCU"),
                                  "HKLM is writable here, so nothing under HKCU")
                self.eventually(app.tray_icons, 1 if want[0] else 0, what="tray icons")
                boxes = want
        self.assertTrue(prog.alive())

    def test_cancel_and_closing_put_the_stored_boxes_back(self):
        app, s = self.app, self.session
        prog = self.fresh_start([
            ("GENERAL", "EXISTEESTEARCHIVO", "1"),
            ("PREFERENCIAS", "MOSTRARENBARRA", "1"),
            ("PREFERENCIAS", "EJECUTARALINI", "0"),
        ])
        stored = app.settings_file.read_bytes()
        os.utime(app.settings_file, (1_000_000_000, 1_000_000_000))
        app.wait_tray_icons(1)
        first = None

        ways = [
            ("&Cancelar clicked", lambda win: app.click_options(win, "cancel")),
            ("Alt+C", lambda win: s.key("alt+c")),
            ("Alt+F4", lambda win: s.key("alt+F4")),
        ]
        for name, leave in ways:
            with self.subTest(way=name):
                win = self.open_options(prog)
                first = first or win
                self.assertEqual(win, first, "the same window, not a new one")
                self.assertIsNotNone(app.shape_rectangles(win), "still elliptic")
                self.eventually(lambda: app.check_boxes(win), (True, False), what="stored boxes")
                app.click_options(win, "show_icon")
                app.click_options(win, "autostart")
                self.eventually(lambda: app.check_boxes(win), (False, True), what="boxes clicked")
                leave(win)
                s.wait_gone(OPTIONS_TITLE)
                self.assertEqual(app.tray_icons(), 1)
                self.assertIsNone(app.run_value("HKLM"))
                self.assertEqual(app.settings_file.read_bytes(), stored)
                self.assertEqual(app.settings_file.stat().st_mtime, 1_000_000_000)

        win = self.open_options(prog)
        self.eventually(lambda: app.check_boxes(win), (True, False),
                        what="boxes after the last close")

    def test_sobre_mi_shows_the_about_window_and_each_close_hides_it(self):
        app, s = self.app, self.session
        prog = self.fresh_start()
        options = self.open_options(prog)
        about = None

        ways = [
            ("&Aceptar clicked", lambda win: app.click_about_accept(win)),
            ("Alt+A", lambda win: s.key("alt+a")),
            ("Alt+F4", lambda win: s.key("alt+F4")),
        ]
        for name, close in ways:
            with self.subTest(way=name):
                app.click_options(options, "about")
                win = s.wait_window(ABOUT_TITLE)
                about = about or win
                self.assertEqual(win, about, "the same window, not a new one")
                self.assert_centred(win)
                close(win)
                s.wait_gone(ABOUT_TITLE)
                self.assertEqual(s.find_windows(OPTIONS_TITLE), [options],
                                 "the options window stays open")
        self.assertTrue(prog.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
