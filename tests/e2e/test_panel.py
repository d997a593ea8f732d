"""The edge panel of the real talvo.exe, driven with the pointer and keys:
where it docks and parks, the drive commands of its two big buttons, and
the two ways of ending the program from it. At 96 and at 144 DPI, since
every place is in twips and the pixels differ."""

import unittest

from talvo import OPTIONS_TITLE, PANEL_TITLE, TalvoTestCase, mci_commands, tool_path, tpp

OPEN = "set CDAudio door open"
CLOSED = "set CDAudio door closed"


class PanelChecks:
    def test_docks_300_twips_in_and_parks_beyond_the_edge_255_twips_wide(self):
        app, t = self.app, tpp(self.dpi)
        sw, sh = self.session.screen_size()
        prog = app.start()

        x, y, w, h = app.panel_geometry(prog)
        self.assertEqual(x, sw, "placed with its left edge on the right edge")
        self.assertLessEqual(abs(w - 780 / t), 0.5)
        self.assertLessEqual(abs(h - 1665 / t), 0.5)
        self.assertLessEqual(abs(sh - (y + h) - 500 / t), 1,
                             "bottom edge 500 twips above the screen's bottom")

        docked = app.dock(prog)
        self.assertEqual(docked, (sw - 300 / t, y, w, h),
                         "docked 300 twips in, still at its designed width")

        parked = app.park(prog)
        self.assertEqual(parked[0], sw)
        self.assertEqual((parked[1], parked[3]), (y, h))
        self.assertLessEqual(abs(parked[2] - 255 / t), 0.5,
                             "narrowed to the button column")

        again = app.dock(prog)
        self.assertEqual(again, (sw - 300 / t, y, parked[2], h),
                         "docks at the same place, keeping the narrow width")
        self.assertTrue(prog.alive())

    def test_door_buttons_send_one_command_per_press(self):
        app, s = self.app, self.session
        prog = app.start(channels="-all,+mci")
        geo = app.dock(prog)

        def press_key(keys):
            # a click on the empty part below "&C" gives the panel the focus
            # and must itself send nothing
            app.click_panel("blank", geo)
            s.key(keys)

        presses = [
            ("click on &A", lambda: app.click_panel("open", geo), OPEN),
            ("click on &C", lambda: app.click_panel("close", geo), CLOSED),
            ("Alt+A", lambda: press_key("alt+a"), OPEN),
            ("Alt+C", lambda: press_key("alt+c"), CLOSED),
        ]
        sent = []
        for name, press, command in presses:
            with self.subTest(press=name):
                press()
                sent.append((command, 127, 0))
                self.eventually(lambda: mci_commands(prog), sent,
                                what=f"media commands after {name}")
        self.assertTrue(prog.alive())
        self.assertEqual(app.panel_geometry(prog)[0], geo[0], "still docked")

    def test_a_window_another_program_shows_over_the_active_panel_goes_under_it_again(self):
        # A notification shown above the docked panel without taking the
        # activation leaves the panel active: the panel must still rise.
        app, s = self.app, self.session
        prog = app.start()
        geo = app.dock(prog)
        app.click_panel("blank", geo)
        out = s.logs / "note.txt"
        code = app.tool("note", tool_path(s.windows_path(out)), "3000")
        self.assertEqual(code, 0, "talvo_tool found the panel and showed its window")
        report = dict(line.rsplit(" ", 1) for line in out.read_text().splitlines())
        self.assertEqual(report["active"], "1", "the panel was the active window")
        # ("shown above" may read 0: a poll can raise the panel before the
        # tool first looks.)
        took = int(report["above again after"])
        self.assertTrue(0 <= took <= 500, f"the panel stood above it again after {took} ms (a few polls): {report}")
        self.assertEqual(report["still active"], "1")
        self.assertEqual(app.panel_geometry(prog)[0], geo[0], "still docked")

    def test_quit_square_and_alt_f4_end_the_program_and_remove_the_icon(self):
        app, s = self.app, self.session

        def alt_f4(geo):
            app.click_panel("blank", geo)
            s.key("alt+F4")

        ways = [
            ("quit square", lambda geo: app.click_panel("quit", geo)),
            ("Alt+F4 on the panel", alt_f4),
        ]
        for name, end in ways:
            with self.subTest(way=name):
                app.keep_desktop()
                prog = app.start()
                app.wait_tray_icons(1)
                end(app.dock(prog))
                prog.wait(timeout=10)
                app.wait_tray_icons(0)
                self.assertEqual(s.find_windows(f"{PANEL_TITLE}|{OPTIONS_TITLE}"), [],
                                 "no window of the program is left")
            app.end_all()


class PanelAt96Dpi(PanelChecks, TalvoTestCase):
    dpi = 96


class PanelAt144Dpi(PanelChecks, TalvoTestCase):
    dpi = 144


if __name__ == "__main__":
    unittest.main(verbosity=2)
