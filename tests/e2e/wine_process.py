"""The programs a session starts: each a `wine` process with its log.
Part of harness.py's WineSession."""

import ctypes
import os
import signal
import subprocess
from pathlib import Path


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



def wine_pid(popen):
    """The process that runs talvo.exe: the one started, or its child when
    the launcher did not exec the loader."""
    pids = [popen.pid]
    for _ in range(3):
        try:
            with open(f"/proc/{pids[-1]}/task/{pids[-1]}/children") as f:
                kids = f.read().split()
        except OSError:
            break
        if not kids:
            break
        pids.append(int(kids[0]))
    for pid in pids:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"talvo.exe" in f.read():
                    return pid
        except OSError:
            pass
    return popen.pid


class Programs:
    """WineSession's programs: started in its prefix, on its display, each
    logging to the session's logs."""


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
