"""The installer under Wine where the world is not a fresh prefix: an
upgrade over a program that another process holds, a folder that holds the
user's own files or only what Talvora leaves, installs that fail on a full
disk and their retries, folders given with /D= that do not exist yet, the
Run value in other spellings of the program's path, per-user settings
another copy uses, an install that lost its record, and an installer
started as SYSTEM."""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from faults import fill_up
from installed import ROOT, UNINSTALL_KEY, InstallerSession, project_version, run_value_data, tree
from talvo import PANEL_TITLE, REFUSAL_TITLE, RUN_KEY, RUN_VALUE, Talvo, msgbox_prompts, tool_path

OLD_HELP = b"la ayuda de la version instalada\r\n"


class InstallerCases(InstallerSession):

    def setup_code(self, *args, env=None):
        prog = self.s.start(self.setup, args, cwd=str(self.s.drive_c), env=env)
        return prog.wait(timeout=120), prog

    def uninstall(self, folder):
        un = self.s.start(folder / "Desinstalar.exe", ["/S"], cwd=str(self.s.drive_c))
        self.assertEqual(un.wait(timeout=120), 0, un.log())
        # It goes on from its copy in %TEMP%: done once the entry is gone.
        self.s.wait_for(lambda: self.entry() is None, timeout=60, what="the uninstall done")
        self.s.wait_for(lambda: not (folder / "Desinstalar.exe").exists(), timeout=30,
                        what="the uninstaller gone")

    def as_older_version(self):
        """Marks the installed copy as an older version would have left it."""
        (self.folder / "Ayuda.txt").write_bytes(OLD_HELP)
        self.s.reg_add(UNINSTALL_KEY, "DisplayVersion", "REG_SZ", "1.0.0")

    def assert_left_whole(self, code, prog):
        self.assertEqual(code, 2, f"a silent upgrade that cannot replace the program fails: {prog.log()}")
        self.assertEqual((self.folder / "Ayuda.txt").read_bytes(), OLD_HELP, "no new file among the old")
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", "1.0.0"), "the entry as it was")

    # -- 1. an upgrade that cannot replace the program ---------------------------

    def test_an_upgrade_over_a_held_program_fails_and_leaves_the_installed_version_whole(self):
        s = self.s
        self.assertEqual(self.setup_code("/S")[0], 0)
        self.as_older_version()
        exe = self.folder / "talvo.exe"
        before = exe.read_bytes()
        # A scanner or a backup tool holding the program, sharing nothing.
        holder = Talvo(s, installed=exe).hold(exe, 120000)
        code, prog = self.setup_code("/S")
        self.assert_left_whole(code, prog)
        self.assertTrue(holder.alive(), "the holder is left alone")
        self.assertEqual(exe.read_bytes(), before)
        self.assertEqual(s.find_windows(PANEL_TITLE, visible=False), [], "nothing started")

    def test_an_upgrade_with_a_refused_copys_box_open_fails_and_starts_the_closed_copy_again(self):
        s = self.s
        self.assertEqual(self.setup_code("/S")[0], 0)
        self.as_older_version()
        app = self.installed_app()
        first = app.start()
        app.wait_tray_icons(1)
        # A second start: its box stays open, and it shows no panel.
        refused = app.start(wait_placed=False)
        s.wait_window(REFUSAL_TITLE, timeout=30)
        code, prog = self.setup_code("/S")
        self.assert_left_whole(code, prog)
        self.assertEqual(first.wait(timeout=30), 0, "the copy with a panel quit as its quit does")
        self.assertTrue(refused.alive(), "the refused copy is not killed")
        s.wait_for(lambda: s.find_windows(PANEL_TITLE, visible=False), timeout=30,
                   what="the closed copy started again")

    def test_an_upgrade_of_an_install_that_kept_no_record_replaces_its_files(self):
        # The installer of 1.0.0 kept no record of what it put: its files are
        # the program's own names beside its uninstaller.
        self.assertEqual(self.setup_code("/S")[0], 0)
        (self.folder / "Desinstalar.ini").unlink()
        self.as_older_version()
        (self.folder / "notas.txt").write_bytes(b"mis notas\r\n")
        code, prog = self.setup_code("/S")
        self.assertEqual(code, 0, prog.log())
        self.assertEqual((self.folder / "Ayuda.txt").read_bytes(),
                         (ROOT / "resources" / "Ayuda.txt").read_bytes(), "the new help")
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", project_version()))
        self.uninstall(self.folder)
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["notas.txt"])

    def test_an_upgrade_on_a_full_disk_puts_the_old_files_back(self):
        s = self.s
        self.assertEqual(self.setup_code("/S")[0], 0)
        self.as_older_version()
        exe = self.folder / "talvo.exe"
        before = {p.name: p.read_bytes() for p in self.folder.iterdir()}
        # The folder moves to a small tmpfs (the tests run as root here),
        # whose room a filler then takes: the first new file cannot be written.
        mount = tempfile.mkdtemp(prefix="talvora-full-")
        self.addCleanup(os.rmdir, mount)
        size = (sum(len(b) for b in before.values()) // 4096 + 64) * 4096
        res = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", mount], capture_output=True)
        if res.returncode != 0:
            self.skipTest("no tmpfs can be mounted here: " + res.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", mount], capture_output=True)
        shutil.copytree(self.folder, mount, dirs_exist_ok=True)
        shutil.rmtree(self.folder)
        os.symlink(mount, self.folder)
        self.addCleanup(os.unlink, self.folder)
        fill_up(mount)
        code, prog = self.setup_code("/S")
        self.assert_left_whole(code, prog)
        after = {p.name: p.read_bytes() for p in self.folder.iterdir() if p.name != "relleno"}
        self.assertEqual(after, before, "the installed files as they were, nothing put aside left")
        self.assertEqual(exe.read_bytes(), before["talvo.exe"])

    # -- 2. the user's files ---------------------------------------------------

    def users_folder(self):
        # /D= takes no quotes: a name without blanks.
        folder = self.s.drive_c / "users" / "Public" / "MisCosas"
        folder.mkdir(parents=True)
        files = {"LEAME.txt": b"mi propio leame\r\n",
                 "~kvr1234.tmp": b"mi archivo\r\n",
                 "~kvrnota.tmp": b"otra nota\r\n",
                 "notas.txt": b"notas\r\n"}
        for name, data in files.items():
            (folder / name).write_bytes(data)
        return folder, files

    def assert_silent_install_refused(self, folder, files):
        """A silent install into `folder` exits 3 and changes nothing: the
        folder, the user's files, no uninstall entry, no shortcut."""
        before = tree(folder)
        code, prog = self.setup_code("/S", "/D=" + self.s.windows_path(folder))
        self.assertEqual(code, 3, prog.log())
        self.assertEqual(tree(folder), before)
        self.assert_files(folder, files)
        self.assertIsNone(self.entry())
        self.assertFalse(self.shortcut.exists())

    def assert_files(self, folder, files):
        for name, data in files.items():
            self.assertEqual((folder / name).read_bytes(), data, f"the user's {name}")

    def test_a_silent_install_into_a_folder_of_the_users_files_is_refused(self):
        folder, files = self.users_folder()
        self.assert_silent_install_refused(folder, files)

    def test_an_install_the_user_agrees_to_takes_none_of_the_users_files(self):
        s = self.s
        folder, files = self.users_folder()
        # +text: what the pages draw.
        prog = s.start(self.setup, ["/D=" + s.windows_path(folder)], channels="-all,+msgbox,+text",
                       cwd=str(s.drive_c))
        # The caption has an accent, which xdotool's pattern cannot take.
        title = r"^Instalaci.+ de Talvora .*$"
        win = s.wait_window(title, timeout=60)
        x, y, w, h = s.wait_stable_geometry(win)
        s.click_at(x + w // 2, y + h // 3)
        s.key("Return")  # the welcome page's "Siguiente"
        s.key("Return")  # the folder's page: the question comes
        box = s.wait_for(lambda: [b for b in s.find_windows(title) if b != win], timeout=30,
                         what="the question's box")[0]
        self.assertIn("ya tiene archivos", prog.log())
        subprocess.run(["xdotool", "windowfocus", "--sync", str(box)], env=s.env(), capture_output=True,
                       timeout=30)
        s.key("y")  # "Yes"
        s.wait_for(lambda: self.entry() is not None and (folder / "Desinstalar.exe").exists(), timeout=60,
                   what="installed")
        # The last page says what a first-start balloon says, which may never
        # be seen: where the panel is, and the square that opens the options.
        s.wait_for(lambda: "Su panel espera en la esquina inferior derecha" in prog.log(), timeout=30,
                   what="the last page")
        self.assertIn("El cuadrado peque\\00f1o de la izquierda", prog.log())
        # No copy ran: starting one is offered.
        self.assertIn("Iniciar Talvora", prog.log())
        s.wait_stable_geometry(win)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(win)], env=s.env(), capture_output=True,
                       timeout=30)
        s.key("Return")  # "Terminar"
        self.assertEqual(prog.wait(timeout=60), 0, prog.log())
        self.assert_files(folder, files)
        for name in ("talvo.exe", "Ayuda.txt", "LICENSE.txt"):
            self.assertTrue((folder / name).exists(), name)
        # What a killed save of the program leaves beside its settings.
        (folder / "~kvr0A1B.tmp").write_bytes(b"[GENERAL]\r\n")

        Talvo(s, installed=folder / "talvo.exe").end_all()
        self.uninstall(folder)
        self.assert_files(folder, files)
        self.assertEqual(sorted(p.name for p in folder.iterdir()), sorted(files),
                         "what the installer put, and the program's scratch file, gone")

    def test_the_last_page_offers_no_start_once_the_closed_copy_is_started_again(self):
        s = self.s
        self.assertEqual(self.setup_code("/S")[0], 0)
        app = self.installed_app()
        first = app.start()
        app.wait_tray_icons(1)
        old_pids = self.panel_pids()
        # +text: what the pages draw.
        prog = s.start(self.setup, [], channels="-all,+text", cwd=str(s.drive_c))
        title = r"^Instalaci.+ de Talvora .*$"
        win = s.wait_window(title, timeout=60)
        x, y, w, h = s.wait_stable_geometry(win)
        s.click_at(x + w // 2, y + h // 3)
        s.key("Return")  # the welcome page's "Siguiente"
        s.key("Return")  # the folder's page: Talvora is installed there
        s.wait_for(lambda: "Su panel espera en la esquina inferior derecha" in prog.log(), timeout=60,
                   what="the last page")
        self.assertEqual(first.wait(timeout=30), 0, "the running copy quit as its quit does")
        s.wait_for(lambda: self.panel_pids() - old_pids, timeout=30, what="the installed copy started again")
        s.wait_stable_geometry(win)
        self.assertIn("Leer la ayuda", prog.log())
        self.assertNotIn("Iniciar Talvora", prog.log(), "no start offered: it is started")
        subprocess.run(["xdotool", "windowfocus", "--sync", str(win)], env=s.env(), capture_output=True,
                       timeout=30)
        s.key("Return")  # "Terminar"
        self.assertEqual(prog.wait(timeout=60), 0, prog.log())
        app.wait_tray_icons(1)
        self.assertEqual(s.find_windows(REFUSAL_TITLE), [], "one copy runs")

    # A folder where the user unpacked an older release's archive: its
    # talvo.exe is the user's, and an install that kept it would report
    # success with the old program behind the new shortcut and entry.
    ARCHIVE_COPY = {"talvo.exe": b"MZ el talvo.exe de una version anterior\r\n",
                    "Ayuda.txt": b"la ayuda anterior\r\n",
                    "LEAME.txt": b"el leame anterior\r\n",
                    "LICENSE.txt": b"la licencia\r\n"}

    def folder_with(self, files):
        folder = self.s.drive_c / "users" / "Public" / "Talvora-1.0.0"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, data in files.items():
            (folder / name).write_bytes(data)
        return folder

    def test_a_folder_that_holds_a_program_file_the_installer_did_not_put_is_refused(self):
        cases = [("an archive's copy", self.ARCHIVE_COPY),
                 ("a lone uninstaller", {"Desinstalar.exe": b"MZ otro desinstalador\r\n",
                                         "notas.txt": b"notas\r\n"}),
                 # What an install that went on beside an archive's copy left:
                 # its record, which does not name that talvo.exe.
                 ("a record without the program", dict(self.ARCHIVE_COPY, **{
                     "Desinstalar.exe": b"MZ el desinstalador\r\n",
                     "Desinstalar.ini": b"[Instalados]\r\nDesinstalar.exe=1\r\n"}))]
        for what, files in cases:
            with self.subTest(what):
                folder = self.folder_with(files)
                self.assert_silent_install_refused(folder, files)

    def test_the_folder_page_says_an_archives_copy_stays_and_installs_nothing(self):
        s = self.s
        folder = self.folder_with(self.ARCHIVE_COPY)
        prog = s.start(self.setup, ["/D=" + s.windows_path(folder)], channels="-all,+msgbox",
                       cwd=str(s.drive_c))
        title = r"^Instalaci.+ de Talvora .*$"
        win = s.wait_window(title, timeout=60)
        x, y, w, h = s.wait_stable_geometry(win)
        s.click_at(x + w // 2, y + h // 3)
        s.key("Return")  # the welcome page's "Siguiente"
        s.key("Return")  # the folder's page
        box = s.wait_for(lambda: [b for b in s.find_windows(title) if b != win], timeout=30,
                         what="the folder's message")[0]
        # On the folder's page, naming the file, and no question to agree to.
        self.assertEqual(len(msgbox_prompts(prog)), 1, prog.log())
        prompt = msgbox_prompts(prog)[0]
        self.assertIn("ya tiene un archivo talvo.exe que no puso este instalador", prompt)
        self.assertIn("Elija una carpeta vac\\00eda o nueva", prompt)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(box)], env=s.env(), capture_output=True,
                       timeout=30)
        s.key("Return")  # "Aceptar": back on the folder's page
        s.wait_for(lambda: box not in s.find_windows(title), timeout=30, what="the message closed")
        self.assertTrue(prog.alive(), "still on the folder's page")
        # Cancelled there, and confirmed.
        subprocess.run(["xdotool", "windowfocus", "--sync", str(win)], env=s.env(), capture_output=True,
                       timeout=30)
        s.key("Escape")
        quit_box = s.wait_for(lambda: [b for b in s.find_windows(title) if b != win], timeout=30,
                              what="the question to quit")[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", str(quit_box)], env=s.env(),
                       capture_output=True, timeout=30)
        s.key("y")
        self.assertNotEqual(prog.wait(timeout=60), 0, prog.log())
        self.assert_files(folder, self.ARCHIVE_COPY)
        self.assertEqual(sorted(p.name for p in folder.iterdir()), sorted(self.ARCHIVE_COPY))
        self.assertIsNone(self.entry())
        self.assertFalse(self.shortcut.exists())

    # -- a folder of what Talvora leaves --------------------------------------

    LEFT_SETTINGS = b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=0\r\n"

    def test_a_folder_that_holds_only_what_talvora_leaves_installs_without_a_question(self):
        s = self.s
        settings = {"Settings.kvr": self.LEFT_SETTINGS}
        cases = [("only its settings", settings, 0),
                 ("with a scratch file", dict(settings, **{"~kvr1A2B.tmp": b"[GENERAL]\r\n"}), 0),
                 ("a user's file beside them", dict(settings, **{"notas.txt": b"notas\r\n"}), 3),
                 ("a name like a scratch file's", dict(settings, **{"~kvrnota.tmp": b"otra nota\r\n"}), 3)]
        for what, files, expected in cases:
            with self.subTest(what):
                folder = self.folder_with(files)
                if expected == 3:
                    self.assert_silent_install_refused(folder, files)
                    continue
                code, prog = self.setup_code("/S", "/D=" + s.windows_path(folder))
                self.assertEqual(code, 0, prog.log())
                self.assertEqual((folder / "Settings.kvr").read_bytes(), self.LEFT_SETTINGS, "byte for byte")
                self.assertTrue((folder / "talvo.exe").exists())
                # The settings are the program's: a silent uninstall takes them,
                # and the folder with them.
                self.uninstall(folder)
                self.assertFalse(folder.exists(), "nothing left")

    # -- a full disk ---------------------------------------------------------

    def full_disk(self):
        """C:\\Lleno, a folder on a small tmpfs whose room a filler takes; the
        filler's path, to be removed for a retry with room."""
        mount = tempfile.mkdtemp(prefix="talvora-full-")
        self.addCleanup(os.rmdir, mount)
        res = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", mount], capture_output=True)
        if res.returncode != 0:
            self.skipTest("no tmpfs can be mounted here: " + res.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", "-l", mount], capture_output=True)
        link = self.s.drive_c / "Lleno"
        os.symlink(mount, link)
        self.addCleanup(os.unlink, link)
        return link

    def assert_retry_installs_and_starts(self, folder, filler):
        os.unlink(filler)
        code, prog = self.setup_code("/S", "/D=" + self.s.windows_path(folder))
        self.assertEqual(code, 0, f"the retry with room installs: {prog.log()}")
        self.assertEqual((folder / "talvo.exe").read_bytes(),
                         Path(os.environ["TALVO_EXE"]).read_bytes())
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", project_version()))
        app = Talvo(self.s, installed=folder / "talvo.exe")
        app.start()
        app.wait_tray_icons(1)
        app.end_all()

    def test_a_fresh_install_on_a_full_disk_leaves_nothing_and_a_retry_installs(self):
        disk = self.full_disk()
        folder = disk / "Talvora"
        filler = fill_up(str(disk))
        code, prog = self.setup_code("/S", "/D=" + self.s.windows_path(folder))
        self.assertEqual(code, 2, prog.log())
        self.assertEqual(sorted(p.name for p in disk.iterdir()), ["relleno"], "the folder it made gone too")
        self.assertIsNone(self.entry())
        self.assertFalse(self.shortcut.exists())
        self.assert_retry_installs_and_starts(folder, filler)

    def test_an_upgrade_of_1_0_0_on_a_full_disk_leaves_it_as_it_was_and_a_retry_installs(self):
        disk = self.full_disk()
        folder = disk / "Talvora"
        self.assertEqual(self.setup_code("/S", "/D=" + self.s.windows_path(folder))[0], 0)
        # As 1.0.0's installer left it: no record.
        (folder / "Desinstalar.ini").unlink()
        (folder / "Ayuda.txt").write_bytes(OLD_HELP)
        self.s.reg_add(UNINSTALL_KEY, "DisplayVersion", "REG_SZ", "1.0.0")
        before = {p.name: p.read_bytes() for p in folder.iterdir()}
        filler = fill_up(str(disk))
        code, prog = self.setup_code("/S", "/D=" + self.s.windows_path(folder))
        self.assertEqual(code, 2, prog.log())
        self.assertEqual({p.name: p.read_bytes() for p in folder.iterdir()}, before,
                         "the old files as they were, and no record (an empty one would refuse every retry)")
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", "1.0.0"))
        self.assert_retry_installs_and_starts(folder, filler)
        self.assertTrue((folder / "Desinstalar.ini").exists())
        self.assertEqual((folder / "Ayuda.txt").read_bytes(),
                         (ROOT / "resources" / "Ayuda.txt").read_bytes(), "the new help")

    # -- no record -----------------------------------------------------------

    def test_without_a_record_the_uninstall_takes_only_a_releases_files(self):
        self.assertEqual(self.setup_code("/S")[0], 0)
        (self.folder / "Desinstalar.ini").unlink()
        users = {"LEAME.txt": b"mi propio leame\r\n",
                 "LICENSE.txt": (self.folder / "LICENSE.txt").read_bytes() + b"\r\n"}
        for name, data in users.items():
            (self.folder / name).write_bytes(data)
        self.uninstall(self.folder)
        self.assert_files(self.folder, users)
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), sorted(users),
                         "this release's talvo.exe and Ayuda.txt and the uninstaller gone")

        # -- 4. folders given with /D= ---------------------------------------------

    def test_a_d_folder_and_the_parents_the_install_made_go_with_the_uninstall(self):
        s = self.s
        existing = s.drive_c / "Existente"
        existing.mkdir()
        cases = [("three new folders", s.drive_c / "Nueva" / "Honda" / "Talvora", s.drive_c / "Nueva"),
                 ("in a folder that was there", existing / "Talvora", existing / "Talvora")]
        for what, folder, made in cases:
            with self.subTest(what):
                code, prog = self.setup_code("/S", "/D=" + s.windows_path(folder))
                self.assertEqual(code, 0, prog.log())
                self.assertTrue((folder / "talvo.exe").exists())
                # Windows' list of programs shows the day of the install.
                kind, day = self.entry()["InstallDate"]
                today = datetime.date.today()
                self.assertEqual(kind, "REG_SZ")
                self.assertIn(day, {(today - datetime.timedelta(days=d)).strftime("%Y%m%d") for d in (0, 1)})
                self.uninstall(folder)
                self.assertFalse(made.exists(), f"{made} gone")
                self.assertTrue(existing.exists(), "a folder that was there stays")

    # -- 4. the Run value in any spelling, the settings another copy uses -------

    def short_path(self, path):
        res = self.s.run_wine(["cmd", "/c", "for %I in (\"" + self.s.windows_path(path) + "\") do @echo %~sI"])
        return res.stdout.strip()

    def test_the_run_value_naming_this_copy_goes_in_any_spelling_of_its_path(self):
        s = self.s
        exe = self.folder / "talvo.exe"
        cases = [("upper case", lambda: '"' + s.windows_path(exe).upper() + '"'),
                 ("short names", lambda: self.short_path(exe)),
                 ("through %LOCALAPPDATA%", lambda: '"%LOCALAPPDATA%\\Programs\\Talvora\\talvo.exe"'),
                 ("a detour", lambda: '"' + s.windows_path(self.folder.parent) + '\\..\\Programs\\Talvora\\talvo.exe"')]
        for what, spelling in cases:
            with self.subTest(what):
                self.assertEqual(self.setup_code("/S")[0], 0)
                data = spelling()
                self.assertNotEqual(data.strip('"'), s.windows_path(exe), "another spelling")
                s.reg_add(f"HKCU\\{RUN_KEY}", RUN_VALUE, "REG_SZ", data)
                self.uninstall(self.folder)
                self.assertIsNone(run_value_data(s, "HKCU", 32), f"{data} removed")

    def test_an_uninstall_that_cannot_remove_the_machines_run_value_says_so(self):
        s = self.s
        self.assertEqual(self.setup_code("/S")[0], 0)
        # As a copy run as administrator wrote it; this user may not change
        # the machine's key.
        data = '"' + s.windows_path(self.folder / "talvo.exe").lower() + '"'
        s.reg_add(f"HKLM\\{RUN_KEY}", RUN_VALUE, "REG_SZ", data)
        self.assertEqual(Talvo(s, installed=self.folder / "talvo.exe").tool("lockrun"), 0)
        # Run in place (_?=), as a script that wants the result does: a
        # silent uninstall started otherwise ends at once and goes on from
        # its copy in %TEMP%.
        un = s.start(self.folder / "Desinstalar.exe", ["/S", "_?=" + s.windows_path(self.folder)],
                     cwd=str(s.drive_c))
        self.assertEqual(un.wait(timeout=120), 5, "the uninstall says a Run value stayed")
        self.assertIsNone(self.entry(), "the rest uninstalled")
        self.assertFalse((self.folder / "talvo.exe").exists())
        self.assertEqual(run_value_data(s, "HKLM", 32), data, "the value stays")

    def test_per_user_settings_another_copy_uses_stay(self):
        s = self.s
        own = self.local_appdata / "Talvora" / "Settings.kvr"
        stored = b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n"
        other = s.install(os.environ["TALVO_EXE"], folder="Portable")
        cases = [("another copy starts at logon",
                  lambda: s.reg_add(f"HKCU\\{RUN_KEY}", RUN_VALUE, "REG_SZ", f'"{s.windows_path(other)}"'),
                  None),
                 ("they were there before the install", None,
                  lambda: s.reg_delete(f"HKCU\\{RUN_KEY}", RUN_VALUE))]
        for what, after, before in cases:
            with self.subTest(what):
                if before:
                    before()
                    own.parent.mkdir(parents=True, exist_ok=True)
                    own.write_bytes(stored)
                self.assertEqual(self.setup_code("/S")[0], 0)
                if after:
                    after()
                    own.parent.mkdir(parents=True, exist_ok=True)
                    own.write_bytes(stored)
                self.uninstall(self.folder)
                self.assertEqual(own.read_bytes(), stored, "kept")

    def test_the_users_folder_goes_only_when_the_installed_copy_carried_its_settings_there(self):
        s = self.s
        own = self.local_appdata / "Talvora"
        stored = b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n"
        # A portable copy on a stick: not running, not started at logon.
        portable = s.install(os.environ["TALVO_EXE"], folder="Lapiz")
        installed = self.folder / "talvo.exe"
        cases = [("the installed copy's", installed, False, False),
                 ("a portable copy's", portable, False, True),
                 ("no record (an older version's)", None, False, True),
                 ("the installed copy's, while another copy runs", installed, True, True)]
        for what, carrier, another_runs, kept in cases:
            with self.subTest(what):
                self.assertEqual(self.setup_code("/S")[0], 0)
                own.mkdir(parents=True, exist_ok=True)
                (own / "Settings.kvr").write_bytes(stored)
                if carrier:
                    self.plant_carrier(carrier)
                other = Talvo(s, installed=portable)
                if another_runs:
                    other.start()
                    other.wait_tray_icons(1)
                self.uninstall(self.folder)
                if kept:
                    self.assertEqual((own / "Settings.kvr").read_bytes(), stored, "kept")
                else:
                    self.assertFalse(own.exists(), "the installed copy's folder gone")
                other.end_all()
                shutil.rmtree(own, ignore_errors=True)

    # -- 3. not as SYSTEM -----------------------------------------------------

    def test_an_installer_run_as_system_refuses(self):
        # Windows gives a process of the SYSTEM account its profile in the
        # system folder. Wine runs everything as one user and takes the
        # profile from no setting a test can change: the installer is built
        # here to take this user's profile for SYSTEM's.
        s = self.s
        profile = s.run_wine(["cmd", "/c", "echo %USERPROFILE%"]).stdout.strip()
        tail = "\\" + profile.rsplit("\\", 1)[1]
        setup = s.drive_c / "as-system-setup.exe"
        subprocess.run([sys.executable, str(ROOT / "cmake" / "make_installer.py"),
                        "--script", str(ROOT / "installer" / "talvora.nsi"), "--version", project_version(),
                        "--icon", str(ROOT / "resources" / "panel.ico"), "--out", str(s.drive_c),
                        "--name", setup.name, "--date", "2026-12-31", "--define", f"SYSTEM_PROFILE_TAIL={tail}",
                        os.environ["TALVO_EXE"], str(ROOT / "resources" / "Ayuda.txt"), str(ROOT / "LEAME.txt"),
                        f"{ROOT / 'LICENSE'}=LICENSE.txt"], check=True, stdout=subprocess.DEVNULL)
        prog = s.start(setup, ["/S"], cwd=str(s.drive_c), channels="-all,+msgbox")
        self.assertEqual(prog.wait(timeout=120), 4, prog.log())
        self.assertIsNone(self.entry())
        self.assertFalse((self.local_appdata / "Programs").exists(), "nothing installed")

if __name__ == "__main__":
    unittest.main()
