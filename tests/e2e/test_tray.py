"""The notification-area icon of the real talvo.exe, in the tray window of
Wine's explorer: it shows on the first start, with a balloon that only the
first start shows; a double click opens the options, and a right-button
release opens the menu at the pointer, whose items each do their job."""

import re
import unittest

from talvo import ABOUT_TITLE, OPTIONS_TITLE, PANEL_TITLE, TalvoTestCase


def reddish(p):
    return p[0] > 200 and p[1] < 60 and p[2] < 60


def yellowish(p):
    return p[0] > 200 and p[1] > 200 and p[2] < 60


# Wine's notification area shows a balloon as a tooltip window of its
# explorer, about two seconds after the call; with +tooltips the explorer
# prints each tooltip's text as it is added, and a balloon's title (plain
# tips have none). With +relay limited to Shell_NotifyIconA and W the
# program's own log has each of its notification calls with their message
# (0 NIM_ADD, 1 NIM_MODIFY), in the order it made them.
_TOOL_TEXT = re.compile(r'TOOLTIPS_AddToolT add text L"(.*)"')
_TITLE = re.compile(r'TOOLTIPS_SetTitleT hwnd = \w+, title = L"(.*?)"')
_NOTIFY = re.compile(r"Call shell32\.Shell_NotifyIcon[AW]\(([0-9a-f]{8}),")


def notify_calls(prog):
    return [int(m, 16) for m in _NOTIFY.findall(prog.log())]


class Tray(TalvoTestCase):

    def balloon_windows(self):
        """Shown unnamed windows wide enough for the balloon's sentence (a
        popup menu is narrower)."""
        return [w for w in self.app.unnamed_windows() if self.session.geometry(w)[2] > 300]

    def test_only_the_first_start_shows_the_balloon(self):
        app, s = self.app, self.session
        app.settings_file.unlink(missing_ok=True)
        s.reg_add(r"HKCU\Software\Wine\Debug", "RelayInclude", "REG_SZ",
                  "shell32.Shell_NotifyIconA;shell32.Shell_NotifyIconW")
        # The first program of the session starts Wine's explorer, which
        # inherits its debug channels and writes to its log.
        first = app.start(channels="-all,+relay,+tooltips")
        app.wait_tray_icons(1)
        s.wait_for(lambda: len(notify_calls(first)) >= 2, what="the first start's two calls")
        self.assertEqual(notify_calls(first), [0, 1], "the add, then a modify of its own")
        titles = lambda: _TITLE.findall(first.log())
        s.wait_for(titles, what="a balloon in Wine's +tooltips log")
        self.assertEqual(titles(), ["Talvora"])
        texts = [t for t in _TOOL_TEXT.findall(first.log()) if t != "Thanks Moxi!"]
        self.assertEqual(len(texts), 1, texts)
        # The accent through the wide call, as Wine's log writes it.
        for words in ("esquina inferior derecha", "bandeja del CD", "icono", "opciones",
                      "lleva el puntero all\\00ed y aparezco"):
            self.assertIn(words, texts[0])
        s.wait_for(self.balloon_windows, what="the balloon's window")

        app.keep_desktop()  # the explorer lives on
        app.choose_tray_item(1)  # "&Cerrar"
        first.wait(timeout=10)
        s.wait_for(lambda: not self.balloon_windows(), what="the balloon gone with its icon")

        second = app.start(channels="-all,+relay")
        app.wait_tray_icons(1)
        # A double click is handled once start-up has returned: by then
        # every call of the start-up is in the log.
        s.mouse_move(*s.tray_icon_point(0))
        s.double_click()
        s.wait_window(OPTIONS_TITLE)
        self.assertEqual(notify_calls(second), [0], "the add alone: no balloon at the second start")
        self.assertTrue(second.alive())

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
