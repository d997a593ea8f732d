#!/usr/bin/env python3
"""Wall time from starting talvo.exe to its notification icon being there,
against a minimal program that opens one window and adds one icon
(ref_tray.exe), measured in the same run.

Every start is the first in a fresh session: a new prefix and display,
no tray window yet, and for talvo.exe no settings file, so it makes its
first-run one. The desktop is already up (see benchlib.desktop_session);
--cold leaves it down, so each start also pays for Wine's own boot, which
is the same for both programs and dwarfs their difference. The icon counts
as there when Wine maps its tray window, watched every 5 ms. Beside the
time, the requests each makes of the wineserver before its message loop,
which the scheduler does not change (counted in a session of its own).

    python3 bench/startup/run.py [--runs 5] [--cold] BUILD_DIR
BUILD_DIR is the Windows build (holds talvo.exe, ref_tray.exe and
ref_poller.exe)."""

import argparse
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import benchlib  # noqa: E402

TARGET = 1.3


def start_time(build, exe, cold):
    if cold:
        with benchlib.harness.WineSession() as s:
            return benchlib.start_until_icon(s, exe)[1]
    with benchlib.desktop_session(build) as s:
        return benchlib.start_until_icon(s, exe)[1]


def requests_before_loop(build, exe):
    """Requests of the program's main thread from its start to its message
    loop, counted in a fresh session of its own, where it starts the
    server (printing them slows it). Wine's desktop comes up with it, as
    with the --cold starts; what the main thread asks meanwhile is the
    same for both."""
    with benchlib.harness.WineSession() as s:
        prog = benchlib.start_counted(s, exe)
        s.wait_for(lambda: "Call user32.GetMessageA(" in prog.log(), timeout=60,
                   what=f"{exe.name}'s message loop")
        return benchlib.requests_before_loop(prog.log())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--runs", type=int, default=5, help="starts of each program")
    ap.add_argument("--cold", action="store_true", help="start Wine's desktop with the program")
    args = ap.parse_args()
    build = Path(args.build_dir)
    exes = {"talvo": build / "talvo.exe", "ref": build / "ref_tray.exe"}
    times = {name: [] for name in exes}
    for i in range(args.runs):
        # Alternate, so a drift in the machine's load hits both alike.
        for name in ("ref", "talvo") if i % 2 == 0 else ("talvo", "ref"):
            times[name].append(start_time(build, exes[name], args.cold))
    for name in ("talvo", "ref"):
        print(f"  {name} starts (ms): {' '.join(f'{t * 1000:.0f}' for t in times[name])}", flush=True)
    label = "startup to icon" + (" (cold Wine)" if args.cold else "")
    ok = benchlib.report(label, statistics.median(times["talvo"]), statistics.median(times["ref"]), TARGET)
    benchlib.report_requests("before the message loop", requests_before_loop(build, exes["talvo"]),
                             requests_before_loop(build, exes["ref"]))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
