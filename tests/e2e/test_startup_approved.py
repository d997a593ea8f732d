"""The autostart box against what Windows itself keeps: a Run value that
names this copy, and the "disabled" mark that the Task Manager's Startup tab
(Windows 8 on) leaves beside it. Wine has no Startup tab; the values are
planted as it writes them."""

import unittest

from talvo import OPTIONS_TITLE, RUN_KEY, TalvoTestCase

APPROVED_KEY = r"Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
# The state byte, then the time of the change.
DISABLED = "03000000" + "4a1b2c3d4e5f6071"
ENABLED = "02000000" + "0000000000000000"


class StartupApproved(TalvoTestCase):
    channels = "-all"

    def open_options(self, prog):
        self.app.click_panel("options", self.app.dock(prog))
        return self.session.wait_window(OPTIONS_TITLE)

    def test_a_disabled_mark_clears_the_box_and_checking_it_removes_the_mark(self):
        app, s = self.app, self.session
        app.write_settings([
            ("GENERAL", "EXISTEESTEARCHIVO", "1"),
            ("PREFERENCIAS", "MOSTRARENBARRA", "1"),
            ("PREFERENCIAS", "EJECUTARALINI", "1"),
        ])
        s.reg_add(f"HKLM\\{RUN_KEY}", "Talvora1.0", "REG_SZ", app.win_path)
        s.reg_add(f"HKLM\\{APPROVED_KEY}", "Talvora1.0", "REG_BINARY", DISABLED)
        s.reg_add(f"HKCU\\{APPROVED_KEY}", "Otro", "REG_BINARY", DISABLED)
        prog = app.start()
        app.wait_tray_icons(1)

        win = self.open_options(prog)
        self.eventually(lambda: app.check_boxes(win), (True, False),
                        what="switched off in the Startup tab: the box clear")
        app.click_options(win, "autostart")
        self.eventually(lambda: app.check_boxes(win), (True, True), what="box checked")
        app.click_options(win, "accept")
        s.wait_gone(OPTIONS_TITLE)
        self.eventually(lambda: s.reg_query(f"HKLM\\{APPROVED_KEY}", "Talvora1.0"), None,
                        what="the disabled mark removed")
        self.assertIsNotNone(s.reg_query(f"HKCU\\{APPROVED_KEY}", "Otro"),
                             "another program's mark stays")
        self.eventually(lambda: app.run_value("HKLM"), ("REG_SZ", app.expected_run_data()),
                        what="the Run value names this copy")

        # An enabled mark, as the tab leaves it when switched back on.
        s.reg_add(f"HKLM\\{APPROVED_KEY}", "Talvora1.0", "REG_BINARY", ENABLED)
        win = self.open_options(prog)
        app.click_options(win, "cancel")
        s.wait_gone(OPTIONS_TITLE)
        win = self.open_options(prog)
        self.eventually(lambda: app.check_boxes(win), (True, True), what="an enabled mark keeps the box")
        self.assertTrue(prog.alive())


if __name__ == "__main__":
    unittest.main()
