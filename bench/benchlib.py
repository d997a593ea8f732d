"""Shared pieces of the benchmarks: CPU time of a program under Wine with
the work it pushes onto others: the wineserver, the explorer process that
hosts the notification area, and the session's X server. Wine's own
services (winedevice, plugplay, ...) poll on their own whatever the program
does, so they only add noise and are left out.

Also: starting a program in a fresh session up to its notification icon,
watched from an X connection of our own, and a process's peak resident
set."""

import contextlib
import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import harness  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _cpu_seconds(pid):
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    # utime and stime are fields 14 and 15; after the ")" they are 12 and 13.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def _prefix_of(pid):
    try:
        env = Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    except OSError:
        return None
    for item in env:
        if item.startswith(b"WINEPREFIX="):
            return item[len(b"WINEPREFIX="):].decode(errors="replace")
    return None


WINE_SERVICES = ("services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe")


def _cmdline(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def session_pids(session):
    """The session's X server and the processes of its Wine prefix but
    Wine's own services."""
    prefix = str(session.prefix)
    pids = [session.xvfb.pid]
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or _prefix_of(int(entry)) != prefix:
            continue
        cmd = _cmdline(int(entry)).lower()
        if any(f"\\system32\\{name}" in cmd for name in WINE_SERVICES):
            continue
        pids.append(int(entry))
    return pids


def session_cpu(session):
    return sum(_cpu_seconds(pid) for pid in session_pids(session))


def measure_cpu(session, seconds):
    """CPU seconds the whole session used over `seconds` of wall time."""
    before = session_cpu(session)
    time.sleep(seconds)  # the measured interval itself, not a wait for a condition
    return session_cpu(session) - before


def report(name, value, reference, target, unit="s", digits=3):
    ratio = value / reference if reference > 0 else float("inf")
    verdict = "ok" if ratio <= target else "OVER TARGET"
    print(f"{name}: {value:.{digits}f} {unit} vs reference {reference:.{digits}f} {unit}: "
          f"ratio {ratio:.2f} (target <= {target}) {verdict}", flush=True)
    return ratio <= target


# ---------------------------------------------------------------------------
# Watching X windows from the same process: spawning xdotool for every look
# would take longer than the 5 ms between looks and steal CPU from the
# program being timed.

class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_IS_VIEWABLE = 2
_xlib = None
# Windows vanish between listing and looking; the default handler would
# end this process on the BadWindow that follows.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)


def _load_xlib():
    global _xlib
    if _xlib is None:
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                             ctypes.POINTER(_XWindowAttributes)]
        lib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XSetErrorHandler(_X_ERROR_HANDLER)
        _xlib = lib
    return _xlib


class XWatch:
    """A connection to a session's display that answers whether a mapped
    window with a given name is on it. Use as a context manager."""

    def __init__(self, session):
        self.display_name = session.display.encode()
        self.dpy = None

    def __enter__(self):
        self.x = _load_xlib()
        self.dpy = self.x.XOpenDisplay(self.display_name)
        if not self.dpy:
            raise AssertionError(f"cannot open display {self.display_name.decode()}")
        self.root = self.x.XDefaultRootWindow(self.dpy)
        return self

    def __exit__(self, *exc):
        self.x.XCloseDisplay(self.dpy)
        return False

    def _children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return ids

    def _name(self, window):
        name = ctypes.c_char_p()
        if not self.x.XFetchName(self.dpy, window, ctypes.byref(name)) or not name.value:
            return None
        text = name.value.decode(errors="replace")
        self.x.XFree(name)
        return text

    def mapped(self, title_regex):
        """Whether a viewable top-level window (or a child of one) has a
        name matching title_regex."""
        pattern = re.compile(title_regex)
        attrs = _XWindowAttributes()
        for top in self._children(self.root):
            if not self.x.XGetWindowAttributes(self.dpy, top, ctypes.byref(attrs)):
                continue
            if attrs.map_state != _IS_VIEWABLE:
                continue
            for window in (top, *self._children(top)):
                name = self._name(window)
                if name is not None and pattern.search(name):
                    return True
        return False


# ---------------------------------------------------------------------------
# Starting a program up to its notification icon.

def _companion(build_dir):
    return Path(build_dir) / "ref_poller.exe"


@contextlib.contextmanager
def desktop_session(build_dir):
    """A fresh session (prefix, display, no tray window yet) whose desktop
    is already up, as on a machine the user has logged on to: another
    program (the idle benchmark's poller, which has a window but no icon)
    keeps the wineserver, Wine's services and the explorer running, so
    starting a program costs that program's start and not Wine's boot."""
    with harness.WineSession() as s:
        s.start(s.install(_companion(build_dir), folder="Companion"))
        s.wait_window("^RefPoller$", visible=False, timeout=60)
        yield s


def install_with(session, exe, beside=None):
    """Installs exe with the files `beside` ({name: bytes}) in its folder."""
    installed = session.install(exe)
    for name, content in (beside or {}).items():
        (installed.parent / name).write_bytes(content)
    return installed


