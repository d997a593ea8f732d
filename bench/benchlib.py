"""Shared pieces of the benchmarks: CPU time of a program under Wine with
the work it pushes onto others: the wineserver, the explorer process that
hosts the notification area, and the session's X server. Wine's own
services (winedevice, plugplay, ...) poll on their own whatever the program
does, so they only add noise and are left out."""

import os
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


def report(name, value, reference, target, unit="s"):
    ratio = value / reference if reference > 0 else float("inf")
    verdict = "ok" if ratio <= target else "OVER TARGET"
    print(f"{name}: {value:.3f} {unit} vs reference {reference:.3f} {unit}: "
          f"ratio {ratio:.2f} (target <= {target}) {verdict}", flush=True)
    return ratio <= target
