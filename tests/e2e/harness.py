#!/usr/bin/env python3
"""Run Talvora's Windows programs under Wine, each on a private X display.

A WineSession is one throw-away world: a copy of a ready-made Wine prefix
(its own registry and drive C:), its own Xvfb server, and the programs
started in it. Nothing is shared with other sessions, so tests can run in
parallel. Standard library only.

Library use (end-to-end tests, benchmarks):

    with WineSession(dpi=144) as s:
        exe = s.install(os.environ["TALVO_EXE"])
        prog = s.start(exe)
        panel = s.wait_for(lambda: s.find_windows("^Talvora$", visible=False),
                           what="panel window")[0]

Command line:

    harness.py run-exe [--dpi N] [--channels CH] EXE [ARGS...]
        runs a console program (wine_tests.exe) in a fresh session,
        passes its output through and exits with its exit code.
    harness.py screenshot-panel [--prefix DIR] EXE OUTDIR
        starts talvo.exe, docks the panel and saves OUTDIR/panel-docked.png.
    harness.py run-gui --prefix DIR EXE
        runs talvo.exe on the current $DISPLAY in a kept prefix.
    harness.py template
        only makes sure the template prefixes (32-bit, and 64-bit for the
        tests that need one) exist.

Environment:
    TALVORA_WINE_TEMPLATE  where the template prefix lives
                           (default: <repo>/build/wine-template)
    TALVORA_KEEP=1         keep each session's folder (prefix, logs)
    TALVORA_ARTIFACTS      folder for a screenshot and logs of failed sessions
    TALVORA_X_DISPLAYS     X display numbers the sessions may use, such as
                           100-199 (default: the first free one)
"""

import argparse
import ctypes
import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]

# Bump when the way the template is made changes, so old caches are rebuilt.
TEMPLATE_RECIPE = "2"
MARKER = ".talvora-template"

# wine-mono / wine-gecko would prompt for a download; menu entries would
# land in the real $HOME. None of it is wanted here.
DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"

TRAY_TITLE = "^Wine System Tray$"

SESSION_DIR_PREFIX = "talvora-wine-"
KEEP_MARKER = ".kept"


def _base_env():
    env = dict(os.environ)
    env.pop("WINEPREFIX", None)
    env.pop("WINEARCH", None)
    env["WINEDLLOVERRIDES"] = DLL_OVERRIDES
    env["WINEDEBUG"] = "-all"
    return env


_libc = None


def _die_with_parent():
    """preexec_fn: the child gets SIGTERM when the harness dies, even by
    SIGKILL, so a killed test leaves no Xvfb or Wine program behind."""
    global _libc
    try:
        if _libc is None:
            _libc = ctypes.CDLL(None, use_errno=True)
        _libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except Exception:
        pass


def _terminate_on_sigterm():
    """Turn SIGTERM (ctest's timeout, a parent's death) into SystemExit so
    context managers clean up."""
    def handler(signum, frame):
        raise SystemExit(128 + signum)
    try:
        signal.signal(signal.SIGTERM, handler)
    except ValueError:
        pass  # not the main thread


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


# ---------------------------------------------------------------------------
# Template prefix


def template_dir(arch="win32"):
    """The template of a 32-bit prefix; a 64-bit one (arch "win64") lives
    beside it, made only for the tests that need its two registry views."""
    base = Path(os.environ.get("TALVORA_WINE_TEMPLATE",
                               REPO / "build" / "wine-template"))
    return base if arch == "win32" else base.parent / f"{base.name}-{arch}"


def _wine_version():
    out = subprocess.run(["wine", "--version"], capture_output=True, text=True,
                         env=_base_env(), check=True)
    return out.stdout.strip()


def _template_lock_path(tdir):
    return tdir.parent / (tdir.name + ".lock")


def _template_ready(tdir, want):
    marker = tdir / MARKER
    return marker.is_file() and marker.read_text() == want


