"""What the installer's tests share: the installed files, the
installed-programs entry, and a fresh prefix with the installer in the
user's downloads."""

import os
import re
import subprocess
import unittest
from pathlib import Path

from harness import WineSession
from talvo import OPTIONS_TITLE, PANEL_TITLE, RUN_KEY, RUN_VALUE, Talvo

ROOT = Path(__file__).resolve().parents[2]
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvora"
# Desinstalar.ini: what the installer put there, and what was there before it.
INSTALLED = ["talvo.exe", "Ayuda.txt", "LEAME.txt", "LICENSE.txt", "Desinstalar.exe", "Desinstalar.ini"]


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(Talvora VERSION (\d+\.\d+\.\d+)", text).group(1)


def tree(folder):
    """Every file and folder below `folder`, relative to it."""
    return {str(p.relative_to(folder)) for p in Path(folder).rglob("*")}


def run_value_data(session, root, bits):
    """Data of the "Talvora1.0" Run value under root in the registry's 32- or
    64-bit view, or None."""
    return session.reg_query(f"{root}\\{RUN_KEY}", RUN_VALUE, bits)


class InstallerSession(unittest.TestCase):
    """A fresh prefix with the installer in the user's downloads, and the
    helpers the installer's tests share."""
    arch = "win32"

    def setUp(self):
        setup = os.environ.get("TALVORA_SETUP")
        if not setup:
            raise RuntimeError("no installer to test: makensis was not found when the tree was "
                               "configured (scripts/setup installs nsis)")
        self.s = WineSession(arch=self.arch)
        self.s.__enter__()
        self.addCleanup(self.s.__exit__, None, None, None)
        self.setup = self.s.install(setup, folder="users/Public/Downloads")
        local, appdata = self.s.run_wine(
            ["cmd", "/c", "echo %LOCALAPPDATA%& echo %APPDATA%"]).stdout.split("\n")[:2]
        self.local_appdata = self.s.linux_path(local.strip())
        self.folder = self.local_appdata / "Programs" / "Talvora"
        self.shortcut = self.s.linux_path(appdata.strip()) / \
            "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Talvora.lnk"

    # -- helpers ---------------------------------------------------------------

    def run_setup(self, *args):
        prog = self.s.start(self.setup, args, cwd=str(self.s.drive_c))
        self.assertEqual(prog.wait(timeout=120), 0, f"setup {' '.join(args)}: {prog.log()}")

    def entry(self):
        """The values of the installed-programs entry: name -> (type, data)."""
        res = self.s.run_wine(["reg", "query", UNINSTALL_KEY])
        if res.returncode != 0:
            return None
        values = {}
        for line in res.stdout.splitlines():
            m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line.rstrip("\r"))
            if m:
                values[m.group(1)] = (m.group(2), m.group(3))
        return values

    def plant_carrier(self, exe):
        """The record the program keeps beside the settings in the user's
        folder: which executable carried its settings there (its path as
        GetModuleFileNameW gives it, UTF-16LE with a byte-order mark)."""
        record = self.local_appdata / "Talvora" / "Copia.kvr"
        record.parent.mkdir(parents=True, exist_ok=True)
        record.write_bytes(b"\xff\xfe" + self.s.windows_path(exe).encode("utf-16-le"))
        return record

    def installed_app(self):
        return Talvo(self.s, installed=self.folder / "talvo.exe")

    def panel_pids(self):
        """The processes (their _NET_WM_PID) of the panels there are."""
        pids = set()
        for win in self.s.find_windows(PANEL_TITLE, visible=False):
            out = subprocess.run(["xprop", "-id", str(win), "_NET_WM_PID"], env=self.s.env(),
                                 capture_output=True, text=True).stdout
            m = re.search(r"= (\d+)", out)
            if m:
                pids.add(int(m.group(1)))
        return pids

    def accept_autostart(self, app, prog):
        app.click_panel("options", app.dock(prog))
        win = self.s.wait_window(OPTIONS_TITLE)
        self.s.wait_stable_geometry(win)
        app.click_options(win, "autostart")
        # On a busy machine a click that comes while the window is still
        # settling can be lost: the tick is waited for, and a click that
        # never reached the box is given again.
        if not self._autostart_ticked(app, win, timeout=5):
            app.click_options(win, "autostart")
            self.assertTrue(self._autostart_ticked(app, win, timeout=10), "the autostart box was never ticked")
        app.click_options(win, "accept")
        self.s.wait_gone(OPTIONS_TITLE)
        app.park(prog)

    def _autostart_ticked(self, app, win, timeout):
        try:
            self.s.wait_for(lambda: app.check_boxes(win)[1], timeout=timeout, what="the autostart box ticked")
            return True
        except AssertionError:
            return False
