#!/usr/bin/env python3
"""Time of "&Aceptar" with the hidden process list at its cap (32,767
entries) against the first "&Aceptar" of the same run.

accept_bench.exe builds the real program on real windows and the real
platform calls, times one accept on the start-up list, fills the list to
its cap and times several more; this runs it a few times in one fresh Wine
session and compares the medians.

    python3 bench/accept/run.py [--runs 5] [--accepts 9] BUILD_DIR
BUILD_DIR is the Windows build (holds accept_bench.exe)."""

import argparse
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import benchlib  # noqa: E402

TARGET = 2.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--runs", type=int, default=5, help="processes, each with one first accept")
    ap.add_argument("--accepts", type=int, default=9, help="accepts at the cap per process")
    args = ap.parse_args()
    exe = Path(args.build_dir) / "accept_bench.exe"
    firsts, caps = [], []
    with benchlib.harness.WineSession() as s:
        installed = s.install(exe, folder="Program Files/Talvora Bench")
        for _ in range(args.runs):
            values, _ = benchlib.run_measuring_program(s, installed, [args.accepts], ("first_ms", "cap_ms"))
            if values is None:
                return 2
            firsts.append(values["first_ms"])
            caps.append(values["cap_ms"])
    print(f"  first accepts (ms): {' '.join(f'{v:.1f}' for v in firsts)}", flush=True)
    print(f"  medians at the cap (ms): {' '.join(f'{v:.1f}' for v in caps)}", flush=True)
    ok = benchlib.report("accept at cap", statistics.median(caps), statistics.median(firsts),
                         TARGET, unit="ms")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
