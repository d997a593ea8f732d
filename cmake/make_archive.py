#!/usr/bin/env python3
"""Packs the release archive and puts its sum into SHA256SUMS beside it.

The same inputs give the same bytes: the entries go in the order given, each
dated at midnight of the release date given (the sources keep it beside the
version; never the clock nor a repository's history), with fixed attributes
and compression. An entry is named after its file, or PATH=NAME names it.
Usage: make_archive.py --out DIR --name NAME.zip --date YYYY-MM-DD FILE[=NAME]...
"""
import argparse
import datetime
import hashlib
import os
import sys
import zipfile


def entry_date(text):
    """(year, month, day, 0, 0, 0) of YYYY-MM-DD, within what a zip can hold."""
    try:
        day = datetime.date.fromisoformat(text)
    except ValueError:
        raise SystemExit(f"make_archive: --date {text!r} is not YYYY-MM-DD")
    if not 1980 <= day.year <= 2107:
        raise SystemExit(f"make_archive: a zip cannot hold the year {day.year}")
    return (day.year, day.month, day.day, 0, 0, 0)


def entry(item):
    """(path, name in the archive) of FILE or FILE=NAME."""
    path, _, name = item.rpartition("=") if "=" in item else (item, "", "")
    return path, name or os.path.basename(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--date", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    archive = os.path.join(args.out, args.name)
    date = entry_date(args.date)
    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as zf:
        for item in args.files:
            path, name = entry(item)
            with open(path, "rb") as f:
                data = f.read()
            info = zipfile.ZipInfo(name, date_time=date)
            info.create_system = 0          # MS-DOS: no Unix owner or mode
            info.external_attr = 0x20       # FILE_ATTRIBUTE_ARCHIVE
            info.compress_type = zipfile.ZIP_DEFLATED
            zf.writestr(info, data, compresslevel=9)
    os.replace(partial, archive)

    digest = record_sum(args.out, args.name)
    print(f"{archive}: {os.path.getsize(archive)} bytes, sha256 {digest}")
    return 0


def record_sum(out, name):
    """Puts the sum of out/name into out/SHA256SUMS beside the sums of the
    other files there (the archive's and the installer's), in the order of
    their names, whichever is made first; returns the digest."""
    with open(os.path.join(out, name), "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    sums_path = os.path.join(out, "SHA256SUMS")
    sums = {}
    if os.path.exists(sums_path):
        with open(sums_path, encoding="ascii") as f:
            for line in f:
                other_digest, _, other = line.rstrip("\n").partition("  ")
                # A file no longer there (an older version's) leaves the list.
                if other and os.path.exists(os.path.join(out, other)):
                    sums[other] = other_digest
    sums[name] = digest
    # The format sha256sum -c reads: digest, two spaces, file name.
    partial = sums_path + ".partial"
    with open(partial, "w", newline="\n") as f:
        for other in sorted(sums):
            f.write(f"{sums[other]}  {other}\n")
    os.replace(partial, sums_path)
    return digest


if __name__ == "__main__":
    sys.exit(main())
