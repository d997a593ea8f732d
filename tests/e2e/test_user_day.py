"""A user's day with the real talvo.exe, end to end, at 96, 120 and 144 DPI.

One continuous story per DPI, in one Wine session, driven only with the
pointer, clicks, keys and the notification area, and judged only by what a
user or the machine can see: windows and their places, the tray icon,
Settings.kvr, the Run values of the registry and the drive commands.

    1st run   first start in a fresh folder; the panel slides in and out;
              "&A" and "&C"; the options from the cyan square (a change,
              then cancel), from the icon and from the menu; the four
              combinations of the boxes accepted; the about window from
              "&Sobre mi" and from the menu; a second copy refused; ends
              with the icon off, by the quit square.
    2nd run   no icon, the panel still at the corner, the boxes as stored;
              accepted with the icon and autostart on; ends by Alt+F4.
    3rd run   the icon is back, the boxes as stored; ends by "&Cerrar".
    a copy    installed as talvora.exe: no process entry carries the name
              it looks for, so autostart cannot be set and it says so.
"""

import contextlib
import os
import unittest
from pathlib import Path

from talvo import (ABOUT_TITLE, OPTIONS_TITLE, PANEL_TITLE, REFUSAL_TITLE,
                   Talvo, TalvoTestCase, ellipse_misfit, mci_commands, msgbox_prompts, tpp)

CHANNELS = "-all,+mci,+msgbox"
OPEN = "set CDAudio door open"
CLOSED = "set CDAudio door closed"
REFUSAL = "Este programa ya esta ejecutandose y no sera ejecutado nuevamente ;)"
NOT_FOUND = "No puedo encontrar el Ejecutable!!!"
ANY_WINDOW_OF_IT = f"{PANEL_TITLE}|{OPTIONS_TITLE}|{ABOUT_TITLE}"
OLD = (1_000_000_000, 1_000_000_000)  # a stamp no write of the program leaves


def stored(show_icon, autostart):
    """Settings.kvr holding these two preferences, as the program writes it."""
    flag = {True: "1", False: "0"}
    return [("GENERAL", "EXISTEESTEARCHIVO", "1"),
            ("PREFERENCIAS", "MOSTRARENBARRA", flag[show_icon]),
            ("PREFERENCIAS", "EJECUTARALINI", flag[autostart])]


def processes_named(session, name):
    """Pids of this session's processes whose program file is `name`."""
    marker = b"\0WINEPREFIX=" + str(session.prefix).encode() + b"\0"
    pids = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            argv0 = (entry / "cmdline").read_bytes().split(b"\0")[0]
            environ = b"\0" + (entry / "environ").read_bytes()
        except OSError:
            continue  # gone meanwhile, or not ours
        program = argv0.decode(errors="replace").replace("\\", "/").rsplit("/", 1)[-1]
        if marker in environ and program.lower() == name.lower():
            pids.append(int(entry.name))
    return pids


