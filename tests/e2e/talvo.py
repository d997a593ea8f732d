"""Driving talvo.exe under Wine the way a user does, and reading back what
a user or the machine can see: windows and their places, the tray icon,
Settings.kvr, the Run values of the registry and the drive commands in
Wine's +mci log.

Built on harness.WineSession. Everything here measures in the program's own
units where it helps: places inside a window are given in twips of its
client area and turned into screen pixels with the session's DPI.
"""

import ctypes
import math
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness import TRAY_TITLE, Program, WineSession

RUN_KEY = r"Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "Talvora1.0"

PANEL_TITLE = "^Talvora$"
OPTIONS_TITLE = "^OPCIONES$"
ABOUT_TITLE = r"^Sobre el autor\.\.\.$"
REFUSAL_TITLE = "^Programa duplicado$"

# Designed client sizes (twips).
OPTIONS_CLIENT = (4680, 3195)
ABOUT_CLIENT = (5895, 2100)

# Places on the panel (left, top, width, height in client twips). The two
# squares overlap by 15 twips; each entry is the part that is only its own.
PANEL_PLACES = {
    "options": (0, 0, 120, 135),
    "quit": (135, 0, 120, 135),
    "open": (0, 240, 255, 375),
    "close": (0, 720, 255, 375),
    # below "&C": nothing there, a click only activates the panel
    "blank": (0, 1200, 255, 300),
}

# Places in the options window (client twips).
OPTIONS_PLACES = {
    "show_icon": (960, 1800, 255, 195),
    "autostart": (960, 2040, 255, 195),
    "about": (1800, 2400, 975, 255),
    "accept": (720, 2760, 1335, 375),
    "cancel": (2280, 2760, 1335, 375),
    # right of the greeting, inside the ellipse: no control there
    "nothing": (3600, 1500, 200, 200),
}

# "&Aceptar" of the about window (client twips).
ABOUT_ACCEPT = (2160, 1560, 1575, 435)


def tpp(dpi):
    """Twips per pixel at a DPI (15 at 96, 10 at 144)."""
    return 1440 / dpi


def twips_to_px(twips, dpi):
    return twips / tpp(dpi)


def settings_entries(data):
    """(section, key, value) of an initialization file's bytes, in order."""
    entries, section = [], None
    for line in data.decode("latin-1").splitlines():
        line = line.strip()
        if not line or line.startswith(";"):
            continue
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif "=" in line:
            key, value = line.split("=", 1)
            entries.append((section, key, value))
    return entries


