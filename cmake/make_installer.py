#!/usr/bin/env python3
"""Builds the release's installer with makensis and puts its sum into
SHA256SUMS beside it.

The same inputs give the same bytes: the files go in from a staging folder
where each is dated at midnight (UTC) of the release date given, as the
archive's entries are, and makensis adds no date of its own. A file is
staged under its own name, or PATH=NAME names it; --define NAME=VALUE
sets a symbol of the script. The script is told each staged file's size
and SHA-256, and those of older releases' files (--known, lines of
"SHA256 SIZE NAME"), so that its uninstaller knows a release's file byte
for byte. With --sign COMMAND the script hands the uninstaller and the
installer to COMMAND, to be signed in place, before the sum is taken.
Usage: make_installer.py --makensis PATH --script talvora.nsi --version X.Y.Z
                         --icon FILE.ico --out DIR --name NAME.exe
                         --date YYYY-MM-DD [--known FILE] [--sign COMMAND]
                         [--define NAME=VALUE]... FILE[=NAME]...
"""
import argparse
import calendar
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_archive import entry, entry_date, record_sum  # noqa: E402


def file_sum(path, name):
    """NAME=SIZE:SHA256, as the installer's script compares them."""
    with open(path, "rb") as f:
        data = f.read()
    return f"{name}={len(data)}:{hashlib.sha256(data).hexdigest()}"


def known_sums(path):
    with open(path, encoding="utf-8") as f:
        lines = [line.split() for line in f if line.strip() and not line.startswith("#")]
    return [f"{name}={size}:{digest}" for digest, size, name in lines]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--makensis", default="makensis")
    parser.add_argument("--script", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--date", required=True)
    parser.add_argument("--define", action="append", default=[])
    parser.add_argument("--known", action="append", default=[])
    parser.add_argument("--sign")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    setup = os.path.join(args.out, args.name)
    partial = setup + ".partial"
    stamp = calendar.timegm(entry_date(args.date))
    sums = []
    with tempfile.TemporaryDirectory(prefix="talvora-setup-") as stage:
        for item in args.files:
            path, name = entry(item)
            staged = os.path.join(stage, name)
            shutil.copyfile(path, staged)
            os.utime(staged, (stamp, stamp))
            sums.append(file_sum(staged, name))
        for known in args.known:
            sums += known_sums(known)
        command = [args.makensis, "-V2", "-NOCD", "-INPUTCHARSET", "UTF8",
                   f"-DVERSION={args.version}", f"-DSTAGE={stage}",
                   f"-DICON={os.path.abspath(args.icon)}",
                   f"-DOUTFILE={os.path.abspath(partial)}",
                   "-DRELEASE_FILES=|" + "|".join(sums) + "|",
                   *([f"-DSIGN={os.path.abspath(args.sign)}"] if args.sign else []),
                   *[f"-D{define}" for define in args.define], os.path.abspath(args.script)]
        env = dict(os.environ, SOURCE_DATE_EPOCH=str(stamp))
        result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, errors="replace")
        if result.returncode != 0:
            print(result.stdout, file=sys.stderr)
            print(f"make_installer: makensis failed ({result.returncode})", file=sys.stderr)
            return 1
    if args.sign:
        # What makensis handed to the signing command: the uninstaller, then
        # the installer.
        for line in result.stdout.splitlines():
            if line.startswith("sign_file: signed "):
                print(line)
    os.replace(partial, setup)
    digest = record_sum(args.out, args.name)
    print(f"{setup}: {os.path.getsize(setup)} bytes, sha256 {digest}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
