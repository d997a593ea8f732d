#!/usr/bin/env python3
"""Peak working set of talvo.exe after start-up against the minimal
program that opens one window and adds one icon (ref_tray.exe), measured
in the same run: VmHWM of the Wine process that runs the program, read
once the icon is there and the peak has stopped growing for a second.
Sessions as in the start-up benchmark.

    python3 bench/memory/run.py [--runs 3] BUILD_DIR
BUILD_DIR is the Windows build (holds talvo.exe, ref_tray.exe and
ref_poller.exe)."""

import argparse
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import benchlib  # noqa: E402

TARGET = 1.1
SETTLED = 1.0  # seconds without a new peak


def peak_after_start(build, exe):
    with benchlib.desktop_session(build) as s:
        prog, _ = benchlib.start_until_icon(s, exe)
        state = {"peak": benchlib.peak_rss_kib(prog.pid), "since": time.monotonic()}

        def settled():
            peak = benchlib.peak_rss_kib(prog.pid)
            now = time.monotonic()
            if peak != state["peak"]:
                state["peak"], state["since"] = peak, now
            return now - state["since"] >= SETTLED

        s.wait_for(settled, timeout=20, interval=0.05, what=f"the peak of {prog.name} to settle")
        return state["peak"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--runs", type=int, default=3, help="starts of each program")
    args = ap.parse_args()
    build = Path(args.build_dir)
    exes = {"talvo": build / "talvo.exe", "ref": build / "ref_tray.exe"}
    peaks = {name: [] for name in exes}
    for i in range(args.runs):
        for name in ("ref", "talvo") if i % 2 == 0 else ("talvo", "ref"):
            peaks[name].append(peak_after_start(build, exes[name]))
    for name in ("talvo", "ref"):
        print(f"  {name} peaks (KiB): {' '.join(str(p) for p in peaks[name])}", flush=True)
    ok = benchlib.report("peak working set before the options show", statistics.median(peaks["talvo"]) / 1024,
                         statistics.median(peaks["ref"]) / 1024, TARGET, unit="MiB")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
