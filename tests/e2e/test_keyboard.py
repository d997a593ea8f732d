"""The keyboard of the real talvo.exe, typed through SendInput so keys go
where Windows sends them (the active window's focus), not to whatever X
window xdotool would pick: where the focus is when a window becomes
active, Tab, Shift+Tab and Enter on each window, keys after the tray menu,
which mouse button chooses a menu item, and openers that bring back a
minimized window."""

import unittest

from talvo import ABOUT_TITLE, OPTIONS_TITLE, TalvoTestCase, mci_commands

OPEN = ("set CDAudio door open", 127, 0)
CLOSED = ("set CDAudio door closed", 127, 0)

OPTIONS_CAPTION = OPTIONS_TITLE.strip("^$")
ABOUT_CAPTION = "Sobre el autor..."
PANEL_CAPTION = "Talvora"

# The focused control as send_keys.exe names it: window class and text.
FOCUS_A = "Button|&A"
FOCUS_C = "Button|&C"
FOCUS_QUIT = "Button|Command3"
FOCUS_SQUARE = "Button|Command5"
FOCUS_SHOW_ICON = "Button|Check1"
FOCUS_AUTOSTART = "Button|"
FOCUS_ACCEPT = "Button|&Aceptar"
FOCUS_CANCEL = "Button|&Cancelar"
FOCUS_SOBRE_MI = "Button|&Sobre mi"
FOCUS_CREDIT = "Edit|"  # Text2; its first line is the implementer's


