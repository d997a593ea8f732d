"""The release's installer (talvora-VERSION-setup.exe) under Wine, as a user
runs it: installed silently into a fresh prefix for the user alone, the
installed program started from there and its autostart accepted, then
uninstalled silently with nothing left; and an install over a running copy,
which ends that copy as its quit does and starts the new one. All of it in a
32-bit prefix and again in a 64-bit one, where the machine's Run key has two
views."""

import os
import re
import subprocess
import unittest
from pathlib import Path

from installed import INSTALLED, InstallerSession, project_version, run_value_data, tree
from talvo import PANEL_TITLE, REFUSAL_TITLE, RUN_KEY, RUN_VALUE, msgbox_prompts, tool_path


class Installer(InstallerSession):
    # -- the tests -------------------------------------------------------------

    def test_silent_install_autostart_and_silent_uninstall_leave_nothing(self):
        s = self.s
        users = s.drive_c / "users"
        before = tree(users)
        self.assertFalse((self.local_appdata / "Programs").exists(), "a fresh prefix")

        self.run_setup("/S")
        # The files, the program the same bytes as built.
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), sorted(INSTALLED))
        self.assertEqual((self.folder / "talvo.exe").read_bytes(),
                         Path(os.environ["TALVO_EXE"]).read_bytes())
        # The shortcut names the installed program.
        link = self.shortcut.read_bytes()
        self.assertIn(b"talvo.exe", link)
        win_exe = s.windows_path(self.folder / "talvo.exe")
        self.assertTrue(win_exe.encode("utf-16-le") in link or win_exe.encode("latin-1") in link,
                        "the shortcut's target is the installed talvo.exe")
        # Beside it, the help's entry, which opens the installed Ayuda.txt.
        help_link = self.shortcut.with_name("Ayuda de Talvora.lnk").read_bytes()
        win_help = s.windows_path(self.folder / "Ayuda.txt")
        self.assertTrue(win_help.encode("utf-16-le") in help_link or win_help.encode("latin-1") in help_link,
                        "the help's entry opens the installed Ayuda.txt")
        # The entry in the user's installed programs.
        entry = self.entry()
        self.assertIsNotNone(entry, "an entry under HKCU's Uninstall key")
        uninstaller = s.windows_path(self.folder / "Desinstalar.exe")
        self.assertEqual(entry["DisplayName"], ("REG_SZ", "Talvora"))
        self.assertEqual(entry["DisplayVersion"], ("REG_SZ", project_version()))
        self.assertEqual(entry["Publisher"], ("REG_SZ", "Talvora"))
        self.assertEqual(entry["DisplayIcon"], ("REG_SZ", win_exe + ",0"))
        self.assertEqual(entry["UninstallString"], ("REG_SZ", f'"{uninstaller}"'))
        self.assertEqual(entry["QuietUninstallString"], ("REG_SZ", f'"{uninstaller}" /S'))
        size_kib = sum(p.stat().st_size for p in self.folder.iterdir()) / 1024
        kind, size = entry["EstimatedSize"]
        self.assertEqual(kind, "REG_DWORD")
        self.assertLessEqual(abs(int(size, 16) - size_kib), 8, f"EstimatedSize {size} KiB")
        # A silent install of a copy that was not running starts nothing.
        self.assertEqual(s.find_windows(PANEL_TITLE, visible=False), [])

        # Started from where it went, its autostart accepted: the Run value
        # names the installed program. A copy in the user's own profile
        # starts for that user alone, under HKCU, even where the machine's
        # key could be written (as here).
        app = self.installed_app()
        prog = app.start()
        app.wait_tray_icons(1)
        self.accept_autostart(app, prog)
        self.assertEqual(run_value_data(s, "HKCU", 32), app.expected_run_data())
        self.assertIsNone(run_value_data(s, "HKLM", 32), "not for every account")
        # What an older version left: a machine value, which the program being
        # 32-bit put in WOW6432Node on 64-bit Windows.
        s.run_wine(["reg", "add", f"HKLM\\{RUN_KEY}", "/v", RUN_VALUE, "/d", app.expected_run_data(),
                    "/f", "/reg:32"], check=True)
        self.assertTrue((self.folder / "Settings.kvr").exists(), "settings beside the program")
        # What the program leaves where it could not write beside itself or
        # the machine's key: settings in the user's folder, the user's Run value.
        own = self.local_appdata / "Talvora"
        own.mkdir()
        (own / "Settings.kvr").write_bytes((self.folder / "Settings.kvr").read_bytes())
        # Carried there by the installed copy, as its record says.
        self.plant_carrier(self.folder / "talvo.exe")
        # And what saves that were killed midway leave: scratch files.
        for folder in (self.folder, own):
            (folder / "~kvr1a2b.tmp").write_bytes(b"[GENERAL]\r\n")
        s.reg_add(f"HKCU\\{RUN_KEY}", RUN_VALUE, "REG_SZ", app.expected_run_data())

        # The quiet uninstall command, as Windows' list of programs runs it,
        # while the program runs.
        quiet = entry["QuietUninstallString"][1]
        m = re.fullmatch(r'"(.*)" (/S)', quiet)
        un = s.start(s.linux_path(m.group(1)), [m.group(2)], cwd=str(s.drive_c))
        self.assertEqual(un.wait(timeout=120), 0, un.log())
        self.assertEqual(prog.wait(timeout=30), 0, "the running copy quit as its quit does")
        # The uninstaller's own copy in %TEMP% goes once it has ended.
        s.wait_for(lambda: tree(users) == before, timeout=30,
                   what="the user's folders as they were before the install")
        self.assertIsNone(self.entry(), "no installed-programs entry")
        for root in ("HKLM", "HKCU"):
            for bits in (32, 64):
                self.assertIsNone(run_value_data(s, root, bits), f"no Run value under {root} ({bits}-bit)")
        # Nothing of it in the registry once Wine has written it out.
        app.end_all()
        for hive in ("user.reg", "system.reg"):
            text = (s.prefix / hive).read_text(encoding="latin-1")
            self.assertNotRegex(text, r"(?i)talvo", f"{hive} names the program")

    def test_install_over_a_running_copy_ends_it_and_starts_the_new_one(self):
        s = self.s
        self.run_setup("/S")
        app = self.installed_app()
        prog = app.start()
        app.wait_tray_icons(1)
        settings = (self.folder / "Settings.kvr").read_bytes()
        old_pids = self.panel_pids()
        self.assertEqual(len(old_pids), 1, "one panel")

        self.run_setup("/S")
        # Ended cleanly (its own quit: exit code 0), not killed.
        self.assertEqual(prog.wait(timeout=30), 0)
        s.wait_for(lambda: self.panel_pids() - old_pids, timeout=30,
                   what="the new copy's panel")
        self.assertEqual(len(self.panel_pids()), 1, "one copy runs")
        app.wait_tray_icons(1)
        self.assertEqual(s.find_windows(REFUSAL_TITLE), [], "no refusal of a second copy")
        self.assertEqual((self.folder / "Settings.kvr").read_bytes(), settings,
                         "the settings stay as they were")

    def test_an_uninstall_asks_before_it_takes_the_settings(self):
        s = self.s
        self.run_setup("/S")
        stored = b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n"
        own = self.local_appdata / "Talvora" / "Settings.kvr"
        own.parent.mkdir()
        for path in (self.folder / "Settings.kvr", own):
            path.write_bytes(stored)
        # Run as a user runs it: its pages, then the question (+msgbox
        # prints each message box's prompt).
        un = s.start(self.folder / "Desinstalar.exe", channels="-all,+msgbox", cwd=str(s.drive_c))
        # The caption has an accent, which xdotool's pattern cannot take.
        win = s.wait_window(r"^Desinstalaci.+ de Talvora ?$", timeout=30)
        x, y, w, h = s.wait_stable_geometry(win)
        s.click_at(x + w // 2, y + h // 3)
        s.key("Return")  # "Desinstalar", the page's default button
        s.wait_for(lambda: msgbox_prompts(un), timeout=30, what="the question")
        self.assertEqual(msgbox_prompts(un), ["\\00bfBorrar tambi\\00e9n la configuraci\\00f3n de Talvora "
                                              "(Settings.kvr)?"])
        box = s.wait_for(lambda: [b for b in s.find_windows(r"^Desinstalaci.+ de Talvora$") if b != win],
                         what="the question's box")[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", str(box)], env=s.env(), capture_output=True,
                       timeout=30)
        s.key("n")  # "No"
        s.wait_for(lambda: not (self.folder / "talvo.exe").exists() and self.entry() is None,
                   timeout=30, what="the program and its entry gone")
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["Settings.kvr"])
        self.assertEqual((self.folder / "Settings.kvr").read_bytes(), stored, "kept as asked")
        self.assertEqual(own.read_bytes(), stored, "kept as asked")
        self.assertFalse(self.shortcut.exists())
        # What the uninstall left is Talvora's own: installing again asks
        # nothing (silently: installs), and the settings stay as they are.
        self.run_setup("/S")
        self.assertTrue((self.folder / "talvo.exe").exists())
        self.assertEqual((self.folder / "Settings.kvr").read_bytes(), stored)

    def test_a_copy_that_will_not_quit_is_not_killed(self):
        s = self.s
        ready = s.logs / "stubborn.txt"
        # A window of the panel's class and title that ignores the close.
        stubborn = s.start(os.environ["TALVO_TOOL"],
                           args=("stubborn", tool_path(s.windows_path(ready)), "120000"),
                           cwd=str(s.drive_c))
        s.wait_for(lambda: ready.exists() or not stubborn.alive(), timeout=20, what="the window shown")
        self.assertTrue(ready.exists(), stubborn.log())
        prog = s.start(self.setup, ["/S"], cwd=str(s.drive_c))
        self.assertEqual(prog.wait(timeout=120), 2, "a silent install that cannot go on fails")
        self.assertTrue(stubborn.alive(), "the copy that would not quit still runs")
        self.assertFalse((self.folder / "talvo.exe").exists(), "nothing installed")
        self.assertIsNone(self.entry())