class UserDay:
    """The day; the classes below run it at one DPI each."""

    @contextlib.contextmanager
    def step(self, what):
        """Name the step of the day that failed."""
        try:
            yield
        except AssertionError as err:
            raise AssertionError(f"{self.dpi} DPI, {what}: {err}") from None

    # -- what the user does ------------------------------------------------------

    def open_options(self, app, prog, via):
        s = self.session
        if via == "panel":
            app.click_panel("options", app.dock(prog))
        elif via == "icon":
            s.mouse_move(*s.tray_icon_point(0))
            s.double_click()
        else:  # the menu's "&Opciones"
            app.choose_tray_item(0)
        win = s.wait_window(OPTIONS_TITLE)
        _, _, w, h = s.geometry(win)
        rects = app.shape_rectangles(win)
        self.assertIsNotNone(rects, f"opened from the {via}: no region")
        self.assertLessEqual(ellipse_misfit(rects, w, h), 1.5,
                             f"opened from the {via}: the region is not the window's ellipse")
        return win

    def set_boxes(self, app, win, want):
        now = app.check_boxes(win)
        for place, is_on, wanted in zip(("show_icon", "autostart"), now, want):
            if is_on != wanted:
                app.click_options(win, place)
        self.eventually(lambda: app.check_boxes(win), want, what="the boxes as clicked")

    def accept(self, app, win, want):
        """Set the boxes to want, accept, and check all that follows."""
        self.set_boxes(app, win, want)
        app.click_options(win, "accept")
        self.session.wait_gone(OPTIONS_TITLE)
        self.assert_applied(app, want)

    def assert_applied(self, app, want):
        self.eventually(app.settings, stored(*want), what="Settings.kvr")
        self.eventually(lambda: app.run_value("HKLM"),
                        ("REG_SZ", app.expected_run_data()) if want[1] else None,
                        what="the autostart value under HKLM")
        self.assertIsNone(app.run_value("HKCU"), "HKLM is writable: nothing under HKCU")
        app.wait_tray_icons(1 if want[0] else 0)

    def assert_ended(self, app, prog, how):
        prog.wait(timeout=10)
        app.wait_tray_icons(0)
        self.assertEqual(self.session.find_windows(ANY_WINDOW_OF_IT), [],
                         f"a window is left after {how}")
        self.assertEqual(processes_named(self.session, app.exe.name), [],
                         f"a process is left after {how}")

    def close_about(self, app, via):
        s = self.session
        about = s.wait_window(ABOUT_TITLE)
        x, y, w, h = s.geometry(about)
        sw, sh = s.screen_size()
        self.assertLessEqual(abs(x - (sw - w) / 2) + abs(y - (sh - h) / 2), 2,
                             f"the about window from {via} is not centred")
        app.click_about_accept(about)
        s.wait_gone(ABOUT_TITLE)

    # -- the day -----------------------------------------------------------------

    def test_a_users_day(self):
        app, s = self.app, self.session
        t = tpp(self.dpi)
        sw, sh = s.screen_size()
        # the tray window outlives each run, so a left-over icon would show
        app.keep_desktop()

        with self.step("first start in a fresh folder"):
            self.assertFalse(app.settings_file.exists())
            prog = app.start(channels=CHANNELS)
            app.wait_tray_icons(1)
            self.assertEqual(processes_named(s, "talvo.exe"), [prog.pid])
            self.eventually(lambda: app.settings_file.exists() and app.settings(),
                            stored(True, False), what="Settings.kvr beside talvo.exe")
            self.assertIsNone(app.run_value("HKLM"))

        with self.step("the panel slides in, out and in again"):
            x, y, w, h = app.panel_geometry(prog)
            self.assertEqual(x, sw, "placed with its left edge on the screen's right edge")
            self.assertLessEqual(abs(w - 780 / t), 0.5)
            self.assertLessEqual(abs(sh - (y + h) - 500 / t), 1)
            self.assertEqual(app.dock(prog), (sw - 300 / t, y, w, h),
                             "docked 300 twips in at its designed width")
            parked = app.park(prog)
            self.assertEqual((parked[0], parked[1], parked[3]), (sw, y, h))
            self.assertLessEqual(abs(parked[2] - 255 / t), 0.5, "parked 255 twips wide")
            docked = app.dock(prog)
            self.assertEqual(docked, (sw - 300 / t, y, parked[2], h))

        with self.step('"&A" and "&C"'):
            app.click_panel("open", docked)
            app.click_panel("close", docked)
            self.eventually(lambda: mci_commands(prog), [(OPEN, 127, 0), (CLOSED, 127, 0)],
                            what="the drive commands")

        with self.step("options from the cyan square: a change, then cancel"):
            before = app.settings_file.read_bytes()
            os.utime(app.settings_file, OLD)
            win = self.open_options(app, prog, "panel")
            self.eventually(lambda: app.check_boxes(win), (True, False),
                            what="the first-run boxes")
            self.set_boxes(app, win, (False, True))
            app.click_options(win, "cancel")
            s.wait_gone(OPTIONS_TITLE)
            self.assertEqual(app.settings_file.read_bytes(), before)
            self.assertEqual(app.settings_file.stat().st_mtime, OLD[1], "nothing written")
            self.assertIsNone(app.run_value("HKLM"))
            self.assertEqual(app.tray_icons(), 1)

        with self.step("options from the icon: both boxes on"):
            win = self.open_options(app, prog, "icon")
            self.eventually(lambda: app.check_boxes(win), (True, False),
                            what="the cancelled change undone")
            self.accept(app, win, (True, True))

        with self.step('options from the menu, "&Sobre mi", autostart off'):
            win = self.open_options(app, prog, "menu")
            self.eventually(lambda: app.check_boxes(win), (True, True), what="the boxes kept")
            app.click_options(win, "about")
            self.close_about(app, '"&Sobre mi"')
            self.assertEqual(s.find_windows(OPTIONS_TITLE), [win], "the options stay open")
            self.accept(app, win, (True, False))

        with self.step('the about window from the menu\'s "Sobre el autor"'):
            app.choose_tray_item(2)
            s.wait_window(ABOUT_TITLE)
            self.assertEqual(s.find_windows(OPTIONS_TITLE), [], "only the about window shows")
            self.close_about(app, "the menu")

        with self.step("a second copy is refused"):
            before = app.settings_file.read_bytes()
            os.utime(app.settings_file, OLD)
            shown = set(s.find_windows("."))
            second = app.start(channels=CHANNELS, wait_placed=False)
            box = s.wait_window(REFUSAL_TITLE)
            self.eventually(lambda: msgbox_prompts(second), [REFUSAL], what="its prompt")
            self.assertEqual(set(s.find_windows(".")) - shown, {box}, "only the box is new")
            bx, by, bw, _ = s.geometry(box)
            app.give_keyboard(box, (bx + bw // 2, by + 10))  # on its caption
            s.key("Return")
            second.wait(timeout=10)
            s.wait_gone(REFUSAL_TITLE)
            self.assertEqual(processes_named(s, "talvo.exe"), [prog.pid])
            self.assertEqual(app.tray_icons(), 1)
            self.assertEqual(app.dock(prog)[0], sw - 300 / t, "the first copy still docks")
            self.assertEqual(app.settings_file.read_bytes(), before)
            self.assertEqual(app.settings_file.stat().st_mtime, OLD[1])

        with self.step("icon off, autostart on; then both off"):
            for want in ((False, True), (False, False)):
                win = self.open_options(app, prog, "panel")
                self.accept(app, win, want)
            self.assertTrue(prog.alive())
            self.assertEqual(msgbox_prompts(prog), [], "no message all day")

        with self.step("the quit square ends the first run"):
            app.click_panel("quit", app.dock(prog))
            self.assert_ended(app, prog, "the quit square")

        with self.step("the second run keeps the icon off"):
            before = app.settings_file.read_bytes()
            # with no icon nothing of the panel is there to see until it shows
            prog = app.start(channels=CHANNELS, wait_placed=False)
            x, y, w, h = app.dock(prog)
            self.assertEqual((x, w), (sw - 300 / t, round(780 / t)),
                             "the panel still comes at the corner")
            self.assertEqual(app.tray_icons(), 0)
            win = self.open_options(app, prog, "panel")
            self.eventually(lambda: app.check_boxes(win), (False, False),
                            what="the stored boxes")
            self.assertEqual(app.settings_file.read_bytes(), before, "start-up wrote nothing")
            self.accept(app, win, (True, True))

        with self.step("Alt+F4 on the panel ends the second run"):
            app.give_keyboard(app.panel(prog), app.panel_point("blank", app.dock(prog)))
            s.key("alt+F4")
            self.assert_ended(app, prog, "Alt+F4")

        with self.step("the third run brings the icon back"):
            prog = app.start(channels=CHANNELS)
            app.wait_tray_icons(1)
            win = self.open_options(app, prog, "icon")
            self.eventually(lambda: app.check_boxes(win), (True, True),
                            what="the stored boxes")
            app.click_options(win, "cancel")
            s.wait_gone(OPTIONS_TITLE)
            self.assert_applied(app, (True, True))

        with self.step('"&Cerrar" ends the third run'):
            app.choose_tray_item(1)
            self.assert_ended(app, prog, '"&Cerrar"')

        with self.step("a copy named talvora.exe cannot set autostart"):
            copy = Talvo(s, folder="Program Files/Talvora Copia", name="talvora.exe")
            registered = app.run_value("HKLM")
            prog = copy.start(channels=CHANNELS)
            copy.wait_tray_icons(1)
            self.eventually(lambda: copy.settings_file.exists() and copy.settings(),
                            stored(True, False), what="its own Settings.kvr")
            win = self.open_options(copy, prog, "panel")
            self.set_boxes(copy, win, (True, True))
            copy.click_options(win, "accept")
            self.eventually(lambda: msgbox_prompts(prog), [NOT_FOUND], what="the message")
            box = s.wait_for(lambda: [w for w in s.find_windows(PANEL_TITLE)
                                      if w != copy.panel(prog)], what="the message box")[0]
            bx, by, bw, _ = s.geometry(box)
            copy.give_keyboard(box, (bx + bw // 2, by + 10))  # on its caption
            s.key("Return")
            s.wait_for(lambda: box not in s.find_windows(PANEL_TITLE), what="the box to close")
            self.eventually(copy.settings, stored(True, False),
                            what="EJECUTARALINI left as it was")
            self.assertEqual(app.run_value("HKLM"), registered, "the Run value left as it was")
            self.assertEqual(app.settings(), stored(True, True), "talvo.exe's own file untouched")
            self.assertEqual(s.find_windows(OPTIONS_TITLE), [])
            self.assertEqual(copy.tray_icons(), 1)
            copy.click_panel("quit", copy.dock(prog))
            self.assert_ended(copy, prog, "the quit square")


class UserDayAt96Dpi(UserDay, TalvoTestCase):
    dpi = 96


class UserDayAt120Dpi(UserDay, TalvoTestCase):
    dpi = 120


class UserDayAt144Dpi(UserDay, TalvoTestCase):
    dpi = 144


if __name__ == "__main__":
    unittest.main(verbosity=2)
