"""A winmm.dll planted beside a portable talvo.exe, or in the folder it is
started from, is never loaded: the door commands go to the system's winmm.
The plant leaves a marker file when anything loads it, and a program that
loads winmm.dll by name shows that the search would reach it.

Each case runs twice: as talvo.exe runs on Windows 8 and later, and as it
runs where the loader's newer functions are absent (XP; Vista and 7 without
the loader update). Wine has them all, and with them a load by name never
leaves the system folder, so there the second run uses a copy of talvo.exe
that cannot find them: their names, which it looks up at run time, are
changed in its bytes."""

import os
import shutil
import unittest
from pathlib import Path

from harness import DLL_OVERRIDES
from talvo import TalvoTestCase, mci_commands

OPEN = "set CDAudio door open"
MARKER = "winmm-plant-loaded.txt"
# Wine prefers its own winmm even where a file of that name is found first;
# "native first" makes it load whatever file the search finds, as Windows does.
NATIVE_FIRST = {"WINEDLLOVERRIDES": DLL_OVERRIDES + ";winmm=n,b"}


class PlantedWinmm(TalvoTestCase):
    # a portable copy in a downloads folder
    folder = "users/Public/Downloads/talvora"

    def plant(self, folder):
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy(Path(os.environ["TALVO_PLANT_DIR"]) / "winmm.dll", folder / "winmm.dll")
        (folder / MARKER).unlink(missing_ok=True)
        return folder / MARKER

    def load_by_name(self, folder, cwd):
        """Runs the helper from `folder` with `cwd` as its current folder;
        True when it could load winmm.dll by name."""
        helper = self.session.install(Path(os.environ["TALVO_PLANT_DIR"]) / "load_by_name.exe",
                                      folder=str(Path(folder).relative_to(self.session.drive_c)))
        prog = self.session.start(helper, ["winmm.dll"], cwd=str(cwd), env=NATIVE_FIRST)
        return prog.wait(timeout=60) == 0

    def press_open(self, cwd):
        app = self.app
        prog = app.start(channels="-all,+mci,+loaddll", cwd=str(cwd), env=NATIVE_FIRST)
        geo = app.dock(prog)
        app.click_panel("open", geo)
        self.eventually(lambda: [c[0] for c in mci_commands(prog)], [OPEN],
                        what="the door command, sent once")
        self.assertTrue(prog.alive())
        return prog

    def system_winmm_loaded(self, prog):
        lines = [line for line in prog.log().splitlines()
                 if "loaddll" in line and "winmm.dll" in line.lower()]
        self.assertTrue(lines, "winmm was loaded")
        for line in lines:
            self.assertIn("system32", line.lower(), line)

    def test_a_plant_beside_the_executable_is_not_loaded(self):
        app, s = self.app, self.session
        marker = self.plant(app.dir)
        self.assertTrue(self.load_by_name(app.dir, s.drive_c), "a load by name finds the plant")
        self.assertTrue(marker.exists(), "and the plant leaves its marker")
        marker.unlink()

        prog = self.press_open(cwd=s.drive_c)
        self.system_winmm_loaded(prog)
        self.assertFalse(marker.exists(), "talvo.exe did not load the plant")

    def test_a_plant_in_the_current_folder_is_not_loaded(self):
        app, s = self.app, self.session
        # As Windows XP before its second service pack searches: the current
        # folder before the system's.
        s.reg_add(r"HKLM\System\CurrentControlSet\Control\Session Manager",
                  "SafeDllSearchMode", "REG_DWORD", "0")
        s.wineserver_wait()
        cwd = s.drive_c / "users" / "Public" / "Desktop"
        marker = self.plant(cwd)
        elsewhere = s.drive_c / "herramienta"
        elsewhere.mkdir(exist_ok=True)
        self.assertTrue(self.load_by_name(elsewhere, cwd), "a load by name finds the plant")
        self.assertTrue(marker.exists())
        marker.unlink()

        prog = self.press_open(cwd=cwd)
        self.system_winmm_loaded(prog)
        self.assertFalse(marker.exists(), "talvo.exe did not load the plant")


# The functions of the loader update, as talvo.exe looks them up, and names
# of the same length that no kernel32 has.
LOADER_UPDATE = [(b"SetDefaultDllDirectories\0", b"SetDefaultDllDirectorieZ\0"),
                 (b"AddDllDirectory\0", b"AddDllDirectorZ\0")]


class PlantedWinmmOnOlderWindows(PlantedWinmm):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        data = cls.app.exe.read_bytes()
        for name, absent in LOADER_UPDATE:
            if data.count(name) != 1:
                raise AssertionError(f"talvo.exe names {name!r} {data.count(name)} times, not once")
            data = data.replace(name, absent)
        cls.app.exe.write_bytes(data)


if __name__ == "__main__":
    unittest.main(verbosity=2)
