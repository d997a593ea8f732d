#!/usr/bin/env python3
"""CPU time of talvo.exe idling, parked (pointer away from the corner) and
docked (pointer in it), each against a program that only runs a 10 ms
timer calling GetCursorPos, measured in the same run. One session's CPU
time varies by a tenth or more from the next one's, so each state takes
several rounds, the reference and the program in turn, and compares the
totals.

    python3 bench/idle/run.py [--seconds 10] [--rounds 4] BUILD_DIR
BUILD_DIR is the Windows build (holds talvo.exe and ref_poller.exe)."""

import argparse
import os
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import benchlib  # noqa: E402

TARGET = 1.2


def idle_cpu(exe, title, corner, seconds):
    with benchlib.harness.WineSession() as s:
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
        benchlib.measure_cpu(s, 1.0)  # let start-up work settle
        return benchlib.measure_cpu(s, seconds)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--rounds", type=int, default=4)
    args = ap.parse_args()
    build = Path(args.build_dir)
    talvo, ref = build / "talvo.exe", build / "ref_poller.exe"
    ok = True
    for state, corner in (("parked", False), ("docked", True)):
        ref_cpu = talvo_cpu = 0.0
        for _ in range(args.rounds):
            ref_cpu += idle_cpu(ref, "^RefPoller$", corner, args.seconds)
            talvo_cpu += idle_cpu(talvo, "^Talvora$", corner, args.seconds)
        ok &= benchlib.report(f"idle {state}", talvo_cpu, ref_cpu, TARGET)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