def ensure_template(verbose=True, arch="win32"):
    """Return the template prefix, making it first if needed.

    A 32-bit prefix: talvo.exe is a 32-bit program, and without WoW64 the
    registry has one view, so `reg query` sees exactly what the program wrote
    under HKLM\\Software. Built under a file lock so parallel tests make it
    only once; the marker, written last, says it is complete."""
    tdir = template_dir(arch)
    want = _template_recipe()
    if _template_ready(tdir, want):
        return tdir
    tdir.parent.mkdir(parents=True, exist_ok=True)
    with open(_template_lock_path(tdir), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if _template_ready(tdir, want):
            return tdir
        started = time.monotonic()
        if verbose:
            print(f"harness: creating Wine template prefix {tdir}", file=sys.stderr)
        work = tdir.parent / f"{tdir.name}.new-{os.getpid()}"
        shutil.rmtree(work, ignore_errors=True)
        env = _base_env()
        env.pop("DISPLAY", None)  # wineboot needs no display
        env["WINEPREFIX"] = str(work)
        env["WINEARCH"] = arch

        def run(*args):
            subprocess.run(args, env=env, check=True, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=600)

        try:
            run("wineboot", "-i")
            run("wineserver", "-w")
            # Without a window manager on Xvfb keys only reach windows Wine
            # manages itself.
            run("wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver",
                "/v", "Managed", "/t", "REG_SZ", "/d", "N", "/f")
            # A crash prints a backtrace and ends the program instead of
            # waiting on a dialog nobody will close.
            run("wine", "reg", "add", r"HKCU\Software\Wine\WineDbg",
                "/v", "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f")
            run("wineserver", "-w")
        except BaseException:
            subprocess.run(["wineserver", "-k"], env=env,
                           stderr=subprocess.DEVNULL)
            shutil.rmtree(work, ignore_errors=True)
            raise
        (work / MARKER).write_text(want)
        shutil.rmtree(tdir, ignore_errors=True)
        os.rename(work, tdir)
        if verbose:
            print(f"harness: template ready in {time.monotonic() - started:.1f} s",
                  file=sys.stderr)
    return tdir


def _template_recipe():
    return f"recipe {TEMPLATE_RECIPE}; {_wine_version()}\n"


def copy_template(dest, arch="win32"):
    """Make dest a fresh copy of the template prefix."""
    shutil.rmtree(dest, ignore_errors=True)
    while True:
        tdir = ensure_template(arch=arch)
        # Shared lock: a rebuild (exclusive) cannot swap the template away
        # in the middle of the copy.
        with open(_template_lock_path(tdir), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_SH)
            if _template_ready(tdir, _template_recipe()):
                subprocess.run(["cp", "-a", str(tdir), str(dest)], check=True)
                break
    (Path(dest) / MARKER).unlink(missing_ok=True)


def _sweep_stale_sessions():
    """Remove session folders whose harness was killed before it could
    clean up (each holds a 600 MB prefix)."""
    for path in Path(tempfile.gettempdir()).glob(SESSION_DIR_PREFIX + "*-*"):
        m = re.match(re.escape(SESSION_DIR_PREFIX) + r"(\d+)-", path.name)
        if not m or (path / KEEP_MARKER).exists():
            continue
        try:
            os.kill(int(m.group(1)), 0)
        except ProcessLookupError:
            shutil.rmtree(path, ignore_errors=True)
        except PermissionError:
            pass


# ---------------------------------------------------------------------------
# Programs


class Program:
    """A program started in a session (the `wine` process is the program)."""

    def __init__(self, popen, log_path, name):
        self.popen = popen
        self.log_path = log_path
        self.name = name

    @property
    def pid(self):
        return self.popen.pid

    @property
    def returncode(self):
        return self.popen.poll()

    def alive(self):
        return self.popen.poll() is None

    def wait(self, timeout=30):
        """Wait for the program to end; return its exit code."""
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(
                f"{self.name} still running after {timeout} s") from None

    def log(self):
        """Its stderr (and stdout) so far; Wine's debug channels land here."""
        if self.log_path is None or not self.log_path.exists():
            return ""
        return self.log_path.read_text(errors="replace")


# ---------------------------------------------------------------------------
# Sessions


class WineSession:
    """Fresh Wine prefix + private Xvfb; use as a context manager.

    dpi:      LogPixels of the session (None: leave the prefix's own).
    screen:   (width, height) of the X screen.
    channels: WINEDEBUG of programs started here, e.g. "-all,+mci,+msgbox".
    prefix:   use (and keep) this prefix instead of a temporary copy; it is
              made from the template when missing.
    sizes:    other screen sizes the session may switch to with resize();
              given, the display is Xorg with the dummy video driver, whose
              size can change at run time (Xvfb's cannot).
    monitors: several monitors as (left, top, width, height) in the desk's
              coordinates as Windows gives them, the primary first at 0, 0;
              given, the display is Xorg with the dummy driver, one X screen
              per monitor joined by Xinerama (Xvfb's +xinerama puts every
              screen at 0, 0). X's root coordinates start at the desk's
              top-left corner: to_x() turns a desk point into them.
    arch:     "win64" for a 64-bit prefix (32-bit programs run there as on
              64-bit Windows, with the registry's WOW6432Node view).
    """

    def __init__(self, dpi=96, screen=(1024, 768), depth=24, channels="-all",
                 prefix=None, sizes=(), monitors=(), arch="win32"):
        self.arch = arch
        self.dpi = dpi
        self.screen = tuple(screen)
        self.depth = depth
        self.sizes = [tuple(size) for size in sizes]
        self.monitors = [tuple(m) for m in monitors]
        if self.monitors and self.sizes:
            raise ValueError("a session has either several monitors or screen sizes to switch to")
        # X root coordinates of the desk's point 0, 0 (the primary's corner)
        self.origin = (-min((m[0] for m in self.monitors), default=0),
                       -min((m[1] for m in self.monitors), default=0))
        self.channels = channels
        self._own_prefix = prefix is None
        self.prefix = Path(prefix).resolve() if prefix else None
        self.tmp = None
        self.display = None
        self.xvfb = None
        self.programs = []
        self._nlogs = 0

    # -- life cycle --------------------------------------------------------

    def __enter__(self):
        _terminate_on_sigterm()
        try:
            self._open()
        except BaseException:
            self._close(failed=True)
            raise
        return self

    def __exit__(self, exc_type, exc, tb):
        self._close(failed=exc_type is not None)
        return False

    def _open(self):
        started = time.monotonic()
        _sweep_stale_sessions()
        self.tmp = Path(tempfile.mkdtemp(prefix=f"{SESSION_DIR_PREFIX}{os.getpid()}-"))
        self.logs = self.tmp / "logs"
        self.logs.mkdir()
        if self._own_prefix:
            self.prefix = self.tmp / "prefix"
            copy_template(self.prefix, self.arch)
        elif not (self.prefix / "system.reg").exists():
            self.prefix.parent.mkdir(parents=True, exist_ok=True)
            copy_template(self.prefix)
        if self.monitors:
            self._start_xorg_monitors()
        elif self.sizes:
            self._start_xorg_dummy()
        else:
            self._start_xvfb()
        if self.monitors:
            # Wine 8's display update otherwise fails on the second X screen
            # (free(): invalid pointer) and reports one monitor.
            self.reg_add(r"HKCU\Software\Wine\X11 Driver", "UseXVidMode", "REG_SZ", "N")
            self.wineserver_wait()
        if self.dpi is not None and (self.dpi != 96 or not self._own_prefix):
            self.set_dpi(self.dpi)
        self.start_seconds = time.monotonic() - started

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

    def _close(self, failed):
        if failed:
            self._report_failure()
        if self.prefix is not None and (self.prefix / "system.reg").exists():
            subprocess.run(["wineserver", "-k"], env=self.env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for prog in self.programs:
            if prog.alive():
                prog.popen.kill()
            try:
                prog.popen.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        if self.prefix is not None and (self.prefix / "system.reg").exists():
            # Let the server write the registry out and go away.
            try:
                subprocess.run(["wineserver", "-w"], env=self.env(), timeout=15,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                pass
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        if self.tmp is not None:
            if os.environ.get("TALVORA_KEEP") == "1":
                (self.tmp / KEEP_MARKER).touch()
                print(f"harness: kept session folder {self.tmp}", file=sys.stderr)
            else:
                shutil.rmtree(self.tmp, ignore_errors=True)

    def _report_failure(self):
        for prog in self.programs:
            text = prog.log().strip()
            if text:
                tail = "\n".join(text.splitlines()[-40:])
                print(f"--- log of {prog.name} (last lines) ---\n{tail}",
                      file=sys.stderr)
        where = os.environ.get("TALVORA_ARTIFACTS")
        if where and self.display:
            try:
                out = Path(where)
                out.mkdir(parents=True, exist_ok=True)
                stem = f"{Path(sys.argv[0]).stem}-{os.getpid()}"
                self.screenshot(out / f"{stem}.png")
                for prog in self.programs:
                    shutil.copy(prog.log_path, out / f"{stem}-{prog.log_path.name}")
                print(f"harness: failure screenshot and logs in {out}", file=sys.stderr)
            except Exception as err:  # a failing report must not hide the failure
                print(f"harness: could not save failure artifacts: {err}", file=sys.stderr)

    # -- environment and Wine ----------------------------------------------

    def env(self, channels=None):
        env = _base_env()
        env["WINEPREFIX"] = str(self.prefix)
        env["WINEDEBUG"] = channels or self.channels
        if self.display:
            env["DISPLAY"] = self.display
        else:
            env.pop("DISPLAY", None)
        return env

    def run_wine(self, args, timeout=60, check=False):
        """Run a one-shot Wine command (e.g. ["reg", "query", ...]) to its end."""
        return subprocess.run(["wine", *args], env=self.env("-all"), timeout=timeout,
                              check=check, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, errors="replace")

    def wineserver_wait(self, timeout=30):
        subprocess.run(["wineserver", "-w"], env=self.env(), timeout=timeout)

    def set_dpi(self, dpi):
        """Programs started from now on see `dpi` as the system DPI."""
        self.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", str(dpi))
        self.wineserver_wait()
        self.dpi = dpi

    def reg_add(self, key, value, kind="REG_SZ", data=""):
        self.run_wine(["reg", "add", key, "/v", value, "/t", kind, "/d", data, "/f"],
                      check=True)

    def reg_delete(self, key, value):
        self.run_wine(["reg", "delete", key, "/v", value, "/f"])

    def reg_query(self, key, value, bits=None):
        """Data of a registry value as `reg query` prints it, or None; bits
        (32 or 64) picks that view of the registry on a 64-bit prefix."""
        view = [f"/reg:{bits}"] if bits else []
        res = self.run_wine(["reg", "query", key, "/v", value, *view])
        if res.returncode != 0:
            return None
        for line in res.stdout.splitlines():
            m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line.rstrip("\r"))
            if m and m.group(1) == value:
                return m.group(3)
        return None

    # -- files ---------------------------------------------------------------

    @property
    def drive_c(self):
        return self.prefix / "drive_c"

    def install(self, exe, folder="Program Files/Talvora", name=None):
        """Copy `exe` into a folder of drive C: (fresh per session); return
        the copy's Linux path. Its Windows path is `windows_path(...)`."""
        dest_dir = self.drive_c / folder
        dest_dir.mkdir(parents=True, exist_ok=True)
        dest = dest_dir / (name or Path(exe).name)
        shutil.copy2(exe, dest)
        return dest

    def windows_path(self, path):
        """Windows path of a Linux path inside drive C: (else on Z:)."""
        path = Path(path).resolve()
        try:
            rel = path.relative_to(self.drive_c.resolve())
            return "C:\\" + "\\".join(rel.parts)
        except ValueError:
            return "Z:" + str(path).replace("/", "\\")

    def linux_path(self, win_path):
        """Linux path of a C:\\ path of this prefix."""
        m = re.match(r"^[cC]:\\?(.*)$", win_path)
        if not m:
            raise ValueError(f"not on drive C: {win_path}")
        return self.drive_c.joinpath(*[p for p in m.group(1).split("\\") if p])

    # -- programs ------------------------------------------------------------

    def start(self, exe, args=(), cwd=None, channels=None, env=None,
              stdout=None, stderr=None):
        """Start a Windows program; its output goes to a log file unless
        `stdout`/`stderr` are given (None there means: to the log)."""
        exe = str(exe)
        if cwd is None and os.path.isfile(exe):
            cwd = os.path.dirname(os.path.abspath(exe))
        self._nlogs += 1
        name = Path(exe.replace("\\", "/")).name
        log_path = self.logs / f"{self._nlogs:02d}-{name}.log"
        full_env = self.env(channels)
        if env:
            full_env.update(env)
        with open(log_path, "wb") as log:
            popen = subprocess.Popen(
                ["wine", exe, *map(str, args)], cwd=cwd, env=full_env,
                stdin=subprocess.DEVNULL,
                stdout=log if stdout is None else stdout,
                stderr=log if stderr is None else stderr,
                preexec_fn=_die_with_parent)
        prog = Program(popen, log_path, name)
        self.programs.append(prog)
        return prog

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

    def resize(self, width, height):
        """Switch the X screen to one of the session's sizes (RandR)."""
        self._x("xrandr", "-s", f"{width}x{height}")
        self.wait_for(lambda: self.screen_size() == (width, height), timeout=10,
                      what=f"the screen to become {width}x{height}")

    def screen_size(self):
        w, h = self._x("xdotool", "getdisplaygeometry").stdout.split()
        return int(w), int(h)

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


# ---------------------------------------------------------------------------
# Screenshots for scripts/run. Each takes a session and the installed exe and
# returns the saved file; add further views (options window, tray menu, about
# window) to SCREENSHOTS.


def shot_panel_docked(session, exe, outdir):
    session.start(exe)
    panel = session.wait_window("^Talvora$", timeout=30, visible=False)
    sw, sh = session.screen_size()
    session.mouse_move(sw - 1, sh - 1)
    geo = session.wait_stable_geometry(
        panel, settle=0.5, timeout=20,
        also=lambda g: session.is_mapped(panel) and g[0] < sw)
    path = session.screenshot(Path(outdir) / "panel-docked.png",
                              region=(sw - 240, sh - 300, 240, 300))
    print(f"panel docked at x={geo[0]} y={geo[1]} size {geo[2]}x{geo[3]} "
          f"on a {sw}x{sh} screen")
    return path


def _dock_panel(session):
    panel = session.wait_window("^Talvora$", timeout=30, visible=False)
    sw, sh = session.screen_size()
    session.mouse_move(sw - 1, sh - 1)
    return panel, session.wait_stable_geometry(
        panel, settle=0.5, timeout=20,
        also=lambda g: session.is_mapped(panel) and g[0] < sw)


def shot_options(session, exe, outdir):
    session.start(exe)
    panel, (x, y, _, _) = _dock_panel(session)
    # The cyan square is the panel's top-left corner, 135 twips wide.
    session.click_at(x + 3, y + 3)
    options = session.wait_window("^OPCIONES$")
    session.wait_stable_geometry(options)
    session.mouse_move(1, 1)
    return session.screenshot(Path(outdir) / "options.png", win_id=options)


def shot_tray_menu(session, exe, outdir):
    session.start(exe)
    session.wait_window("^Talvora$", timeout=30, visible=False)
    x, y = session.tray_icon_point()
    before = set(session.find_windows(".*"))
    session.click_at(x, y, button=3)
    session.wait_for(lambda: set(session.find_windows(".*")) - before, timeout=10,
                     what="the tray menu")
    tx, ty, tw, th = session.geometry(session.tray_window())
    return session.screenshot(Path(outdir) / "tray-menu.png", region=(0, 0, tx + tw + 60, ty + th + 120))


def shot_about(session, exe, outdir):
    session.start(exe)
    panel, (x, y, _, _) = _dock_panel(session)
    session.click_at(x + 3, y + 3)
    options = session.wait_window("^OPCIONES$")
    ox, oy, ow, oh = session.wait_stable_geometry(options)
    # Away from the corner, or the panel takes the focus back at each poll;
    # a click on the window's background gives it the keyboard.
    session.click_at(ox + ow // 2, oy + oh // 5)
    session.key("alt+s")  # "&Sobre mi"
    about = session.wait_window(r"^Sobre el autor\.\.\.$")
    session.wait_stable_geometry(about)
    session.mouse_move(1, 1)
    return session.screenshot(Path(outdir) / "about.png", win_id=about)


SCREENSHOTS = {
    "panel-docked": shot_panel_docked,
    "options": shot_options,
    "tray-menu": shot_tray_menu,
    "about": shot_about,
}


def take_screenshots(exe, outdir, names=None, prefix=None, dpi=96):
    saved = []
    for name in names or SCREENSHOTS:
        with WineSession(dpi=dpi, prefix=prefix) as session:
            installed = session.install(exe)
            saved.append(SCREENSHOTS[name](session, installed, outdir))
    return saved


# ---------------------------------------------------------------------------
# Command line


def _cmd_run_exe(opts):
    with WineSession(dpi=opts.dpi, channels=opts.channels,
                     screen=_parse_screen(opts.screen)) as session:
        exe = session.install(opts.exe, folder="Program Files/Talvora Tests")
        sys.stdout.flush()
        # Tell the program which DPI its prefix has, so it can check it.
        env = {"TALVORA_TEST_DPI": str(opts.dpi)}
        prog = session.start(exe, opts.args, env=env,
                             stdout=sys.stdout, stderr=sys.stderr)
        try:
            code = prog.wait(timeout=opts.timeout)
        except AssertionError as err:
            print(f"harness: {err}", file=sys.stderr)
            code = 124
    return code


def _cmd_screenshot_panel(opts):
    for path in take_screenshots(opts.exe, opts.outdir, ["panel-docked"],
                                 prefix=opts.prefix):
        print(f"screenshot: {Path(path).resolve()}")
    return 0


def _cmd_screenshots(opts):
    unknown = set(opts.names) - set(SCREENSHOTS)
    if unknown:
        print(f"harness: unknown screenshot(s): {', '.join(sorted(unknown))}; "
              f"known: {', '.join(sorted(SCREENSHOTS))}", file=sys.stderr)
        return 2
    for path in take_screenshots(opts.exe, opts.outdir, opts.names or None,
                                 prefix=opts.prefix, dpi=opts.dpi):
        print(f"screenshot: {Path(path).resolve()}")
    return 0


def _cmd_run_gui(opts):
    prefix = Path(opts.prefix).resolve()
    if not (prefix / "system.reg").exists():
        prefix.parent.mkdir(parents=True, exist_ok=True)
        copy_template(prefix)
    dest = prefix / "drive_c" / "Program Files" / "Talvora"
    dest.mkdir(parents=True, exist_ok=True)
    shutil.copy2(opts.exe, dest / Path(opts.exe).name)
    env = _base_env()
    env["WINEPREFIX"] = str(prefix)
    print(f"harness: running {dest / Path(opts.exe).name} on {env.get('DISPLAY')}",
          file=sys.stderr)
    return subprocess.run(["wine", str(dest / Path(opts.exe).name)],
                          cwd=dest, env=env).returncode


def _cmd_template(opts):
    print(ensure_template())
    print(ensure_template(arch="win64"))
    return 0


def _parse_screen(text):
    w, h = text.lower().split("x")
    return int(w), int(h)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = ap.add_subparsers(dest="cmd", required=True)

    p = sub.add_parser("run-exe", help="run a console program in a fresh session")
    p.add_argument("--dpi", type=int, default=96)
    p.add_argument("--channels", default="-all", help="WINEDEBUG of the program")
    p.add_argument("--screen", default="1024x768")
    p.add_argument("--timeout", type=float, default=840,
                   help="seconds before the program is stopped (ctest allows 900)")
    p.add_argument("exe")
    p.add_argument("args", nargs=argparse.REMAINDER)
    p.set_defaults(func=_cmd_run_exe)

    p = sub.add_parser("screenshot-panel", help="save the docked panel")
    p.add_argument("--prefix", help="keep and reuse this prefix")
    p.add_argument("exe")
    p.add_argument("outdir")
    p.set_defaults(func=_cmd_screenshot_panel)

    p = sub.add_parser("screenshots", help="save some or all known views")
    p.add_argument("--prefix", help="keep and reuse this prefix")
    p.add_argument("--dpi", type=int, default=96)
    p.add_argument("exe")
    p.add_argument("outdir")
    p.add_argument("names", nargs="*", help=", ".join(sorted(SCREENSHOTS)))
    p.set_defaults(func=_cmd_screenshots)

    p = sub.add_parser("run-gui", help="run a program on the current display")
    p.add_argument("--prefix", required=True)
    p.add_argument("exe")
    p.set_defaults(func=_cmd_run_gui)

    p = sub.add_parser("template", help="make sure the template prefixes exist")
    p.set_defaults(func=_cmd_template)

    opts = ap.parse_args(argv)
    return opts.func(opts)


if __name__ == "__main__":
    sys.exit(main())
