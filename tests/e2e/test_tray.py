"""The notification-area icon of the real talvo.exe, in the tray window of
Wine's explorer: it shows on the first start, a double click opens the
options, and a right-button release opens the menu at the pointer, whose
items each do their job."""

import unittest

from talvo import ABOUT_TITLE, OPTIONS_TITLE, PANEL_TITLE, TalvoTestCase


def reddish(p):
    return p[0] > 200 and p[1] < 60 and p[2] < 60


def yellowish(p):
    return p[0] > 200 and p[1] > 200 and p[2] < 60


class Tray(TalvoTestCase):

    def test_first_start_shows_the_options_windows_icon(self):
        app = self.app
        app.settings_file.unlink(missing_ok=True)
        app.start()
        app.wait_tray_icons(1)
        colours = app.tray_icon_colours(0)
        # the map of Spain in the flag's red and yellow; the panel's
        # compact disc has no red
        self.assertTrue(any(map(reddish, colours)), colours)
        self.assertTrue(any(map(yellowish, colours)), colours)

    def test_double_click_on_the_icon_shows_the_options(self):
        app, s = self.app, self.session
        prog = app.start()
        app.wait_tray_icons(1)
        s.mouse_move(*s.tray_icon_point(0))
        s.double_click()
        s.wait_window(OPTIONS_TITLE)
        self.assertEqual(s.find_windows(ABOUT_TITLE), [])
        self.assertTrue(prog.alive())

    def test_menu_opens_at_the_pointer_and_closes_on_a_click_elsewhere(self):
        app, s = self.app, self.session
        prog = app.start()
        app.wait_tray_icons(1)
        menu, (px, py) = app.open_tray_menu()
        mx, my, _, _ = s.geometry(menu)
        self.assertLessEqual(abs(mx - px), 2, "menu's left edge at the pointer")
        self.assertLessEqual(abs(my - py), 2, "menu's top edge at the pointer")
        self.assertEqual(len(app.menu_item_points(menu)), 3,
                         "three items; the separator holds no text")

        sw, sh = s.screen_size()
        s.click_at(sw // 2, sh // 2)
        s.wait_for(lambda: menu not in app.unnamed_windows(), what="the menu to close")
        self.assertEqual(s.find_windows(f"{OPTIONS_TITLE}|{ABOUT_TITLE}"), [])
        self.assertTrue(prog.alive())
        self.assertEqual(app.tray_icons(), 1)

    def test_each_menu_item_does_its_job(self):
        app, s = self.app, self.session
        app.keep_desktop()  # so that a left-over icon would stay in sight
        prog = app.start()
        app.wait_tray_icons(1)

        with self.subTest(item="&Opciones"):
            app.choose_tray_item(0)
            s.wait_window(OPTIONS_TITLE)
            self.assertEqual(s.find_windows(ABOUT_TITLE), [])
            s.key("alt+F4")
            s.wait_gone(OPTIONS_TITLE)

        with self.subTest(item="Sobre el autor"):
            app.choose_tray_item(2)
            s.wait_window(ABOUT_TITLE)
            self.assertEqual(s.find_windows(OPTIONS_TITLE), [],
                             "only the about window shows")
            s.key("alt+F4")
            s.wait_gone(ABOUT_TITLE)

        with self.subTest(item="&Cerrar"):
            self.assertTrue(prog.alive())
            app.choose_tray_item(1)
            prog.wait(timeout=10)
            app.wait_tray_icons(0)
            self.assertEqual(s.find_windows(f"{PANEL_TITLE}|{OPTIONS_TITLE}|{ABOUT_TITLE}"), [],
                             "no window of the program is left")


if __name__ == "__main__":
    unittest.main(verbosity=2)
