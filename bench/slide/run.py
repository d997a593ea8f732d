#!/usr/bin/env python3
"""Time from the pointer reaching the bottom-right corner to the panel
docked, against a reference window that takes one step per 10 ms timer
tick (the fastest the design allows: six steps, one per poll), measured in
the same process and session.

slide_bench.exe runs the real program on real windows with only the
pointer position its own, and alternates samples of the panel and of the
reference; this runs it in one fresh Wine session and compares the medians.

    python3 bench/slide/run.py [--samples 40] BUILD_DIR
BUILD_DIR is the Windows build (holds slide_bench.exe)."""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import benchlib  # noqa: E402

TARGET = 1.2


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--samples", type=int, default=40)
    args = ap.parse_args()
    exe = Path(args.build_dir) / "slide_bench.exe"
    with benchlib.harness.WineSession() as s:
        installed = s.install(exe, folder="Program Files/Talvora Bench")
        values, text = benchlib.run_measuring_program(s, installed, [args.samples], ("talvo_ms", "ref_ms"))
    if values is None:
        return 2
    for line in text.splitlines():
        if line.startswith(("talvo_runs_ms", "ref_runs_ms")):
            print(f"  {line}", flush=True)
    ok = benchlib.report("slide in to docked", values["talvo_ms"], values["ref_ms"], TARGET, unit="ms")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
