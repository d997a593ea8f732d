#!/usr/bin/env python3
"""Fails when an executable imports a function Windows XP SP3 does not have.

Lists the imports with objdump -p and compares each DLL!function with
xp_sp3_exports.txt beside this file: the functions of kernel32, user32,
gdi32, advapi32, shell32, comctl32, msvcrt and winmm the program may use, each present
in the DLLs of Windows XP SP3. A function newer than XP is looked up at run
time (GetProcAddress), so it never shows here.

The common controls are not imported but loaded by name when the first
window of theirs is made: imported, their library's start-up would run
before the program's first message, where no window of theirs exists. The
manifest asks for common controls 6, and on XP such a program must call
InitCommonControlsEx before it makes one: the executable must hold the
library's name (UTF-16, as LoadLibraryW takes it) and the function's
(as GetProcAddress takes it).
Usage: check_imports.py [--objdump PROGRAM] FILE.exe
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# Never imported: loaded on first need.
NOT_IMPORTED = {"comctl32.dll"}
# Looked up at run time, so named in the executable's bytes.
LOOKED_UP = [("comctl32.dll".encode("utf-16-le"), "comctl32.dll"),
             (b"\0InitCommonControlsEx\0", "InitCommonControlsEx")]


def read_allowed(path):
    allowed = set()
    dll = None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            m = re.fullmatch(r"\[(\w+\.dll)\]", line, re.IGNORECASE)
            if m:
                dll = m.group(1).lower()
            elif dll is None:
                raise SystemExit(f"{path}: {line!r} before any [dll] heading")
            else:
                allowed.add((dll, line))
    return allowed


def list_imports(objdump, exe):
    text = subprocess.run([objdump, "-p", exe], check=True, capture_output=True,
                          text=True).stdout
    imports = []
    dll = None
    for line in text.splitlines():
        m = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if m:
            dll = m.group(1).lower()
            continue
        if dll is None:
            continue
        m = re.match(r"\t[0-9a-f]+\t\s*(\d+)\s+(\S+)", line)
        if m:
            imports.append((dll, m.group(2)))
        elif re.match(r"\t[0-9a-f]+\t\s*<none>\s+([0-9a-f]+)", line):
            imports.append((dll, "ordinal " + line.split()[-1]))
        elif not line.strip() or not line.startswith("\t"):
            dll = None
    return imports


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--objdump", default="i686-w64-mingw32-objdump")
    parser.add_argument("--allowed", default=os.path.join(HERE, "xp_sp3_exports.txt"))
    parser.add_argument("exe")
    args = parser.parse_args()

    allowed = read_allowed(args.allowed)
    imports = list_imports(args.objdump, args.exe)
    if not imports:
        print(f"check_imports: no imports found in {args.exe}", file=sys.stderr)
        return 1
    imported = sorted(set(d for d, _ in imports) & NOT_IMPORTED)
    for dll in imported:
        print(f"check_imports: {dll} is imported; it is loaded on first need", file=sys.stderr)
    with open(args.exe, "rb") as f:
        content = f.read()
    unnamed = [what for needle, what in LOOKED_UP if needle.lower() not in content.lower()]
    for what in unnamed:
        print(f"check_imports: {what} is not named in {args.exe}: nothing loads or calls it",
              file=sys.stderr)
    if imported or unnamed:
        return 1
    missing = sorted(set(i for i in imports if i not in allowed))
    dlls = sorted(set(d for d, _ in imports))
    if missing:
        for dll, name in missing:
            print(f"check_imports: {dll}!{name} is not on Windows XP SP3", file=sys.stderr)
        return 1
    print(f"check_imports: {len(imports)} imports from {', '.join(dlls)}, all on Windows XP SP3")
    return 0


if __name__ == "__main__":
    sys.exit(main())