def start_until_icon(session, exe, timeout=30, poll=0.005, beside=None):
    """Start exe (installed first, outside the timing, with the files
    `beside` it) and wait for the notification area's window to be mapped,
    which Wine does when the first icon is added. Returns (program,
    seconds from the start)."""
    installed = install_with(session, exe, beside)
    with XWatch(session) as x:
        if x.mapped(harness.TRAY_TITLE):
            raise AssertionError("the tray window is already there")
        started = time.monotonic()
        prog = session.start(installed)
        while not x.mapped(harness.TRAY_TITLE):
            if not prog.alive():
                raise AssertionError(f"{prog.name} ended (code {prog.returncode}) before its icon showed")
            if time.monotonic() - started > timeout:
                raise AssertionError(f"no tray window {timeout} s after starting {prog.name}")
            time.sleep(poll)
        return prog, time.monotonic() - started


# ---------------------------------------------------------------------------
# The measuring programs (bench/*/*_bench.exe), which print "KEY NUMBER".

def run_measuring_program(session, installed, args, keys, timeout=300):
    """Runs an installed measuring program to its end. Returns the numbers
    it printed for `keys` and its whole output; the numbers are None, after
    the output and the exit code are shown, when it failed or left one out."""
    prog = session.start(installed, [str(a) for a in args], stdout=subprocess.PIPE)
    out, _ = prog.popen.communicate(timeout=timeout)
    text = out.decode(errors="replace")
    values = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] in keys:
            values[parts[0]] = float(parts[1])
    if prog.returncode != 0 or len(values) != len(keys):
        print(text + prog.log(), file=sys.stderr)
        print(f"{prog.name} failed (exit code {prog.returncode})", file=sys.stderr)
        return None, text
    return values, text


def peak_rss_kib(pid):
    """VmHWM of a process: its peak resident set, in KiB."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise AssertionError(f"no VmHWM for process {pid}")


# ---------------------------------------------------------------------------
# Requests to the wineserver: what a program asks of the platform, which
# the scheduler does not change. Every platform question under Wine is one
# or more requests; WINEDEBUG=+server has the server print each one with
# the thread that made it, and +relay on GetMessageA alone marks where the
# message loop begins.

_REQUEST = re.compile(r"^([0-9a-f]{4}): ([a-z_0-9]+)\((?!\) =)")
_TIMER_REPLY = re.compile(r"^([0-9a-f]{4}): get_message\(\) = 0 \{.*\bmsg=00000113\b")
_FIRST_THREAD = re.compile(r"^([0-9a-f]{4}): init_first_thread\(\) = 0 \{ pid=([0-9a-f]+), tid=([0-9a-f]+)")
_LOOP_START = re.compile(r"^([0-9a-f]{4}):Call user32\.GetMessageA\(")


def start_counted(session, exe, beside=None):
    """Starts exe (with the files `beside` it) so that its requests are
    printed into its log. The server prints them to the stderr of the
    process that started it, so none may run in the session before it."""
    session.reg_add(r"HKCU\Software\Wine\Debug", "RelayInclude", "REG_SZ", "user32.GetMessageA")
    session.wineserver_wait()
    return session.start(install_with(session, exe, beside), channels="+server,+relay")


def _main_thread(text):
    """The thread id of the program that started the server (the first one
    the log names)."""
    for line in text.splitlines():
        m = _FIRST_THREAD.match(line)
        if m:
            return m.group(3).zfill(4)[-4:]
    raise AssertionError("no requests in the log: another process started the wineserver")


def requests_before_loop(text):
    """Requests of the program's main thread from its start to its first
    GetMessageA."""
    tid = _main_thread(text)
    count = 0
    for line in text.splitlines():
        if not line.startswith(tid + ":"):
            continue
        if _LOOP_START.match(line):
            return count
        if _REQUEST.match(line):
            count += 1
    raise AssertionError("the program never reached its message loop")


def requests_per_tick(prog, seconds):
    """Requests of the program's main thread per WM_TIMER it took, over
    `seconds` of wall time from now."""
    tid = _main_thread(prog.log())
    requests = ticks = 0
    for line in log_piece(prog, seconds).splitlines()[1:]:  # the first may be cut
        if not line.startswith(tid + ":"):
            continue
        if _TIMER_REPLY.match(line):
            ticks += 1
        elif _REQUEST.match(line):
            requests += 1
    if ticks < 10:
        raise AssertionError(f"only {ticks} timer ticks in the piece of the log")
    return requests / ticks


def log_piece(prog, seconds):
    """What the program's log gained over `seconds` of wall time."""
    start = prog.log_path.stat().st_size
    time.sleep(seconds)  # the measured interval itself
    with open(prog.log_path, "rb") as f:
        f.seek(start)
        return f.read().decode(errors="replace")


def report_requests(name, value, reference):
    """Prints a count (whole numbers as such) beside the reference's."""
    whole = value == int(value) and reference == int(reference)
    digits = 0 if whole else 2
    print(f"requests {name}: {value:.{digits}f} vs reference {reference:.{digits}f}", flush=True)
