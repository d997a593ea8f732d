"""The Wine side of a session: the template prefix each session copies,
the environment its programs get, and the prefix's registry and drive C:.
Part of harness.py's WineSession."""

import fcntl
import os
import re
import shutil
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



class Prefix:
    """WineSession's prefix: the environment of its programs, one-shot Wine
    commands and the registry, and files on its drive C:. Uses the
    session's prefix, display and channels."""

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
