#!/usr/bin/env python3
"""Wall time from starting talvo.exe to its notification icon being there,
against a minimal program that opens one window and adds one icon
(ref_tray.exe), measured in the same run, for the two starts a user sees:
the first one (no settings file: it writes the first-run one), once, and
the ordinary one (the settings file a first run left beside it), at every
logon.

Every start is the first in a fresh session: a new prefix and display,
no tray window yet. The desktop is already up (see
benchlib.desktop_session); --cold leaves it down, so each start also pays
for Wine's own boot, which is the same for both programs and dwarfs their
difference. The icon counts as there when Wine maps its tray window,
watched every 5 ms. Beside the time, the requests each start makes of the
wineserver before its message loop, which the scheduler does not change
(counted in a session of its own). Both have the same target.

--compare OTHER_BUILD measures that build's talvo.exe too, its starts
alternating with these, and prints its figures against the same
reference (no verdict).

    python3 bench/startup/run.py [--runs 5] [--cold] [--compare DIR] BUILD_DIR
BUILD_DIR is the Windows build (holds talvo.exe, ref_tray.exe and
ref_poller.exe)."""

import argparse
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import benchlib  # noqa: E402

TARGET = 1.2

# What a first run leaves beside the executable.
ORDINARY = {"Settings.kvr": b"[GENERAL]\r\nEXISTEESTEARCHIVO=1\r\n"
                            b"[PREFERENCIAS]\r\nMOSTRARENBARRA=1\r\nEJECUTARALINI=0\r\n"}
STARTS = {"first start": None, "ordinary start": ORDINARY}


def start_time(build, exe, beside, cold):
    if cold:
        with benchlib.harness.WineSession() as s:
            return benchlib.start_until_icon(s, exe, beside=beside)[1]
    with benchlib.desktop_session(build) as s:
        return benchlib.start_until_icon(s, exe, beside=beside)[1]


def requests_before_loop(exe, beside):
    """Requests of the program's main thread from its start to its message
    loop, counted in a fresh session of its own, where it starts the
    server (printing them slows it). Wine's desktop comes up with it, as
    with the --cold starts; what the main thread asks meanwhile is the
    same for both."""
    with benchlib.harness.WineSession() as s:
        prog = benchlib.start_counted(s, exe, beside=beside)
        s.wait_for(lambda: "Call user32.GetMessageA(" in prog.log(), timeout=60,
                   what=f"{exe.name}'s message loop")
        return benchlib.requests_before_loop(prog.log())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build_dir")
    ap.add_argument("--runs", type=int, default=5, help="starts of each program, of each kind")
    ap.add_argument("--cold", action="store_true", help="start Wine's desktop with the program")
    ap.add_argument("--compare", help="another Windows build whose talvo.exe is measured beside")
    args = ap.parse_args()
    build = Path(args.build_dir)
    ref = build / "ref_tray.exe"
    programs = {"talvo": build / "talvo.exe"}
    if args.compare:
        programs["compared"] = Path(args.compare) / "talvo.exe"
    # Each start: (name, kind of start); the reference has one kind.
    starts = [("ref", None)] + [(name, kind) for name in programs for kind in STARTS]
    times = {start: [] for start in starts}
    for i in range(args.runs):
        # Alternate, so a drift in the machine's load hits all alike.
        for name, kind in starts if i % 2 == 0 else reversed(starts):
            exe = ref if name == "ref" else programs[name]
            times[(name, kind)].append(start_time(build, exe, STARTS.get(kind), args.cold))
    for (name, kind), values in times.items():
        what = name if kind is None else f"{name} {kind}"
        print(f"  {what} (ms): {' '.join(f'{t * 1000:.0f}' for t in values)}", flush=True)

    ref_time = statistics.median(times[("ref", None)])
    ref_requests = requests_before_loop(ref, None)
    label = "startup to icon" + (" (cold Wine)" if args.cold else "")
    ok = True
    for kind, beside in STARTS.items():
        talvo_requests = requests_before_loop(programs["talvo"], beside)
        ok = benchlib.report(f"{label}, {kind}", statistics.median(times[("talvo", kind)]), ref_time,
                             TARGET) and ok
        ok = benchlib.report(f"requests before the message loop, {kind}", talvo_requests, ref_requests,
                             TARGET, unit="requests", digits=0) and ok
        benchlib.report_requests(f"before the message loop, {kind}", talvo_requests, ref_requests)
        if "compared" in programs:
            # Indented: no row of bench/run_all's tables.
            other = statistics.median(times[("compared", kind)])
            other_requests = requests_before_loop(programs["compared"], beside)
            print(f"  compared build, {kind}: {other:.3f} s, ratio {other / ref_time:.2f}; "
                  f"{other_requests} requests, ratio {other_requests / ref_requests:.2f}", flush=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
