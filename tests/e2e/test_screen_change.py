"""The panel of the real talvo.exe while the screen changes size under it
(RandR on an Xorg server, which sends the program no notice): the corner,
the park and the dock follow the new size at once, and a new height puts
the panel's top 500 twips above the new bottom, as at start-up."""

import unittest

from talvo import TalvoTestCase, tpp


class ScreenChange(TalvoTestCase):
    screen = (1280, 1024)
    sizes = ((1600, 1024), (1280, 800))

    def assert_docked(self, geo, size, what):
        t = tpp(self.dpi)
        sw, sh = size
        x, y, w, h = geo
        self.assertEqual(x, sw - 300 / t, f"{what}: docked 300 twips in from the right edge")
        self.assertLessEqual(abs(sh - (y + h) - 500 / t), 1,
                             f"{what}: bottom edge 500 twips above the screen's bottom")

    def test_park_and_dock_follow_a_new_screen_size_at_once(self):
        app, s = self.app, self.session
        prog = app.start()
        self.assert_docked(app.dock(prog), (1280, 1024), "at 1280x1024")
        self.assertEqual(app.park(prog)[0], 1280)

        # Wider: the parked panel, shown since it first docked, would stand
        # on screen at x 1280; it steps out to the new edge.
        s.resize(1600, 1024)
        parked = s.wait_stable_geometry(app.panel(prog), timeout=15, also=lambda g: g[0] >= 1600)
        self.assertEqual(parked[0], 1600)
        self.assert_docked(app.dock(prog), (1600, 1024), "at 1600x1024")
        app.park(prog)

        # Narrower and lower: the top is placed again for the new bottom.
        s.resize(1280, 800)
        self.assert_docked(app.dock(prog), (1280, 800), "at 1280x800")
        self.assertTrue(prog.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
