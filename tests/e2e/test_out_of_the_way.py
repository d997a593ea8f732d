"""The hot corner out of the user's way, on the real talvo.exe with another
program's windows: over a full-screen program in front the corner does
nothing (a docked panel slides out), over a maximized window with its
caption it works as always, and a drag that reaches the corner with a
button held leaves the parked panel parked until the button goes."""

import os
import re
import unittest

from talvo import TalvoTestCase, tool_path, tpp

# With +relay limited to GetAsyncKeyState, the program's log has each time
# it asks whether the left button is down: only in the corner, with the
# panel out of view, once per poll.
_LEFT_BUTTON = re.compile(r"Call user32\.GetAsyncKeyState\(00000001\)")


class OutOfTheWay(TalvoTestCase):

    def front(self, kind, name):
        """Start talvo_tool's window of that kind in the foreground; return
        the program and the file that ends it."""
        s = self.session
        ready, stop = s.logs / f"{name}-ready.txt", s.logs / f"{name}-stop.txt"
        prog = s.start(os.environ["TALVO_TOOL"],
                       args=["front", kind, tool_path(s.windows_path(ready)),
                             tool_path(s.windows_path(stop)), "120000"],
                       cwd=str(s.drive_c))
        s.wait_for(ready.exists, timeout=30, what=f"the {kind} window in the foreground")
        return prog, stop

    def end_front(self, prog, stop):
        stop.write_text("stop\n")
        self.assertEqual(prog.wait(timeout=30), 0, "the tool's window was the foreground one")

    def test_over_a_full_screen_program_the_corner_does_nothing_and_over_a_maximized_one_it_works(self):
        app, s = self.app, self.session
        sw, _ = s.screen_size()
        t = tpp(self.dpi)
        prog = app.start()
        docked = app.dock(prog)  # the pointer stays in the corner from here on
        panel = app.panel(prog)

        # A captionless window over the whole screen comes to the front (a
        # game, a video): the docked panel slides out and stays out.
        popup, stop = self.front("popup", "popup")
        parked = s.wait_stable_geometry(panel, settle=0.5, timeout=20, also=lambda g: g[0] >= sw)
        self.assertEqual(parked[0], sw, "parked beyond the edge, not raised over the program")
        self.end_front(popup, stop)

        # A maximized window keeps its caption: the corner works over it.
        # The pointer leaves the corner while it comes to the front: under
        # Wine a raise of the panel takes the foreground from it (Windows'
        # foreground lock would not let it), and the tool tells it is in
        # front only once it is.
        sh = s.screen_size()[1]
        s.mouse_move(sw // 2, sh // 2)
        maximized, stop = self.front("maximized", "maximized")
        s.mouse_move(sw - 1, sh - 1)
        again = s.wait_stable_geometry(panel, settle=0.3, timeout=20,
                                       also=lambda g: g[0] < sw and s.is_mapped(panel))
        self.assertEqual(again[0], sw - 300 / t, "docked over the maximized window")
        self.assertEqual(again[1], docked[1])
        self.end_front(maximized, stop)
        self.assertTrue(prog.alive())

    def test_a_drag_into_the_corner_leaves_the_parked_panel_parked_until_the_button_goes(self):
        app, s = self.app, self.session
        sw, sh = s.screen_size()
        t = tpp(self.dpi)
        s.reg_add(r"HKCU\Software\Wine\Debug", "RelayInclude", "REG_SZ", "user32.GetAsyncKeyState")
        # The other program first: Wine's explorer then inherits its quiet
        # log, and only talvo.exe's own calls are in talvo.exe's.
        window, stop = self.front("plain", "plain")
        prog = app.start(channels="-all,+relay")
        app.dock(prog)
        panel = app.panel(prog)
        parked = app.park(prog)
        before = len(_LEFT_BUTTON.findall(prog.log()))  # the first poll of each dock asked it
        asked = lambda: len(_LEFT_BUTTON.findall(prog.log())) - before

        # Pressed on the other program's window, dragged into the corner.
        s.mouse_move(300, 250)
        s.button_down(1)
        try:
            s.mouse_move(sw - 1, sh - 1)
            s.wait_for(lambda: asked() >= 3, timeout=20, what="three polls in the corner asking the button")
            self.assertEqual(s.geometry(panel)[0], parked[0], "still parked while the button is held")
            self.assertFalse(s.is_mapped(panel), "nothing shown over what is dragged")
        finally:
            s.button_up(1)

        # Let go in the corner: it comes in as always.
        docked = s.wait_stable_geometry(panel, settle=0.3, timeout=20,
                                        also=lambda g: g[0] < sw and s.is_mapped(panel))
        self.assertEqual(docked[0], sw - 300 / t)
        self.end_front(window, stop)
        self.assertTrue(prog.alive())


if __name__ == "__main__":
    unittest.main()
