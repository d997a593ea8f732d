#!/usr/bin/env python3
"""CPU time of talvo.exe idling, parked (pointer away from the corner) and
docked (pointer in it), each against a program that only runs a 10 ms
timer calling GetCursorPos, measured in the same run. One session's CPU
time varies by a tenth or more from the next one's, so the reference and
the program run side by side, each in its own session, measured over the
same interval, for several rounds whose totals are compared. Beside the
times, the requests each makes of the wineserver per poll, which the
scheduler does not change (counted in sessions of their own).

    python3 bench/idle/run.py [--seconds 10] [--rounds 8] BUILD_DIR
BUILD_DIR is the Windows build (holds talvo.exe and ref_poller.exe)."""

import argparse
import contextlib
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import benchlib  # noqa: E402

TARGET = 1.1


def prepare(stack, exe, title, corner):
    s = stack.enter_context(benchlib.harness.WineSession())
    installed = s.install(exe)
    s.start(installed)
    s.wait_window(title, visible=False)
    w, h = s.screen_size()
    if corner:
        s.mouse_move(w - 1, h - 1)
    else:
        s.mouse_move(w // 2, h // 2)
    if title == "^Talvora$" and corner:
        panel = s.wait_window(title)
        s.wait_stable_geometry(panel)
    return s


def idle_cpu_pair(build, corner, seconds):
    """CPU seconds of the reference and of talvo.exe, each in its own
    session, over the same interval of wall time."""
    with contextlib.ExitStack() as stack:
        ref = prepare(stack, build / "ref_poller.exe", "^RefPoller$", corner)
        talvo = prepare(stack, build / "talvo.exe", "^Talvora$", corner)
        time.sleep(1.0)  # let start-up work settle
        before = [benchlib.session_cpu(x) for x in (ref, talvo)]
        time.sleep(seconds)  # the measured interval itself
        after = [benchlib.session_cpu(x) for x in (ref, talvo)]
        return after[0] - before[0], after[1] - before[1]


def requests_per_poll(build, exe, title, corner, seconds=3.0):
    """Requests per 10 ms tick, counted in a session of its own (printing
    them slows the program, so never in the timed ones)."""
    with benchlib.harness.WineSession() as s:
        prog = benchlib.start_counted(s, exe)
        s.wait_window(title, visible=False, timeout=60)
        w, h = s.screen_size()
        s.mouse_move(*((w - 1, h - 1) if corner else (w // 2, h // 2)))
        if title == "^Talvora$" and corner:
            s.wait_stable_geometry(s.wait_window(title, timeout=30), timeout=30)
        time.sleep(1.0)  # let start-up work settle
        return benchlib.requests_per_tick(prog, seconds)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--rounds", type=int, default=8)
    args = ap.parse_args()
    build = Path(args.build_dir)
    ok = True
    for state, corner in (("parked", False), ("docked", True)):
        ref_cpu = talvo_cpu = 0.0
        for _ in range(args.rounds):
            r, t = idle_cpu_pair(build, corner, args.seconds)
            ref_cpu += r
            talvo_cpu += t
        ok &= benchlib.report(f"idle {state}", talvo_cpu, ref_cpu, TARGET)
        benchlib.report_requests(f"per poll, idle {state}",
                                 requests_per_poll(build, build / "talvo.exe", "^Talvora$", corner),
                                 requests_per_poll(build, build / "ref_poller.exe", "^RefPoller$", corner))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
