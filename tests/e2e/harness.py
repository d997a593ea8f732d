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
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from wine_prefix import (DLL_OVERRIDES, KEEP_MARKER, REPO, SESSION_DIR_PREFIX, Prefix,  # noqa: F401
                         _base_env, _sweep_stale_sessions, copy_template, ensure_template, template_dir)
from wine_process import Program, Programs, wine_pid  # noqa: F401
from x_server import XServer, x_display_range  # noqa: F401
from x_windows import TRAY_TITLE, XWindows  # noqa: F401


def _terminate_on_sigterm():
    """Turn SIGTERM (ctest's timeout, a parent's death) into SystemExit so
    context managers clean up."""
    def handler(signum, frame):
        raise SystemExit(128 + signum)
    try:
        signal.signal(signal.SIGTERM, handler)
    except ValueError:
        pass  # not the main thread


# ---------------------------------------------------------------------------
# Sessions: the parts are in wine_prefix (the prefix), wine_process (the
# programs), x_server (the display) and x_windows (its windows and input).


class WineSession(Prefix, Programs, XServer, XWindows):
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