class Installer64(Installer):
    """The same on 64-bit Windows, and the Run values of both views."""
    arch = "win64"

    def test_uninstall_takes_this_copys_run_values_from_both_views_and_leaves_another_copys(self):
        s = self.s
        self.run_setup("/S")
        exe = s.windows_path(self.folder / "talvo.exe")
        other = s.install(os.environ["TALVO_EXE"], folder="Portable")
        # As older versions wrote it: lowercased, blanks up to 255 characters.
        s.run_wine(["reg", "add", f"HKLM\\{RUN_KEY}", "/v", RUN_VALUE, "/d", exe.lower().ljust(255),
                    "/f", "/reg:32"], check=True)
        s.run_wine(["reg", "add", f"HKLM\\{RUN_KEY}", "/v", RUN_VALUE, "/d", f'"{exe.lower()}"',
                    "/f", "/reg:64"], check=True)
        # Another copy the user keeps and starts at logon.
        kept = f'"{s.windows_path(other).lower()}"'
        s.run_wine(["reg", "add", f"HKCU\\{RUN_KEY}", "/v", RUN_VALUE, "/d", kept, "/f"], check=True)

        un = s.start(self.folder / "Desinstalar.exe", ["/S"], cwd=str(s.drive_c))
        self.assertEqual(un.wait(timeout=120), 0, un.log())
        s.wait_for(lambda: not self.folder.exists(), timeout=30, what="the program's folder gone")
        self.assertIsNone(run_value_data(s, "HKLM", 32), "WOW6432Node's value, in the old form")
        self.assertIsNone(run_value_data(s, "HKLM", 64), "the 64-bit view's value")
        self.assertEqual(run_value_data(s, "HKCU", 64), kept, "another copy's value stays")


if __name__ == "__main__":
    unittest.main()
