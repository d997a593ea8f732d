"""talvo.exe in folders whose names the ANSI code page cannot write, or
writes with double-byte characters, or that hold capitals beyond A-Z, or
that are long: in the default code page and in code page 932. In each the
settings file lands beside the executable, a second start reads it back,
and the autostart value names the executable."""

import os
import subprocess
import tempfile
import unittest

from harness import WineSession
from talvo import OPTIONS_TITLE, RUN_KEY, Talvo, settings_entries, tool_path

DEFAULTS = [
    ("GENERAL", "EXISTEESTEARCHIVO", "1"),
    ("PREFERENCIAS", "MOSTRARENBARRA", "1"),
    ("PREFERENCIAS", "EJECUTARALINI", "0"),
]

# Folders under C:\ (Linux relative paths of drive C:).
LONG = "/".join(["Carpeta de programas número %d con Ñandú" % i for i in range(1, 6)])
FOLDERS = [
    "Программы",
    "Ελληνικά",
    "アプリ",
    "ダウンロード",
    "Canción Ñandú",
    "ÁRBOL/Mis Cosas",
    LONG,
]


def make_japanese_locale():
    """A private glibc locale ja_JP.UTF-8 (Wine's code page 932); None
    where the locale sources are missing."""
    folder = tempfile.mkdtemp(prefix="talvora-locale-")
    res = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8", os.path.join(folder, "ja_JP.UTF-8")],
                         capture_output=True, text=True)
    if not os.path.isdir(os.path.join(folder, "ja_JP.UTF-8")):
        return None, folder
    return {"LOCPATH": folder, "LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"}, folder


# Past the 260 characters of MAX_PATH, as Windows 10 and later allow with
# long paths turned on: the settings file cannot be written beside it, but
# the executable's path is used whole.
PAST_MAX_PATH = "/".join(["Carpeta de programas número %d con Ñandú" % i for i in range(1, 8)])


class AnyFolder(unittest.TestCase):
    def run_folders(self, env, codepage):
        with WineSession(dpi=96) as s:
            first = Talvo(s, folder=FOLDERS[0])
            out = s.logs / "acp.txt"
            self.assertEqual(first.tool("acp", tool_path(s.windows_path(out)), env=env), 0)
            self.assertEqual(out.read_text().strip(), codepage, "ANSI code page")
            for folder in FOLDERS:
                with self.subTest(folder=folder, codepage=codepage):
                    self.one_folder(s, Talvo(s, folder=folder), env)

    def one_folder(self, s, app, env):
        self.assertGreater(len(app.win_path), 200 if app.win_path.count("\\") > 4 else 0)
        for root in ("HKLM", "HKCU"):
            s.reg_delete(f"{root}\\{RUN_KEY}", "Talvora1.0")
        try:
            prog = app.start(env=env)
            s.wait_for(app.settings_file.is_file, timeout=15, what="Settings.kvr beside the executable")
            s.wait_for(lambda: settings_entries(app.settings_file.read_bytes()) == DEFAULTS, timeout=10,
                       what="the first run's defaults")
            self.assertEqual(sorted(os.listdir(app.dir)), ["Settings.kvr", "talvo.exe"])

            # Autostart on, accepted.
            app.click_panel("options", app.dock(prog))
            win = s.wait_window(OPTIONS_TITLE)
            app.click_options(win, "autostart")
            s.wait_for(lambda: app.check_boxes(win) == (True, True), timeout=5, what="the box ticked")
            app.click_options(win, "accept")
            s.wait_for(lambda: ("PREFERENCIAS", "EJECUTARALINI", "1") in settings_entries(
                app.settings_file.read_bytes()), timeout=10, what="autostart stored beside the executable")
            hklm, hkcu = app.run_values(env=env)
            self.assertEqual(hklm, "1 nul " + app.expected_run_data())
            self.assertEqual(hkcu, "none")
            app.click_panel("quit", app.dock(prog))
            self.assertEqual(prog.wait(timeout=15), 0)

            # The next start reads it back.
            prog = app.start(env=env)
            app.click_panel("options", app.dock(prog))
            win = s.wait_window(OPTIONS_TITLE)
            s.wait_for(lambda: app.check_boxes(win) == (True, True), timeout=5, what="the boxes read back")
            self.assertEqual(app.check_boxes(win), (True, True))
            self.assertEqual(sorted(os.listdir(app.dir)), ["Settings.kvr", "talvo.exe"])
        finally:
            app.end_all()

    def test_a_path_past_max_path_is_used_whole(self):
        with WineSession(dpi=96) as s:
            app = Talvo(s, folder=PAST_MAX_PATH)
            self.assertGreater(len(app.win_path), 260)
            res = s.run_wine(["cmd", "/c", "echo %LOCALAPPDATA%"])
            local = s.linux_path(res.stdout.strip()) / "Talvora" / "Settings.kvr"
            try:
                prog = app.start()
                s.wait_for(local.is_file, timeout=15, what="Settings.kvr in %LOCALAPPDATA%\\Talvora")
                app.click_panel("options", app.dock(prog))
                win = s.wait_window(OPTIONS_TITLE)
                app.click_options(win, "autostart")
                s.wait_for(lambda: app.check_boxes(win) == (True, True), timeout=5, what="the box ticked")
                app.click_options(win, "accept")
                s.wait_for(lambda: ("PREFERENCIAS", "EJECUTARALINI", "1") in settings_entries(local.read_bytes()),
                           timeout=10, what="autostart stored")
                hklm, hkcu = app.run_values()
                self.assertEqual(hklm, "1 nul " + app.expected_run_data(), "the whole path")
                self.assertEqual(hkcu, "none")
                self.assertEqual(sorted(os.listdir(app.dir)), ["talvo.exe"])
            finally:
                app.end_all()

    def test_default_code_page(self):
        self.run_folders(None, "1252")

    def test_code_page_932(self):
        env, folder = make_japanese_locale()
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        if env is None:
            self.skipTest("no ja_JP locale sources (package locales)")
        self.run_folders(env, "932")


if __name__ == "__main__":
    unittest.main(verbosity=2)
