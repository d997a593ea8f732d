"""Starting talvo.exe: the settings file it makes beside itself on the first
start, the refusal of a second copy, copies started together, and a start
that finds its settings."""

import os
import subprocess
import time
import unittest

from talvo import PANEL_TITLE, REFUSAL_TITLE, Talvo, TalvoTestCase, msgbox_prompts, tpp

REFUSAL = "Este programa ya esta ejecutandose y no sera ejecutado nuevamente ;)"
FIRST_RUN = [
    ("GENERAL", "EXISTEESTEARCHIVO", "1"),
    ("PREFERENCIAS", "MOSTRARENBARRA", "1"),
    ("PREFERENCIAS", "EJECUTARALINI", "0"),
]


class StartUp(TalvoTestCase):
    # spaces in the folder names, and started from another folder (drive C:)
    folder = "Program Files/Mis Programas/Talvo Prueba"

    def test_first_start_writes_the_three_keys_beside_the_executable(self):
        app = self.app
        app.settings_file.unlink(missing_ok=True)
        prog = app.start()
        self.eventually(lambda: app.settings_file.exists() and app.settings(), FIRST_RUN,
                        what="Settings.kvr beside talvo.exe")
        app.wait_tray_icons(1)
        self.assertEqual(sorted(p.name for p in app.dir.iterdir()),
                         ["Settings.kvr", "talvo.exe"])
        self.assertFalse((self.session.drive_c / "Settings.kvr").exists(),
                         "nothing in the folder it was started from")
        win_ini = self.session.drive_c / "windows" / "win.ini"
        if win_ini.exists():
            self.assertNotIn(b"EXISTEESTEARCHIVO", win_ini.read_bytes(),
                             "no settings in the platform's default file")
        self.assertTrue(prog.alive())

    def test_second_copy_is_refused_and_the_first_keeps_running(self):
        app, s = self.app, self.session
        first = app.start()
        app.wait_tray_icons(1)
        stored = app.settings_file.read_bytes()
        os.utime(app.settings_file, (1_000_000_000, 1_000_000_000))
        shown_before = set(s.find_windows("."))

        second = app.start(channels="-all,+msgbox", wait_placed=False)
        box = s.wait_window(REFUSAL_TITLE)
        self.eventually(lambda: msgbox_prompts(second), [REFUSAL], what="the refusal's prompt")
        self.assertEqual(set(s.find_windows(".")) - shown_before, {box},
                         "the refusal box is the only new window")
        self.assertTrue(second.alive(), "waits for the box to be closed")

        s.key("Return")
        second.wait(timeout=10)
        s.wait_gone(REFUSAL_TITLE)

        self.assertTrue(first.alive())
        self.assertEqual(app.tray_icons(), 1, "the first copy's icon, and no other")
        sw, _ = s.screen_size()
        self.assertEqual(app.dock(first)[0], sw - 300 / tpp(self.dpi),
                         "the first copy's panel still docks")
        self.assertEqual(app.settings_file.read_bytes(), stored)
        self.assertEqual(app.settings_file.stat().st_mtime, 1_000_000_000,
                         "the refused copy did not touch the settings")

    def test_a_copy_left_at_its_refusal_box_keeps_out_of_the_way(self):
        app, s = self.app, self.session
        first = app.start()
        app.wait_tray_icons(1)
        refused = app.start(channels="-all,+msgbox", wait_placed=False)
        s.wait_window(REFUSAL_TITLE)
        self.eventually(lambda: msgbox_prompts(refused), [REFUSAL], what="the refusal's prompt")

        # Its panel was never placed: the corner brings it in at its
        # designed top, not over the running copy's panel.
        geo = app.dock(first)
        others = lambda: [w for w in s.find_windows(PANEL_TITLE) if w != app.panel(first)]
        other = s.wait_for(others, timeout=15, what="the refused copy's panel shown")[0]
        sw, _ = s.screen_size()
        ox, oy, ow, oh = s.wait_stable_geometry(other, settle=0.3, timeout=15, also=lambda g: g[0] < sw)
        self.assertLessEqual(oy + oh, geo[1], "above the running copy's panel, not over it")
        self.assertEqual(s.geometry(app.panel(first)), geo, "the running copy's panel stays docked")

    def test_a_copy_left_at_its_refusal_box_holds_no_claim(self):
        app, s = self.app, self.session
        first = app.start()
        app.wait_tray_icons(1)
        refused = app.start(channels="-all,+msgbox", wait_placed=False)
        box = s.wait_window(REFUSAL_TITLE)
        self.eventually(lambda: msgbox_prompts(refused), [REFUSAL], what="the refusal's prompt")

        # The user ends the first copy from its menu; a start now runs,
        # though the refused copy still waits at its box.
        app.choose_tray_item(1)  # "&Cerrar"
        self.assertEqual(first.wait(timeout=15), 0)
        third = app.start(channels="-all,+msgbox", wait_placed=False)
        app.wait_tray_icons(1)
        self.assertEqual(msgbox_prompts(third), [], "not refused")
        self.assertEqual(s.find_windows(REFUSAL_TITLE), [box], "only the one box, still open")
        self.assertTrue(third.alive() and refused.alive())

        bx, by, bw, _ = s.geometry(box)
        app.give_keyboard(box, (bx + bw // 2, by + 10))  # on its caption
        s.key("Return")
        refused.wait(timeout=10)
        self.assertTrue(third.alive())

    def test_start_with_all_keys_and_no_icon_wanted_writes_nothing(self):
        app, s = self.app, self.session
        # values that a first-run write (1 and 0) would change
        app.write_settings([
            ("GENERAL", "EXISTEESTEARCHIVO", "1"),
            ("PREFERENCIAS", "MOSTRARENBARRA", "0"),
            ("PREFERENCIAS", "EJECUTARALINI", "1"),
        ])
        stored = app.settings_file.read_bytes()
        os.utime(app.settings_file, (1_000_000_000, 1_000_000_000))

        prog = app.start()
        sw, _ = s.screen_size()
        geo = app.dock(prog)
        self.assertEqual(geo[0], sw - 300 / tpp(self.dpi), "the panel comes at the corner")
        self.assertEqual(app.tray_icons(), 0, "no tray icon")

        app.click_panel("quit", geo)
        prog.wait(timeout=10)
        self.assertEqual(app.settings_file.read_bytes(), stored)
        self.assertEqual(app.settings_file.stat().st_mtime, 1_000_000_000)


class _StartedTogether(TalvoTestCase):
    """Copies started at (about) the same moment, as a double double-click
    or a logon entry racing the user make them: each copy's walk sees the
    others, and exactly one of them must go on. Each scenario is a class of
    its own, so it has a fresh prefix."""

    def start_together(self, count, gap=0.0):
        app, s = self.app, self.session
        sw, sh = s.screen_size()
        s.mouse_move(sw // 2, sh // 2)
        progs = []
        for i in range(count):
            if i and gap:
                # the stimulus itself: the next double-click comes this much later
                time.sleep(gap)
            progs.append(s.start(app.exe, channels="-all,+msgbox", cwd=str(s.drive_c)))
            progs[-1].panel = None
        return progs

    def warm_up(self):
        """The server and the desktop up and kept, as on a machine in use."""
        self.session.run_wine(["reg", "query", r"HKCU\Software\Wine"], check=True)
        self.app.keep_desktop()

    def close_refusal_boxes(self, progs, count):
        """Wait for `count` refusal boxes and close each one with Return, as
        a user does; return the copies that are left."""
        s = self.session
        s.wait_for(lambda: len(s.find_windows(REFUSAL_TITLE)) >= count, timeout=90,
                   what=f"{count} refusal box(es)")
        for _ in range(count):
            # The boxes stand one on another: the click goes to the one on
            # top, which then gets the keyboard.
            x, y, w, h = s.geometry(s.wait_window(REFUSAL_TITLE))
            s.mouse_move(x + w // 2, y + h // 3)
            box = s.wait_for(lambda: self.window_under_pointer(), what="the box on top")
            self.app.give_keyboard(box, (x + w // 2, y + h // 3))
            s.key("Return")
            s.wait_for(lambda: box not in s.find_windows(REFUSAL_TITLE), timeout=10,
                       what="the box to close")
        self.eventually(lambda: sum(p.alive() for p in progs), 1, timeout=20,
                        what="copies running after the boxes are closed")
        return [p for p in progs if p.alive()]

    def window_under_pointer(self):
        res = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.session.env(),
                             capture_output=True, text=True, timeout=30)
        vals = dict(line.split("=", 1) for line in res.stdout.split() if "=" in line)
        win = int(vals.get("WINDOW", "0"))
        return win if win in self.session.find_windows(REFUSAL_TITLE) else None

    def check_exactly_one_runs(self, progs):
        app, s = self.app, self.session
        count = len(progs)
        (left,) = self.close_refusal_boxes(progs, count - 1)
        refused = [p for p in progs if p is not left]
        for p in refused:
            self.assertEqual(msgbox_prompts(p), [REFUSAL], "the refusal, once, and nothing else")
        self.assertEqual(msgbox_prompts(left), [], "the copy that goes on shows no box")
        app.wait_tray_icons(1)
        self.assertEqual(s.find_windows(REFUSAL_TITLE), [], "no box left or come later")
        sw, _ = s.screen_size()
        self.assertEqual(app.dock(left)[0], sw - 300 / tpp(self.dpi), "its panel docks")
        self.assertTrue(left.alive())
        self.assertEqual(app.settings(), FIRST_RUN, "one first-run file, whole")


class TwoStartedTogether(_StartedTogether):
    def test_two_at_the_same_instant(self):
        self.warm_up()
        self.check_exactly_one_runs(self.start_together(2))


class TenStartedTogether(_StartedTogether):
    def test_ten_at_the_same_instant(self):
        self.warm_up()
        self.check_exactly_one_runs(self.start_together(10))


class TwoStartedOnAColdPrefix(_StartedTogether):
    def test_two_a_tenth_of_a_second_apart_as_the_first_programs(self):
        # nothing has run in this prefix yet: both start the server's world
        self.check_exactly_one_runs(self.start_together(2, gap=0.1))


class CopyUnderAnotherName(_StartedTogether):
    def test_runs_beside_talvo_exe_whichever_starts_first(self):
        # The walk looks for "talvo.exe" only: a renamed copy is never
        # counted, though it takes the mutex too.
        app, s = self.app, self.session
        renamed = Talvo(s, folder="Program Files/Otra", name="Copia de talvo.exe")
        for first, second in ((app, renamed), (renamed, app)):
            one = first.start(channels="-all,+msgbox")
            first.wait_tray_icons(1)
            two = second.start(channels="-all,+msgbox")
            app.wait_tray_icons(2)
            self.assertEqual(msgbox_prompts(one) + msgbox_prompts(two), [], "no refusal")
            self.assertTrue(one.alive() and two.alive())
            app.end_all()
            app.keep_desktop()

        # and beside a renamed copy that came first, copies started together
        # still leave exactly one talvo.exe
        renamed.start()
        progs = self.start_together(2)
        (left,) = self.close_refusal_boxes(progs, 1)
        app.wait_tray_icons(2)
        self.assertEqual(msgbox_prompts(left), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