class Keyboard(TalvoTestCase):
    """On Windows the panel that slides in does not take the keyboard from
    the user's program: under the foreground lock its poll's raise
    activates nothing, and its keys reach it once it has been clicked.
    Wine has no foreground lock, so there the raise alone activates it;
    these tests click the docked panel first, as a user on Windows must
    (dock_and_click), so that they show what Windows does too."""

    channels = "-all,+mci"

    def dock_and_click(self, prog):
        """Dock the panel and click its empty part below "&C", which
        activates it and sends nothing."""
        geo = self.app.dock(prog)
        self.app.click_panel("blank", geo)
        return geo

    def assert_keys_go(self, window, focus, what):
        """Wait until the active window has this caption and its focus is on
        this control (focus may be a prefix of "CLASS|TEXT")."""
        app = self.app
        self.eventually(lambda: (lambda w: (w[0], w[2].startswith(focus)))(app.where_keys_go()),
                        (window, True), what=f"{what}: focus on {focus!r} in {window!r}")

    def walk(self, window, steps):
        """Each (key, focus) in turn: press the key, see the focus there."""
        for key, focus in steps:
            self.app.send_keys(key)
            self.assert_keys_go(window, focus, f"after {key}")

    def test_tab_shift_tab_and_enter_on_each_window(self):
        app, s = self.app, self.session
        prog = app.start()

        with self.subTest(window="panel"):
            self.dock_and_click(prog)
            # activated, the panel puts the focus on "&A"
            self.assert_keys_go(PANEL_CAPTION, FOCUS_A, "docked")
            self.walk(PANEL_CAPTION, [
                ("tab", FOCUS_C), ("tab", FOCUS_QUIT), ("tab", FOCUS_SQUARE), ("tab", FOCUS_A),
                ("shift+tab", FOCUS_SQUARE), ("shift+tab", FOCUS_QUIT), ("shift+tab", FOCUS_C),
            ])
            app.send_keys("enter")
            self.eventually(lambda: mci_commands(prog), [CLOSED], what="Enter on &C")
            self.walk(PANEL_CAPTION, [("tab", FOCUS_QUIT), ("tab", FOCUS_SQUARE)])
            app.send_keys("enter")
            options = s.wait_window(OPTIONS_TITLE)

        with self.subTest(window="options"):
            # While the pointer stays in the corner the poll takes the
            # activation back; away from it, a click on the window's
            # background activates it again.
            app.park(prog)
            app.click_options(options, "nothing")
            self.assert_keys_go(OPTIONS_CAPTION, FOCUS_SHOW_ICON, "activated")
            self.walk(OPTIONS_CAPTION, [
                ("tab", FOCUS_AUTOSTART), ("tab", FOCUS_ACCEPT), ("tab", FOCUS_CANCEL),
                ("tab", FOCUS_SOBRE_MI), ("tab", FOCUS_SHOW_ICON), ("shift+tab", FOCUS_SOBRE_MI),
            ])
            app.send_keys("enter")
            s.wait_window(ABOUT_TITLE)

        with self.subTest(window="about"):
            self.assert_keys_go(ABOUT_CAPTION, FOCUS_CREDIT, "opened")
            self.walk(ABOUT_CAPTION, [
                ("tab", FOCUS_ACCEPT), ("tab", FOCUS_CREDIT), ("shift+tab", FOCUS_ACCEPT),
            ])
            app.send_keys("enter")
            s.wait_gone(ABOUT_TITLE)

        with self.subTest(window="options again"):
            # Wine activates the next window down, the panel; activated
            # again, the options window gives the focus back to the control
            # that had it.
            app.click_options(options, "nothing")
            self.assert_keys_go(OPTIONS_CAPTION, FOCUS_SOBRE_MI, "activated again")
            self.walk(OPTIONS_CAPTION, [("shift+tab", FOCUS_CANCEL)])
            app.send_keys("enter")
            s.wait_gone(OPTIONS_TITLE)

        self.assertEqual(mci_commands(prog), [CLOSED], "no other door command")
        self.assertTrue(prog.alive())

    def test_enter_on_the_docked_panel_opens_the_door_once(self):
        app = self.app
        prog = app.start()
        self.dock_and_click(prog)
        app.send_keys("enter")
        self.eventually(lambda: mci_commands(prog), [OPEN], what="Enter on the docked panel")
        self.assert_keys_go(PANEL_CAPTION, FOCUS_A, "after Enter")
        self.assertEqual(mci_commands(prog), [OPEN], "exactly one command")

    def test_keys_after_the_tray_menu_reach_no_hidden_window(self):
        app, s = self.app, self.session
        prog = app.start()
        app.wait_tray_icons(1)
        sw, sh = s.screen_size()

        with self.subTest(case="menu dismissed by a click elsewhere"):
            menu, _ = app.open_tray_menu()
            # Pressed elsewhere, released once the menu has gone, over a
            # Wine window: Wine drops a release that comes while the menu's
            # hold on the pointer is ending, or over X's root window, and
            # the left button would then read as held for the rest of the
            # run (a drag, which leaves the panel out). Windows always sees
            # the release.
            s.mouse_move(sw // 2, sh // 2)
            s.button_down()
            s.wait_for(lambda: menu not in app.unnamed_windows(), what="the menu to close")
            x, y, w, _ = s.geometry(s.tray_window())
            s.mouse_move(x + w // 2, y + 2)  # the tray window's frame: no icon there
            s.button_up()
            app.send_keys("alt+c", "alt+a", "alt+f4")
            # The hidden panel must have taken none of them: once docked,
            # shown and clicked, its Alt+C is the first door command, and it
            # still runs.
            self.dock_and_click(prog)
            app.send_keys("alt+c")
            self.eventually(lambda: mci_commands(prog), [CLOSED], what="door commands")
            self.assertTrue(prog.alive())

        with self.subTest(case="&Opciones with the options window shown"):
            s.mouse_move(sw // 2, sh // 2)
            app.park(prog)
            app.choose_tray_item(0)
            s.wait_window(OPTIONS_TITLE)
            app.choose_tray_item(0)
            self.assert_keys_go(OPTIONS_CAPTION, "", "&Opciones chosen again")
            app.send_keys("alt+a")  # "&Aceptar" hides the window
            s.wait_gone(OPTIONS_TITLE)
            self.assertEqual(mci_commands(prog), [CLOSED], "no door command")
            self.assertTrue(prog.alive())

    def test_a_hidden_form_takes_no_key(self):
        """Right after Alt+A accepts and hides the options window, none of
        its keys acts: Alt+C (and Alt+F4, which cancels) would load the
        file into the boxes, Alt+A would store the boxes in the file and
        the Run key. The file is changed behind the program's back first, so
        that either shows. Windows can leave a hidden window the active one;
        Wine hands the activation to its tray window at once, so the test
        gives it back to the hidden window."""
        app, s = self.app, self.session
        prog = app.start()
        app.wait_tray_icons(1)
        app.choose_tray_item(0)
        options = s.wait_window(OPTIONS_TITLE)
        self.assert_keys_go(OPTIONS_CAPTION, FOCUS_SHOW_ICON, "opened")
        app.send_keys("alt+a")
        s.wait_gone(OPTIONS_TITLE)
        # The accept hides the window before it writes the file: the
        # panel's Alt+C, typed after it, is handled once the accept is done.
        self.dock_and_click(prog)
        app.send_keys("alt+c")
        self.eventually(lambda: mci_commands(prog), [CLOSED], what="the docked panel's Alt+C")
        app.park(prog)
        accepted = app.settings()
        elsewhere = [(sec, key, "1" if key == "EJECUTARALINI" else value) for sec, key, value in accepted]
        self.assertNotEqual(elsewhere, accepted)
        app.write_settings(elsewhere)

        # The parked panel hands the activation on, and Wine in its own
        # time too: once neither holds it, take it back (again, should a
        # hand-over come after all).
        self.eventually(lambda: app.where_keys_go()[0] not in (PANEL_CAPTION, OPTIONS_CAPTION), True,
                        what="the activation handed on")

        def activated():
            app.send_keys("--activate", OPTIONS_CAPTION)
            window, _, focus = app.where_keys_go()
            return window, focus.startswith(FOCUS_SHOW_ICON)
        self.eventually(activated, (OPTIONS_CAPTION, True), what="hidden and active, focus on the box")
        app.send_keys("alt+c", "enter", "alt+f4", "alt+a")
        # The panel's Alt+C, typed after them, is handled after them.
        self.dock_and_click(prog)
        app.send_keys("alt+c")
        self.eventually(lambda: mci_commands(prog), [CLOSED, CLOSED], what="the docked panel's Alt+C again")
        self.assertEqual(app.settings(), elsewhere, "no accept stored the boxes")
        self.assertIsNone(app.run_value(), "no accept wrote the Run key")
        self.assertEqual(app.window_state(OPTIONS_CAPTION), (False, False), "still hidden")
        app.park(prog)
        app.choose_tray_item(0)
        options = s.wait_window(OPTIONS_TITLE)
        self.assertEqual(app.check_boxes(options), (True, False), "no cancel loaded the file")
        self.assertTrue(prog.alive())

    def test_a_right_click_on_a_menu_item_chooses_nothing(self):
        app, s = self.app, self.session
        prog = app.start()
        app.wait_tray_icons(1)
        for index, item in [(1, "&Cerrar"), (2, "Sobre el autor")]:
            with self.subTest(item=item):
                menu, _ = app.open_tray_menu()
                points = app.menu_item_points(menu)
                s.click_at(*points[index], button=3)
                # The menu is still open: a left click on "&Opciones" chooses it.
                s.click_at(*points[0])
                s.wait_window(OPTIONS_TITLE)
                self.assertTrue(prog.alive())
                self.assertEqual(s.find_windows(ABOUT_TITLE), [])
                app.send_keys("alt+f4")
                s.wait_gone(OPTIONS_TITLE)

    def test_an_opener_brings_back_the_minimized_options_window(self):
        app, s = self.app, self.session
        prog = app.start()
        app.wait_tray_icons(1)

        def double_click_icon():
            s.mouse_move(*s.tray_icon_point(0))
            s.double_click()

        def cyan_square():
            app.click_panel("options", app.dock(prog))

        openers = [
            ("double click on the icon", double_click_icon, True),
            ("&Opciones", lambda: app.choose_tray_item(0), True),
            # the poll raises the panel, and activates it, while the pointer
            # stays in the corner
            ("cyan square", cyan_square, False),
        ]
        app.choose_tray_item(0)
        win = s.wait_window(OPTIONS_TITLE)
        shown = s.wait_stable_geometry(win)
        for name, opener, foreground in openers:
            with self.subTest(opener=name):
                self.assert_keys_go(OPTIONS_CAPTION, "", "before minimizing")
                app.send_keys("alt+space", "n")
                self.eventually(lambda: app.window_state(OPTIONS_CAPTION), (True, True),
                                what="options window minimized")
                opener()
                self.eventually(lambda: app.window_state(OPTIONS_CAPTION), (True, False),
                                what=f"options window restored by the {name}")
                self.assertEqual(s.wait_stable_geometry(win), shown, "at its place and size again")
                if foreground:
                    self.assert_keys_go(OPTIONS_CAPTION, "", f"{name}: in front")
        self.assertTrue(prog.alive())


if __name__ == "__main__":
    unittest.main(verbosity=2)
