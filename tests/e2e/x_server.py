"""The X server of a session: Xvfb, or Xorg's dummy driver where the
screen changes size or the desk has several monitors, on a display of the
range TALVORA_X_DISPLAYS allows. Part of harness.py's WineSession."""

import os
import re
import select
import subprocess
import time
from pathlib import Path

from wine_process import _die_with_parent


def x_display_range():
    """The X display numbers TALVORA_X_DISPLAYS allows ("FIRST-LAST" or one
    number), or None when it is unset: then the X server takes the first
    free display."""
    text = os.environ.get("TALVORA_X_DISPLAYS", "").strip()
    if not text:
        return None
    m = re.fullmatch(r"(\d+)(?:\s*-\s*(\d+))?", text)
    first, last = (int(m.group(1)), int(m.group(2) or m.group(1))) if m else (0, -1)
    if not m or last < first:
        raise ValueError(f"TALVORA_X_DISPLAYS={text!r}: give FIRST-LAST, such as 100-199, or one number")
    return range(first, last + 1)



class XServer:
    """WineSession's X server and its desk: started for the session's
    screen, sizes or monitors; the desk's coordinates and work area; the
    screen's size."""

    def _start_xvfb(self):
        width, height = self.screen
        self._start_x(["Xvfb", "-screen", "0", f"{width}x{height}x{self.depth}",
                       "-nolisten", "tcp", "-noreset"], "xvfb.log")

    @staticmethod
    def _modeline(w, h):
        # Any timing the dummy accepts will do: about 60 Hz, with the
        # blanking of ordinary modes (too little reads as "reduced").
        htotal, vtotal = (w * 4 // 3 + 7) // 8 * 8, h + 42
        clock = htotal * vtotal * 60 / 1e6
        return (f'    Modeline "{w}x{h}" {clock:.2f} {w} {w + 48} {w + 160} {htotal} '
                f'{h} {h + 1} {h + 4} {vtotal} +hsync +vsync')

    def _start_xorg_monitors(self):
        """Xorg on the dummy driver with one Device, Monitor and Screen per
        monitor, placed by the layout, Xinerama on: X then has no RandR,
        and Wine takes the monitors from Xinerama."""
        ox, oy = self.origin
        sections, layout = [], []
        for i, (left, top, w, h) in enumerate(self.monitors):
            ram = max(16384, w * h * 4 // 1024 + 4096)
            sections.append(f"""Section "Device"
    Identifier "d{i}"
    Driver "dummy"
    VideoRam {ram}
EndSection
Section "Monitor"
    Identifier "m{i}"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
{self._modeline(w, h)}
EndSection
Section "Screen"
    Identifier "s{i}"
    Device "d{i}"
    Monitor "m{i}"
    DefaultDepth {self.depth}
    SubSection "Display"
        Depth {self.depth}
        Modes "{w}x{h}"
        Virtual {w} {h}
    EndSubSection
EndSection
""")
            layout.append(f'    Screen {i} "s{i}" Absolute {left + ox} {top + oy}')
        conf = self.tmp / "xorg.conf"
        conf.write_text("""Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
    Option "Xinerama" "on"
EndSection
""" + "".join(sections) + 'Section "ServerLayout"\n    Identifier "layout"\n' + "\n".join(layout)
                        + "\nEndSection\n")
        self._start_x(["Xorg", "-config", str(conf), "-logfile", str(self.logs / "xorg.log"), "-nolisten", "tcp",
                       "-noreset", "-novtswitch", "-sharevts"], "xorg-stderr.log")

    def to_x(self, x, y):
        """X root coordinates of a point of the desk (Windows' coordinates)."""
        return x + self.origin[0], y + self.origin[1]

    def set_work_area(self, left, top, right, bottom):
        """The work area Wine reads for the desk, as a desktop's taskbar
        sets it: the root window's _NET_WORKAREA, in desk coordinates. Set
        before the programs that should see it start."""
        (x0, y0), (x1, y1) = self.to_x(left, top), self.to_x(right, bottom)
        self._x("xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                f"{x0}, {y0}, {x1 - x0}, {y1 - y0}")

    def _start_xorg_dummy(self):
        """Xorg on the dummy video driver: no hardware, no tty, its own
        configuration and log; the screen starts at self.screen and can
        switch to any of self.sizes (`xrandr -s`)."""
        sizes = [self.screen] + [s for s in self.sizes if s != self.screen]
        big_w = max(w for w, _ in sizes)
        big_h = max(h for _, h in sizes)
        modelines = [self._modeline(w, h) for w, h in sizes]
        names = " ".join(f'"{w}x{h}"' for w, h in sizes)
        ram = max(16384, big_w * big_h * 4 // 1024 + 4096)
        conf = self.tmp / "xorg.conf"
        conf.write_text(f"""Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam {ram}
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
{chr(10).join(modelines)}
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth {self.depth}
    SubSection "Display"
        Depth {self.depth}
        Modes {names}
        Virtual {big_w} {big_h}
    EndSubSection
EndSection
""")
        self._start_x(["Xorg", "-config", str(conf), "-logfile", str(self.logs / "xorg.log"), "-nolisten", "tcp",
                       "-noreset", "-novtswitch", "-sharevts"], "xorg-stderr.log")

    def _start_x(self, command, log_name):
        """Starts the X server and waits until it names its display: the
        first free one (-displayfd) or, with TALVORA_X_DISPLAYS, the first
        free one of that range, so that runs given ranges of their own never
        meet."""
        numbers = x_display_range()
        deadline = time.monotonic() + 20
        log_path = self.logs / log_name
        if numbers is None:
            self.display = self._launch_x(command, None, log_path, deadline)
            return
        for number in numbers:
            # A lock or socket left there is someone's display, or was.
            if Path(f"/tmp/.X{number}-lock").exists() or Path(f"/tmp/.X11-unix/X{number}").exists():
                continue
            display = self._launch_x(command, number, log_path, deadline)
            if display is not None:
                self.display = display
                return
        tried = log_path.read_text(errors="replace")[-4000:] if log_path.exists() else "all in use"
        raise AssertionError(
            f"no free X display in TALVORA_X_DISPLAYS={os.environ.get('TALVORA_X_DISPLAYS')}: {tried}")

    def _launch_x(self, command, number, log_path, deadline):
        """One try: the display it names, or None when it ended without one
        on the display `number` asked for (another server took it first)."""
        rd, wr = os.pipe()
        where = [] if number is None else [f":{number}"]
        with open(log_path, "wb") as log:
            self.xvfb = subprocess.Popen(
                [command[0], *where, "-displayfd", str(wr), *command[1:]],
                pass_fds=(wr,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=log,
                preexec_fn=_die_with_parent)
        os.close(wr)
        data = b""
        try:
            while not data.endswith(b"\n"):
                left = deadline - time.monotonic()
                if number is not None and self.xvfb.poll() is not None and left > 0:
                    self.xvfb = None
                    return None
                if left <= 0 or self.xvfb.poll() is not None:
                    raise AssertionError(
                        f"{command[0]} did not start: "
                        + log_path.read_text(errors="replace")[-4000:])
                ready, _, _ = select.select([rd], [], [], left)
                if ready:
                    chunk = os.read(rd, 64)
                    if not chunk:  # closed without naming a display
                        self.xvfb.wait(timeout=5)
                        continue
                    data += chunk
        finally:
            os.close(rd)
        return ":" + data.decode().strip()

    def resize(self, width, height):
        """Switch the X screen to one of the session's sizes (RandR)."""
        self._x("xrandr", "-s", f"{width}x{height}")
        self.wait_for(lambda: self.screen_size() == (width, height), timeout=10,
                      what=f"the screen to become {width}x{height}")

    def screen_size(self):
        w, h = self._x("xdotool", "getdisplaygeometry").stdout.split()
        return int(w), int(h)
