"""The real talvo.exe on desks of two monitors (Xorg's dummy driver, one X
screen per monitor, Xinerama; Wine reports the monitors as Windows does and
its desktop window is the primary monitor): the panel parks beyond the
desk's bottom-right monitor, only that monitor's corner slides it in, and
with a taskbar at that monitor's right edge it docks left of the taskbar,
where "&A" can be seen and clicked.

Under Wine the work area comes from the root window's _NET_WORKAREA, read
when the first program of a prefix starts; the stand-in taskbar is a
topmost tool window that never takes the activation. Under X a window
mapped afresh goes above a topmost one, unlike on Windows, so the stand-in
is raised before anything is looked at."""

import os
import unittest

from talvo import TalvoTestCase, mci_commands, tpp

PRIMARY = (0, 0, 1280, 1024)
TASKBAR = 62  # pixels


class Desk(TalvoTestCase):
    channels = "-all,+mci"

    def panel_px(self, twips):
        return twips / tpp(self.dpi)

    def assert_at(self, geo, left, bottom, what):
        """The panel's left edge at `left` and its bottom edge 500 twips
        above `bottom` (pixels of the desk, which X's root shares here)."""
        x, y, _, h = geo
        self.assertEqual(x, left, f"{what}: left edge")
        self.assertLessEqual(abs(bottom - (y + h) - self.panel_px(500)), 1,
                             f"{what}: bottom edge 500 twips above the monitor's bottom")

    def stays_parked(self, prog, point, right):
        """With the pointer at `point`, the panel stays beyond `right` for
        half a second (50 polls)."""
        self.session.mouse_move(*self.session.to_x(*point))
        panel = self.app.panel(prog)
        try:
            self.session.wait_stable_geometry(panel, settle=0.5, timeout=4,
                                              also=lambda g: g[0] >= right)
        except AssertionError:
            self.fail(f"the pointer at {point} moved the panel to {self.session.geometry(panel)}")

    def dock_at(self, prog, point, right):
        self.session.mouse_move(*self.session.to_x(*point))
        panel = self.app.panel(prog)
        return self.session.wait_stable_geometry(
            panel, settle=0.3, timeout=15,
            also=lambda g: g[0] < right and self.session.is_mapped(panel))

    def park(self, prog, right):
        self.session.mouse_move(*self.session.to_x(640, 300))
        return self.session.wait_stable_geometry(self.app.panel(prog), settle=0.3, timeout=15,
                                                 also=lambda g: g[0] >= right)


class CornerMonitor:
    """The checks of a desk whose bottom-right monitor has its right edge
    at `right` and its bottom at `bottom`; `elsewhere` are pointer
    positions off its corner, where the pointer does not stop. Mixed into
    a Desk with its monitors."""
    right = bottom = 0
    elsewhere = ()

    def test_parks_beyond_the_corner_monitor_and_only_its_corner_slides_it_in(self):
        right, bottom = self.right, self.bottom
        prog = self.app.start()
        self.assert_at(self.session.geometry(self.app.panel(prog)), right, bottom, "parked")
        for point in self.elsewhere:
            self.stays_parked(prog, point, right)
        docked = self.dock_at(prog, (right - 1, bottom - 1), right)
        self.assert_at(docked, right - self.panel_px(300), bottom, "docked in the corner monitor's corner")
        self.assert_at(self.park(prog, right), right, bottom, "parked again")
        self.assertEqual(self.session.geometry(self.app.panel(prog))[2], round(self.panel_px(255)))
        self.assertTrue(prog.alive())


class SecondMonitorOnTheRight(CornerMonitor, Desk):
    monitors = (PRIMARY, (1280, 0, 1280, 1024))
    right, bottom = 2560, 1024
    # the primary's corner, and the far left of the right monitor's bottom
    elsewhere = ((1279, 1023), (1280, 1023))


class SecondMonitorOnTheRightAndLower(CornerMonitor, Desk):
    monitors = (PRIMARY, (1280, 256, 1280, 1024))
    right, bottom = 2560, 1280
    elsewhere = ((1279, 1023),)


class SecondMonitorBelow(CornerMonitor, Desk):
    monitors = (PRIMARY, (0, 1024, 1280, 1024))
    right, bottom = 1280, 2048
    elsewhere = ((1279, 1023),)


class TaskbarOnTheRightOfTheSecondMonitor(Desk):
    monitors = (PRIMARY, (1280, 0, 1280, 1024))

    def test_a_taskbar_at_the_right_edge_leaves_the_docked_panel_beside_it(self):
        s = self.session
        left = 2560 - TASKBAR
        s.set_work_area(0, 0, left, 1024)
        bar = s.start(os.environ["TALVO_TOOL"], args=("taskbar", left, 0, 2560, 1024, 120000),
                      cwd=str(s.drive_c))
        bar_win = s.wait_window("^taskbar$")
        prog = self.app.start()
        # The pointer over the taskbar in the monitor's corner.
        docked = self.dock_at(prog, (2559, 1023), 2560)
        # 50-twip steps from the park at 2560 until left of the taskbar's
        # edge minus "&A"'s width: 1200 twips, 80 pixels in.
        self.assert_at(docked, 2560 - 80, 1024, "docked left of the taskbar")
        x, y = docked[:2]
        self.assertLessEqual(x + round(self.panel_px(255)), left, "the button column clear of the taskbar")
        s._x("xdotool", "windowraise", str(bar_win))
        point = self.app.panel_point("open", docked)
        s.mouse_move(*point)
        # Over "&A" the pointer is still in the corner: the panel stays.
        s.wait_stable_geometry(self.app.panel(prog), settle=0.5, timeout=5, also=lambda g: g[:2] == (x, y))
        self.assertEqual(self.app.grab(*point, 1, 1)[0], (0, 255, 0), '"&A" is seen, green')
        s.click()
        s.wait_for(lambda: [c for c, _, _ in mci_commands(prog)] == ["set CDAudio door open"],
                   timeout=10, what='the door command of "&A"')
        self.assertTrue(bar.alive())


class TaskbarOnTheRightOfAScreenThatChanges(Desk):
    """One monitor whose size changes (RandR on Xorg): Wine sends no notice,
    and reads the work area again only with the new size."""
    screen = (1280, 1024)
    sizes = ((1600, 1024),)

    def test_the_dock_follows_the_work_area_of_the_new_size(self):
        s = self.session
        s.set_work_area(0, 0, 1280 - TASKBAR, 1024)
        prog = self.app.start()
        self.assert_at(self.dock_at(prog, (1279, 1023), 1280), 1280 - 80, 1024, "docked left of the taskbar")
        self.park(prog, 1280)
        s.set_work_area(0, 0, 1600 - TASKBAR, 1024)
        s.resize(1600, 1024)
        self.park(prog, 1600)
        self.assert_at(self.dock_at(prog, (1599, 1023), 1600), 1600 - 80, 1024,
                       "docked left of the taskbar of the wider screen")
        self.assertTrue(prog.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