class Talvo:
    """One installed talvo.exe in a session, and the runs of it."""

    def __init__(self, session, folder="Program Files/Talvora", name=None, installed=None):
        """name: the installed file's name, when not talvo.exe. installed:
        the Linux path of a talvo.exe already in the prefix (one that an
        installer put there), driven where it is instead of a copy."""
        self.s = session
        if installed is not None:
            self.exe = Path(installed)
        else:
            self.exe = session.install(os.environ["TALVO_EXE"], folder=folder, name=name)
        self.dir = self.exe.parent
        self.settings_file = self.dir / "Settings.kvr"
        self.win_path = session.windows_path(self.exe)
        self._keeper = None
        keys = os.environ.get("TALVORA_SEND_KEYS")
        self._send_keys = session.install(keys, folder="Talvora Tests") if keys else None

    # -- running -------------------------------------------------------------

    @property
    def dpi(self):
        return self.s.dpi or 96

    def start(self, channels=None, cwd=None, wait_placed=True, env=None):
        """Start a copy; unless told otherwise wait until its panel has been
        placed beyond the right edge, which is the end of its start-up.
        env: variables to add to or change in the program's environment."""
        # The pointer away from the hot corner, or the panel would slide in
        # before it could be seen placed.
        sw, sh = self.s.screen_size()
        self.s.mouse_move(sw // 2, sh // 2)
        # Started from elsewhere: the settings must follow the executable,
        # not the current directory.
        prog = self.s.start(self.exe, channels=channels,
                            cwd=cwd or str(self.s.drive_c), env=env)
        prog.panel = None
        if wait_placed:
            prog.panel = self._placed_panel(prog, unseen_ok=True)
        return prog

    def _placed_panel(self, prog, timeout=30, unseen_ok=False):
        """The panel's X window once it stands beyond the right edge. With
        unseen_ok, None for a panel that has no X window yet: started
        without the icon, it has been neither shown nor hidden, and Wine
        makes its X window only when it first shows (dock() finds it)."""
        sw, _ = self.s.screen_size()
        quiet = {"since": None}

        def placed():
            if not prog.alive():
                raise AssertionError(f"talvo.exe ended early (exit {prog.returncode})")
            panels = self.s.find_windows(PANEL_TITLE, visible=False)
            for win in panels:
                if self.s.geometry(win)[0] >= sw:
                    return win
            # The options window gets its shape just before the panel is
            # placed; with the icon the panel's window follows at once.
            if unseen_ok and not panels and self.s.find_windows(OPTIONS_TITLE, visible=False):
                now = time.monotonic()
                quiet["since"] = quiet["since"] or now
                return "unseen" if now - quiet["since"] >= 1.0 else None
            quiet["since"] = None
            return None

        win = self.s.wait_for(placed, timeout=timeout, what="panel placed off screen")
        return None if win == "unseen" else win

    def panel(self, prog):
        """The X window of prog's panel."""
        if prog.panel is None:
            prog.panel = self._placed_panel(prog)
        return prog.panel

    def keep_desktop(self):
        """Keep one more program running in the session, so Wine's desktop
        and its tray live on after talvo.exe ends: otherwise the tray window
        goes with the last program and a left-over icon could not be seen."""
        if self._keeper is None or not self._keeper.alive():
            log_path = self.s.logs / "keeper-cmd.exe.log"
            with open(log_path, "ab") as log:
                popen = subprocess.Popen(["wine", "cmd.exe"], stdin=subprocess.PIPE,
                                         stdout=log, stderr=log,
                                         env=self.s.env("-all"), cwd=str(self.s.drive_c))
            self._keeper = Program(popen, log_path, "cmd.exe")
            self.s.programs.append(self._keeper)

    def end_all(self):
        """End every program of this session's prefix (what the harness does
        when a session closes), so the next test starts from nothing."""
        subprocess.run(["wineserver", "-k"], env=self.s.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for prog in self.s.programs:
            try:
                prog.popen.wait(timeout=15)
            except subprocess.TimeoutExpired:
                prog.popen.kill()
                prog.popen.wait(timeout=5)
        self.s.wineserver_wait()
        self._keeper = None

    # -- the keyboard ----------------------------------------------------------

    def focused_window(self):
        """The X window that has the keyboard, or None (none, or whatever
        is under the pointer)."""
        res = subprocess.run(["xdotool", "getwindowfocus"], env=self.s.env(),
                             capture_output=True, text=True, timeout=30)
        out = res.stdout.strip()
        return int(out) if res.returncode == 0 and out.isdigit() else None

    def wait_focus(self, win, timeout=10):
        """Wait until win has the keyboard. Wine gives a window the X focus
        only once it has handled the click or the showing that activates
        it, and X sends a key to where the focus is when the key is
        pressed: a key pressed sooner is lost."""
        try:
            self.s.wait_for(lambda: self.focused_window() == win, timeout=timeout,
                            what="focus")
        except AssertionError:
            has = self.focused_window()
            raise AssertionError(
                f"waited {timeout} s for window {win} ({self.s.window_name(win)!r}) to have "
                f"the keyboard; {has} ({has and self.s.window_name(has)!r}) has it") from None

    def give_keyboard(self, win, point):
        """Click point, inside win, and see that win has the keyboard.

        Wine, drawing every window itself, gives the X focus to a window
        when it becomes active; but a window that becomes active while it
        is not mapped (the panel, raised by its poll while still beyond the
        edge; a box shown as the options window goes) never gets it, and a
        click on it changes nothing, since it is active already. Keys would
        then be lost. So after the click the X focus is put on win, as a
        window manager does for the window the user clicked."""
        self.s.click_at(*point)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(win)], env=self.s.env(),
                       capture_output=True, timeout=30)
        self.wait_focus(win)

    def _run_send_keys(self, *args):
        if self._send_keys is None:
            raise RuntimeError("set TALVORA_SEND_KEYS to the send_keys.exe to use")
        prog = self.s.start(self._send_keys, args, channels="-all")
        code = prog.wait(timeout=30)
        # Ended and read here: a failure report need not repeat its log.
        self.s.programs.remove(prog)
        if code != 0:
            raise AssertionError(f"send_keys.exe {' '.join(args)} ended with {code}: {prog.log()}")
        return prog.log()

    def send_keys(self, *chords):
        """Type chords ("alt+c", "tab", "shift+tab", "enter", "alt+space",
        "n", "alt+f4") with SendInput, so they reach whatever Win32 window
        is active, as the user's keyboard does. They are queued when this
        returns; the program handles them in its own time."""
        self._run_send_keys(*chords)

    def where_keys_go(self):
        """(title of the active window, whether it is minimized, and the
        focused control as "CLASS|TEXT", its text's first line)."""
        out = self._run_send_keys("--where")
        return self._where(out)

    def window_state(self, title):
        """(shown, minimized) of the top-level window with this exact title,
        as Windows has it; None when there is none."""
        out = self._run_send_keys("--where", title)
        m = re.search(r"^window=(\w+) visible=(\d) iconic=(\d)\r?$", out, re.M)
        if not m:
            raise AssertionError(f"send_keys.exe --where printed {out!r}")
        return None if m.group(1) == "none" else (m.group(2) == "1", m.group(3) == "1")

    @staticmethod
    def _where(out):
        fg = re.search(r"^foreground=(.*) iconic=(\d)\r?$", out, re.M)
        focus = re.search(r"^focus=(.*?)\r?$", out, re.M)
        if not fg or not focus:
            raise AssertionError(f"send_keys.exe --where printed {out!r}")
        return fg.group(1), fg.group(2) == "1", focus.group(1)

    # -- the panel -----------------------------------------------------------

    def panel_geometry(self, prog):
        return self.s.geometry(self.panel(prog))

    def dock(self, prog):
        """Pointer into the bottom-right corner; return the panel's geometry
        once it has come to rest on screen."""
        sw, sh = self.s.screen_size()
        if prog.panel is None and not self.s.find_windows(PANEL_TITLE, visible=False):
            # Started without the icon, the panel has never been shown nor
            # hidden, and Wine makes no X window for it until it shows.
            self.s.mouse_move(sw - 1, sh - 1)
            prog.panel = self.s.wait_window(PANEL_TITLE, timeout=30)
        panel = self.panel(prog)
        self.s.mouse_move(sw - 1, sh - 1)
        return self.s.wait_stable_geometry(
            panel, settle=0.3, timeout=15,
            also=lambda g: g[0] < sw and self.s.is_mapped(panel))

    def park(self, prog):
        """Pointer to the middle of the screen; return the panel's geometry
        once it has slid back beyond the edge."""
        panel = self.panel(prog)
        sw, sh = self.s.screen_size()
        self.s.mouse_move(sw // 2, sh // 2)
        return self.s.wait_stable_geometry(panel, settle=0.3, timeout=15,
                                           also=lambda g: g[0] >= sw)

    def panel_point(self, place, geometry):
        x, y = geometry[:2]
        return self._centre(x, y, PANEL_PLACES[place])

    def click_panel(self, place, geometry):
        self.s.click_at(*self.panel_point(place, geometry))

    def _centre(self, x, y, rect):
        left, top, width, height = rect
        return (int(x + twips_to_px(left + width / 2, self.dpi)),
                int(y + twips_to_px(top + height / 2, self.dpi)))

    # -- options window ------------------------------------------------------

    def client_origin(self, win, client=OPTIONS_CLIENT):
        """Screen point of a captioned window's client corner, from its
        designed client size (twips). Wine draws the frame itself
        (Managed=N), so the X window is the whole outer window; the frame
        is as wide at the bottom as on the sides."""
        x, y, w, h = self.s.geometry(win)
        cw = round(twips_to_px(client[0], self.dpi))
        ch = round(twips_to_px(client[1], self.dpi))
        border = (w - cw) // 2
        return x + border, y + h - ch - border

    def options_point(self, win, place):
        return self._centre(*self.client_origin(win), OPTIONS_PLACES[place])

    def click_options(self, win, place):
        self.s.click_at(*self.options_point(win, place))

    def click_about_accept(self, win):
        self.s.click_at(*self._centre(*self.client_origin(win, ABOUT_CLIENT), ABOUT_ACCEPT))

    def check_boxes(self, win):
        """(show icon, autostart) as the two boxes look: a box is checked
        when its square holds dark ink (the tick). The pointer is moved off
        them first: over a box it would be in the picture."""
        ox, oy = self.client_origin(win)
        self.s.mouse_move(*self._centre(ox, oy, OPTIONS_PLACES["nothing"]))
        states = []
        for place in ("show_icon", "autostart"):
            left, top, width, height = OPTIONS_PLACES[place]
            x = ox + round(twips_to_px(left, self.dpi))
            y = oy + round(twips_to_px(top, self.dpi))
            side = round(twips_to_px(height, self.dpi))
            # inside the square, clear of its sunken edge
            pix = self.grab(x + 3, y + 3, side - 6, side - 6)
            states.append(sum(1 for r, g, b in pix if r + g + b < 200) >= 3)
        return tuple(states)

    # -- the tray --------------------------------------------------------------

    def tray_icons(self):
        """How many icons Wine's tray window shows (0 when it is hidden,
        which is what Wine does with an empty tray): the slots that hold
        anything but their background."""
        if not self.s.find_windows(TRAY_TITLE, visible=True):
            return 0
        return sum(1 for pix in self._tray_slots() if any(p != pix[0] for p in pix))

    def tray_icon_colours(self, index=0):
        return set(self._tray_slots()[index])

    def _tray_slots(self):
        """Pixels of the tray's first eight icon slots, each a square inside
        its slot around the point the harness clicks."""
        x, y, w, h = self.s.geometry(self.s.tray_window())
        centres = [self.s.tray_icon_point(i) for i in range(8)]
        half = max(2, (centres[1][0] - centres[0][0]) // 2 - 1)
        pix = self.grab(x, y, w, h)
        slots = []
        for cx, cy in centres:
            slots.append([pix[(r - y) * w + (c - x)]
                          for r in range(cy - half, cy + half)
                          for c in range(cx - half, cx + half)
                          if 0 <= r - y < h and 0 <= c - x < w])
        return slots

    def wait_tray_icons(self, count, timeout=10):
        try:
            self.s.wait_for(lambda: self.tray_icons() == count, timeout=timeout,
                            what=f"{count} tray icon(s)")
        except AssertionError:
            raise AssertionError(f"waited {timeout} s for {count} tray icon(s); "
                                 f"{self.tray_icons()} shown") from None

    def open_tray_menu(self):
        """Release the right button over the icon; return the menu's X window
        and the pointer position it was opened at."""
        before = set(self.unnamed_windows())
        (x, y), (next_x, _) = self.s.tray_icon_point(0), self.s.tray_icon_point(1)
        # Near the icon's lower edge: the menu opens at the pointer, and Wine
        # may raise the tray window (on the press) after the menu shows; the
        # tray then covers no more than the menu's top margin.
        point = (x, y + (next_x - x) // 2 - 2)
        self.s.mouse_move(*point)
        self.s.click(3)
        # the new unnamed window that shows three items (not, say, a tip)
        menu = self.s.wait_for(
            lambda: [w for w in self.unnamed_windows()
                     if w not in before and len(self.menu_item_points(w)) == 3],
            what="the tray menu with its three items")[0]
        return menu, point

    def unnamed_windows(self):
        """Shown X windows without a name (popup menus), but the root."""
        sw, sh = self.s.screen_size()
        out = []
        for win in self.s.find_windows("^$", visible=True):
            try:
                if self.s.geometry(win)[2:] != (sw, sh):
                    out.append(win)
            except AssertionError:
                pass  # gone meanwhile, as a closed menu is
        return out

    def menu_item_points(self, menu):
        """Centres of the menu's items, found as the bands of rows holding
        dark text (an access key's underline may stand a row apart from its
        letters); the separator is drawn in greys and makes no band."""
        try:
            x, y, w, h = self.s.geometry(menu)
        except AssertionError:
            return []
        pix = self.grab(x, y, w, h)
        rows = [any(sum(pix[r * w + c]) < 192 for c in range(w)) for r in range(h)]
        bands, start = [], None
        for r, dark in enumerate(rows + [False]):
            if dark and start is None:
                start = r
            elif not dark and start is not None:
                if bands and start - bands[-1][1] <= 2:
                    bands[-1] = (bands[-1][0], r)
                else:
                    bands.append((start, r))
                start = None
        return [(x + w // 3, y + (a + b) // 2) for a, b in bands]

    def choose_tray_item(self, index):
        """Open the tray menu and click its index-th item (0 "&Opciones",
        1 "&Cerrar", 2 "Sobre el autor")."""
        menu, _ = self.open_tray_menu()
        self.s.click_at(*self.menu_item_points(menu)[index])

    # -- screen pixels -------------------------------------------------------

    def grab(self, x, y, w, h):
        """RGB triples of a screen rectangle, row by row."""
        res = subprocess.run(
            ["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
             "-depth", "8", "rgb:-"],
            env=self.s.env(), capture_output=True, timeout=30, check=True)
        data = res.stdout
        return [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]

    def shape_rectangles(self, win):
        """The rectangles of a window's bounding shape (its window region),
        relative to the window; None when it has no shape."""
        return _shape_rectangles(self.s.display, win)

    # -- settings and registry -------------------------------------------------

    def settings(self):
        return settings_entries(self.settings_file.read_bytes())

    def write_settings(self, entries):
        """Write Settings.kvr as an initialization file (CR LF lines)."""
        lines, section = [], None
        for sec, key, value in entries:
            if sec != section:
                lines.append(f"[{sec}]")
                section = sec
            lines.append(f"{key}={value}")
        self.settings_file.write_bytes(("\r\n".join(lines) + "\r\n").encode("latin-1"))

    def run_value(self, root="HKLM"):
        """(type, data) of the autostart value under root's Run key, or None."""
        res = self.s.run_wine(["reg", "query", f"{root}\\{RUN_KEY}", "/v", RUN_VALUE])
        if res.returncode != 0:
            return None
        for line in res.stdout.splitlines():
            m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line.rstrip("\r"))
            if m and m.group(1) == RUN_VALUE:
                return m.group(2), m.group(3)
        return None

    def tool(self, *args, env=None, timeout=30):
        """Run talvo_tool (tests/e2e/tool) in the session to its end; its
        exit code."""
        prog = self.s.start(os.environ["TALVO_TOOL"], args=args, cwd=str(self.s.drive_c), env=env)
        return prog.wait(timeout=timeout)

    def run_values(self, env=None):
        """(HKLM, HKCU) autostart values as stored, read in UTF-16 by the
        tool: "TYPE nul|nonul DATA", or "none"."""
        out = self.s.logs / "run-values.txt"
        out.unlink(missing_ok=True)
        code = self.tool("runvalue", tool_path(self.s.windows_path(out)), env=env)
        if code != 0:
            raise AssertionError(f"talvo_tool runvalue ended with {code}")
        hklm, hkcu = out.read_text(encoding="utf-8").split("\n")[:2]
        return hklm, hkcu

    def hold(self, path, ms, env=None, share=0):
        """Start talvo_tool holding `path` (Linux) for `ms` milliseconds,
        sharing what `share` says (FILE_SHARE_READ 1, _WRITE 2, _DELETE 4;
        nothing by default); return once it holds it, with its Program."""
        ready = self.s.logs / "held.txt"
        ready.unlink(missing_ok=True)
        prog = self.s.start(os.environ["TALVO_TOOL"],
                            args=("hold", tool_path(self.s.windows_path(path)), str(ms),
                                  tool_path(self.s.windows_path(ready)), str(share)),
                            cwd=str(self.s.drive_c), env=env)
        self.s.wait_for(lambda: ready.exists() or not prog.alive(), timeout=20, what="the file held")
        if not ready.exists():
            raise AssertionError(f"talvo_tool could not hold {path}")
        return prog

    def expected_run_data(self):
        return '"' + self.win_path.lower() + '"'

    def user_and_computer(self):
        """The prefix's user and computer names, as its command shell has them."""
        res = self.s.run_wine(["cmd", "/c", "echo %USERNAME%& echo %COMPUTERNAME%"])
        user, computer = res.stdout.split("\n")[:2]
        return user.strip(), computer.strip()


SAVE_MESSAGE = "No puedo guardar la configuracion!!!"
READ_MESSAGE = "No puedo leer la configuracion!!!"


def stored(icon, run):
    """The three entries of a settings file that holds these preferences."""
    return [("GENERAL", "EXISTEESTEARCHIVO", "1"),
            ("PREFERENCIAS", "MOSTRARENBARRA", "1" if icon else "0"),
            ("PREFERENCIAS", "EJECUTARALINI", "1" if run else "0")]


def chattr_works():
    probe = tempfile.mkdtemp(prefix="talvora-chattr-")
    try:
        res = subprocess.run(["chattr", "+i", probe], capture_output=True)
        if res.returncode != 0:
            return False
        try:
            open(os.path.join(probe, "x"), "w").close()
            return False
        except OSError:
            return True
        finally:
            subprocess.run(["chattr", "-i", probe], capture_output=True)
    finally:
        shutil.rmtree(probe, ignore_errors=True)


class SettingsVisits:
    """Visits of the options window and places made hard to write, for
    test cases of a TalvoTestCase (self.app, self.session). Wine runs as
    root here, so an unwritable folder is made with the immutable flag
    (chattr +i), on folders outside the prefix that the prefix links to,
    and undone in clean-up. `local` is the prefix's %LOCALAPPDATA%."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        res = cls.session.run_wine(["cmd", "/c", "echo %LOCALAPPDATA%"])
        cls.local = cls.session.linux_path(res.stdout.strip())

    def replace_with_link(self, path, outside):
        """`path` (a folder of the prefix) becomes a link to `outside`, with
        its contents; put back as a folder in clean-up (registered first,
        so it runs after what the caller registers later)."""
        shutil.copytree(path, outside, dirs_exist_ok=True)
        shutil.rmtree(path)
        os.symlink(outside, path)

        def put_back():
            os.unlink(path)
            shutil.copytree(outside, path)
        self.addCleanup(put_back)

    def lock(self, path):
        """Make `path` (a folder of the prefix) unwritable: it becomes a link
        to a folder outside with the same contents, flagged immutable."""
        if not chattr_works():
            self.skipTest("chattr +i does not stop writes here")
        outside = tempfile.mkdtemp(prefix="talvora-locked-")
        self.addCleanup(shutil.rmtree, outside, ignore_errors=True)
        self.replace_with_link(path, outside)
        subprocess.run(["chattr", "+i", outside], check=True)
        self.addCleanup(subprocess.run, ["chattr", "-i", outside], capture_output=True)
        return outside

    def unlock(self, outside):
        subprocess.run(["chattr", "-i", outside], check=True)

    def close_message(self, prog, prompt):
        """Wait for the message box with this prompt and close it with
        Return, as a user does."""
        app, s = self.app, self.session
        s.wait_for(lambda: prompt in msgbox_prompts(prog), timeout=10, what=f"the message {prompt!r}")
        box = s.wait_for(lambda: [w for w in s.find_windows(PANEL_TITLE) if w != app.panel(prog)],
                         what="the message box")[0]
        bx, by, bw, _ = s.geometry(box)
        app.give_keyboard(box, (bx + bw // 2, by + 10))  # on its caption
        s.key("Return")
        s.wait_for(lambda: box not in s.find_windows(PANEL_TITLE), what="the box to close")

    @staticmethod
    def end_holder(holder):
        """The other program lets go of the file (it was started by the test)."""
        holder.popen.kill()
        holder.popen.wait(timeout=15)

    def open_options(self, prog):
        self.app.click_panel("options", self.app.dock(prog))
        return self.session.wait_window(OPTIONS_TITLE)

    def set_boxes(self, win, icon, run):
        app = self.app
        for place, want, now in zip(("show_icon", "autostart"), (icon, run), app.check_boxes(win)):
            if want != now:
                app.click_options(win, place)
        self.session.wait_for(lambda: app.check_boxes(win) == (icon, run), timeout=5, what="the boxes set")

    def accept(self, prog, icon, run, said=False):
        """Accept these boxes; unless a message is awaited (the window then
        hides only once it is closed), wait for the window to go."""
        win = self.open_options(prog)
        self.set_boxes(win, icon, run)
        self.app.click_options(win, "accept")
        if not said:
            self.session.wait_gone(OPTIONS_TITLE)

    def boxes_shown(self, prog):
        win = self.open_options(prog)
        app = self.app
        try:
            self.session.wait_for(lambda: app.check_boxes(win) != (False, False), timeout=2)
        except AssertionError:
            pass
        return app.check_boxes(win)

    def restart_agrees(self, icon, run, registered=None):
        """After a quit: the next start shows what was accepted, and the Run
        value agrees (or is as `registered` says)."""
        app = self.app
        prog = app.start()
        if icon:
            app.wait_tray_icons(1)
        self.assertEqual(self.boxes_shown(prog), (icon, run))
        self.assertEqual(app.tray_icons(), 1 if icon else 0)
        hklm, _ = app.run_values()
        registered = run if registered is None else registered
        self.assertEqual(hklm, "1 nul " + app.expected_run_data() if registered else "none")
        return prog

    def quit(self, prog):
        self.app.click_panel("quit", self.app.dock(prog))
        self.assertEqual(prog.wait(timeout=15), 0)



def tool_path(win_path):
    """A Windows path as talvo_tool takes it: no code page in between."""
    return "x:" + win_path.encode("utf-8").hex()


# -- Wine's debug logs -------------------------------------------------------

_MCI = re.compile(r'mciSendStringW \(L"(.*?)", [0-9A-Fa-f]+, (\d+), ([0-9A-Fa-f]+)\)')
_MSGBOX = re.compile(r'MSGBOX_OnInit L"(.*)"')
_DRAWTEXT = re.compile(r'DrawTextExW L"(.*?)", -?\d+, \[.*?\] ([0-9A-Fa-f]+)')


def mci_commands(prog):
    """(command, buffer length, callback) of each media command the program
    sent, from +mci. Wine opens the device itself on the first command
    ("open cdaudio wait"); that one is Wine's, not the program's."""
    out = []
    for cmd, length, callback in _MCI.findall(prog.log()):
        if re.fullmatch(r"open \S+ wait", cmd):
            continue
        out.append((cmd, int(length), int(callback, 16)))
    return out


def msgbox_prompts(prog):
    """Prompts of the message boxes the program showed, from +msgbox."""
    return _MSGBOX.findall(prog.log())


def ellipse_misfit(rects, width, height):
    """Largest distance in pixels between the shape's row spans and the
    ellipse inscribed in the window's outer rectangle (Wine's elliptic
    regions leave out the last column and row, like Windows)."""
    rows = {}
    for x, y, w, h in rects:
        for r in range(y, y + h):
            rows.setdefault(r, []).append((x, x + w))
    a, b = (width - 1) / 2, (height - 1) / 2
    worst = 0.0
    for r in range(height):
        dy = (r + 0.5 - b) / b
        inside = abs(dy) < 1
        spans = sorted(rows.get(r, []))
        if not inside:
            if spans:
                worst = max(worst, float(spans[-1][1] - spans[0][0]))
            continue
        half = a * math.sqrt(1 - dy * dy)
        if len(spans) != 1:
            # a row of the ellipse is one unbroken span
            worst = max(worst, 2 * half if not spans else 99.0)
            continue
        left, right = spans[0]
        worst = max(worst, abs(left - (a - half)), abs(right - (a + half)))
    return worst


def painted_texts(prog):
    """Texts the program drew on screen, from +text (measuring calls, with
    DT_CALCRECT, draw nothing and are left out)."""
    return [text for text, flags in _DRAWTEXT.findall(prog.log())
            if not int(flags, 16) & 0x400]


# -- X shape -----------------------------------------------------------------

class _XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


def _shape_rectangles(display, win):
    xlib = ctypes.CDLL("libX11.so.6")
    xext = ctypes.CDLL("libXext.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xext.XShapeQueryExtents.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
        [ctypes.POINTER(ctypes.c_int)] * 10
    xext.XShapeGetRectangles.restype = ctypes.POINTER(_XRectangle)
    xext.XShapeGetRectangles.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
    dpy = xlib.XOpenDisplay(display.encode())
    if not dpy:
        raise AssertionError(f"cannot open X display {display}")
    try:
        vals = [ctypes.c_int() for _ in range(10)]
        xext.XShapeQueryExtents(dpy, win, *[ctypes.byref(v) for v in vals])
        if not vals[0].value:  # bounding shaped
            return None
        count, ordering = ctypes.c_int(), ctypes.c_int()
        rects = xext.XShapeGetRectangles(dpy, win, 0, ctypes.byref(count),
                                         ctypes.byref(ordering))
        out = [(rects[i].x, rects[i].y, rects[i].width, rects[i].height)
               for i in range(count.value)]
        if rects:
            xlib.XFree(rects)
        return out
    finally:
        xlib.XCloseDisplay(dpy)


# -- test case base ------------------------------------------------------------

class TalvoTestCase(unittest.TestCase):
    """A test class sharing one Wine session; each test starts from no
    running program."""

    dpi = 96
    channels = "-all"
    folder = "Program Files/Talvora"
    screen = (1024, 768)
    # Other sizes the screen may switch to (harness.WineSession.resize).
    sizes = ()
    # Several monitors (harness.WineSession's monitors).
    monitors = ()

    @classmethod
    def setUpClass(cls):
        if not os.environ.get("TALVO_EXE"):
            raise RuntimeError("set TALVO_EXE to the talvo.exe to test")
        cls.session = WineSession(dpi=cls.dpi, channels=cls.channels, screen=cls.screen,
                                  sizes=cls.sizes, monitors=cls.monitors)
        cls.session.__enter__()
        try:
            cls.app = Talvo(cls.session, folder=cls.folder)
        except BaseException:
            cls.session.__exit__(None, None, None)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    def tearDown(self):
        report = getattr(self.session, "_report_failure", None)
        if self._failed() and report:
            # the session outlives the test: show its logs and screen now
            report()
        self.app.end_all()

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        if outcome is None:
            return False
        if not getattr(outcome, "success", True):
            return True
        # From Python 3.11 a failure goes to the result at once and the
        # outcome still reads as a success.
        result = getattr(outcome, "result", None)
        return any(getattr(test, "test_case", test) is self
                   for test, _ in getattr(result, "failures", []) + getattr(result, "errors", []))

    def eventually(self, fn, expected, timeout=10, what=None):
        """Wait until fn() == expected, then assert it (so a timeout shows
        the last value seen)."""
        try:
            self.session.wait_for(lambda: fn() == expected, timeout=timeout,
                                  what=what or "state")
        except AssertionError:
            pass
        self.assertEqual(fn(), expected, what)


def design_bytes(icon, run):
    """The bytes of a settings file holding these preferences, as the
    program writes it."""
    return (b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n[PREFERENCIAS]\r\nMOSTRARENBARRA=" + (b"1" if icon else b"0") +
            b"\r\nEJECUTARALINI=" + (b"1" if run else b"0") + b"\r\n")


class SavedWholeCase(SettingsVisits, TalvoTestCase):
    """The folder and the registry as a first start finds them, for the
    tests of a save made whole."""

    channels = "-all,+msgbox"
    folder = "Programas/Talvora Entera"

    def setUp(self):
        for p in self.app.dir.iterdir():
            if p.name != "talvo.exe":
                shutil.rmtree(p) if p.is_dir() and not p.is_symlink() else p.unlink()
        shutil.rmtree(self.local / "Talvora", ignore_errors=True)
        for root in ("HKLM", "HKCU"):
            self.session.reg_delete(f"{root}\\{RUN_KEY}", "Talvora1.0")
        # Windows starts this copy: the autostart box shows what the file says.
        self.session.reg_add(f"HKLM\\{RUN_KEY}", "Talvora1.0", "REG_SZ", self.app.win_path)

    def scratch_left(self):
        return [p.name for p in self.app.dir.iterdir() if p.name.startswith("~kvr")]
