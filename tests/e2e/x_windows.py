"""The windows on a session's display as X sees them, the pointer and keys
given to them, and Wine's notification area. Part of harness.py's
WineSession."""

import re
import subprocess
import time
from pathlib import Path

TRAY_TITLE = "^Wine System Tray$"


class XWindows:
    """WineSession's windows: waiting on them, their names, places and
    shapes, input and screenshots through xdotool, xwininfo and import."""

    # -- waiting -------------------------------------------------------------

    @staticmethod
    def wait_for(predicate, timeout=10, interval=0.05, what="condition"):
        """Poll until predicate() is truthy and return its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() >= deadline:
                raise AssertionError(f"timed out after {timeout} s waiting for {what}")
            time.sleep(interval)

    def wait_window(self, title_regex, timeout=20, visible=True):
        """Wait until a window with a matching title exists; return its id."""
        return self.wait_for(lambda: self.find_windows(title_regex, visible),
                             timeout=timeout,
                             what=f"window /{title_regex}/")[0]

    def wait_gone(self, title_regex, timeout=10):
        self.wait_for(lambda: not self.find_windows(title_regex, visible=True),
                      timeout=timeout, what=f"window /{title_regex}/ to disappear")

    def wait_stable_geometry(self, win_id, settle=0.3, timeout=10, also=None):
        """Wait until the window stops moving for `settle` seconds (and
        `also(geometry)` holds, if given); return the geometry."""
        state = {"geo": None, "since": 0.0}

        def stable():
            geo = self.geometry(win_id)
            now = time.monotonic()
            if geo != state["geo"]:
                state["geo"], state["since"] = geo, now
                return None
            if also is not None and not also(geo):
                state["since"] = now
                return None
            return geo if now - state["since"] >= settle else None

        return self.wait_for(stable, timeout=timeout,
                             what=f"window {win_id} to come to rest")

    # -- X ------------------------------------------------------------------

    def _x(self, *args, check=True):
        res = subprocess.run(args, env=self.env(), capture_output=True, text=True,
                             errors="replace", timeout=30)
        if check and res.returncode != 0:
            raise AssertionError(f"{' '.join(args)} failed: {res.stderr.strip()}")
        return res

    def find_windows(self, title_regex, visible=True):
        """Ids of X windows whose name matches title_regex (case-sensitive);
        with visible=True only mapped (viewable) ones."""
        cmd = ["xdotool", "search"]
        if visible:
            cmd.append("--onlyvisible")
        cmd += ["--name", title_regex]
        res = self._x(*cmd, check=False)
        ids = []
        for line in res.stdout.split():
            # xdotool matches without regard to case; re-check exactly.
            name = self.window_name(int(line))
            if name is not None and re.search(title_regex, name):
                ids.append(int(line))
        return ids

    def window_name(self, win_id):
        res = self._x("xdotool", "getwindowname", str(win_id), check=False)
        return res.stdout.rstrip("\n") if res.returncode == 0 else None

    def _xwininfo(self, win_id, *opts):
        return self._x("xwininfo", *opts, "-id", str(win_id)).stdout

    def geometry(self, win_id):
        """(x, y, width, height) of the window on the screen."""
        info = self._xwininfo(win_id)

        def field(label):
            return int(re.search(rf"{label}:\s+(-?\d+)", info).group(1))

        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def is_mapped(self, win_id):
        return "Map State: IsViewable" in self._xwininfo(win_id)

    def shape_extents(self, win_id):
        """(x, y, width, height) of the window's shape (its region) relative
        to the window, or None when it has none."""
        info = self._xwininfo(win_id, "-shape")
        m = re.search(r"Window shape extents:\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", info)
        if not m:
            return None
        w, h, x, y = map(int, m.groups())
        return (x, y, w, h)

    def pointer(self):
        out = self._x("xdotool", "getmouselocation", "--shell").stdout
        vals = dict(line.split("=", 1) for line in out.split())
        return int(vals["X"]), int(vals["Y"])

    def mouse_move(self, x, y):
        self._x("xdotool", "mousemove", str(int(x)), str(int(y)))

    def click(self, button=1, repeat=1, delay_ms=80):
        self._x("xdotool", "click", "--repeat", str(repeat), "--delay",
                str(delay_ms), str(button))

    def click_at(self, x, y, button=1, repeat=1):
        self.mouse_move(x, y)
        self.click(button, repeat)

    def button_down(self, button=1):
        """Press a mouse button and hold it (a drag begins)."""
        self._x("xdotool", "mousedown", str(button))

    def button_up(self, button=1):
        self._x("xdotool", "mouseup", str(button))

    def double_click(self, button=1):
        self.click(button, repeat=2)

    def key(self, keys):
        """Press keys as xdotool names them, e.g. "alt+a", "Return"."""
        self._x("xdotool", "key", "--delay", "30", *keys.split())

    def type_text(self, text):
        self._x("xdotool", "type", "--delay", "30", text)

    def screenshot(self, path, win_id=None, region=None):
        """Save the whole screen, one window's area, or a region (x, y, w, h)
        as an image."""
        path = Path(path)
        path.parent.mkdir(parents=True, exist_ok=True)
        cmd = ["import", "-window", "root"]
        if win_id is not None:
            region = self.geometry(win_id)
        if region is not None:
            x, y, w, h = region
            cmd += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        self._x(*cmd, str(path))
        return path

    # -- notification area ----------------------------------------------------

    def tray_window(self, timeout=10):
        """The window Wine's explorer shows the tray icons in."""
        return self.wait_window(TRAY_TITLE, timeout=timeout)

    def tray_icon_point(self, index=0, timeout=10):
        """Screen point at the centre of the index-th tray icon.

        Wine draws a captioned window holding icons in a row of square
        slots, at least eight wide; the client area is exactly one slot high
        and the frame is as wide at the bottom as on each side."""
        x, y, w, h = self.geometry(self.tray_window(timeout))
        border = self._tray_border(w, h)
        slots = max(8, index + 1)
        slot = (w - 2 * border) / slots
        return (int(x + border + slot * (index + 0.5)),
                int(y + h - border - slot / 2))

    @staticmethod
    def _tray_border(w, h):
        # Side frame = bottom frame; caption is the rest of the height. The
        # frame is a few pixels at any DPI; choose the one giving whole slots.
        for border in (3, 4, 2, 5, 1, 6):
            if (w - 2 * border) % 8 == 0:
                return border
        return 3
