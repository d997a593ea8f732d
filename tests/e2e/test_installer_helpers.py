"""The installer's helpers (installer/files.nsh) on their own, under Wine:
a small installer is built from them with a table of cases, each case's
answer written to a file, and the answers compared with the table's. The
scratch names come from the table the program's unit tests read too."""

import hashlib
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from harness import WineSession

ROOT = Path(__file__).resolve().parents[2]
NAMES = ROOT / "tests" / "common" / "scratch_names.txt"


def scratch_table():
    rows = []
    for line in NAMES.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            name, answer = line.split()[:2]
            rows.append((name, "1" if answer == "yes" else "0"))
    return rows


def nsis(text):
    """A string as an NSIS script writes it between double quotes."""
    return text.replace("$", "$$").replace('"', '$\\"')


class InstallerHelpers(unittest.TestCase):

    def setUp(self):
        self.s = WineSession()
        self.s.__enter__()
        self.addCleanup(self.s.__exit__, None, None, None)
        self.work = self.s.drive_c / "casos"
        self.work.mkdir()

    def plant(self, name, data):
        path = self.work / name
        path.write_bytes(data)
        return self.s.windows_path(path)

    def run_cases(self, cases, release_files="|"):
        """cases: (helper, [arguments], expected). Each helper is called with
        its arguments pushed in order and its one answer popped."""
        results = self.s.windows_path(self.work / "respuestas.txt")
        calls = []
        for helper, args, _ in cases:
            pushes = "".join(f'  Push "{nsis(a)}"\n' for a in args)
            calls.append(f'{pushes}  Call {helper}\n  Pop $1\n  FileWriteUTF16LE $0 "$1$\\r$\\n"\n')
        script = f'''Unicode true
RequestExecutionLevel user
SilentInstall silent
OutFile "{{OUTFILE}}"
!define RELEASE_FILES "{release_files}"
!addincludedir "{ROOT / "installer"}"
!include LogicLib.nsh
!include FileFunc.nsh
!include names.nsh
!include files.nsh
!insertmacro FileHelpers ""
Section
  FileOpen $0 "{results}" w
  FileWriteWord $0 0xFEFF
{"".join(calls)}  FileClose $0
SectionEnd
'''
        with tempfile.TemporaryDirectory(prefix="talvora-helpers-") as tmp:
            out = Path(tmp) / "casos.exe"
            nsi = Path(tmp) / "casos.nsi"
            nsi.write_text(script.replace("{OUTFILE}", str(out)), encoding="utf-8")
            res = subprocess.run(["makensis", "-V2", "-INPUTCHARSET", "UTF8", str(nsi)], capture_output=True,
                                 text=True)
            self.assertEqual(res.returncode, 0, res.stdout + res.stderr)
            exe = self.s.install(out, folder="casos")
        prog = self.s.start(exe, cwd=str(self.s.drive_c))
        self.assertEqual(prog.wait(timeout=120), 0, prog.log())
        answers = (self.work / "respuestas.txt").read_bytes().decode("utf-16").split("\r\n")[:-1]
        self.assertEqual(len(answers), len(cases), answers)
        for (helper, args, expected), answer in zip(cases, answers):
            with self.subTest(helper=helper, args=args):
                self.assertEqual(answer, expected)

    def test_the_helpers_over_their_tables(self):
        data = b"MZ un programa\r\n"
        digest = f"{len(data)}:{hashlib.sha256(data).hexdigest()}"
        program = self.plant("talvo.exe", data)
        other = self.plant("otro.exe", data + b"!")
        record = self.plant("registro.ini", "\ufeff[Instalados]\r\ntalvo.exe=1\r\n[Carpetas]\r\nCreada=C:\\Peña\r\n"
                            .encode("utf-16-le"))
        ansi = self.plant("ansi.ini", b"[Instalados]\r\ntalvo.exe=1\r\n")
        empty = self.plant("vacio.ini", b"")
        carrier = self.plant("Copia.kvr", "\ufeffC:\\Portátil\\talvo.exe".encode("utf-16-le"))
        bare = self.plant("sin-marca.kvr", "C:\\talvo.exe".encode("utf-16-le"))
        cases = [("IsScratchName", [name], expected) for name, expected in scratch_table()]
        cases += [("IsLeftover", [name], expected) for name, expected in
                  [("Settings.kvr", "1"), ("~kvr1a2b.tmp", "1"), ("~kvrnota.tmp", "0"), ("notas.txt", "0"),
                   ("Junto.kvr", "0"), ("Desinstalar.ini", "0")]]
        cases += [("TrimSlash", [path], expected) for path, expected in
                  [("C:\\Programas\\Talvora\\", "C:\\Programas\\Talvora"),
                   ("C:\\Programas\\Talvora\\\\", "C:\\Programas\\Talvora"),
                   ("C:\\Programas\\Talvora", "C:\\Programas\\Talvora"), ("C:\\", "C:\\")]]
        cases += [("RunValueProgram", [data_], expected) for data_, expected in
                  [('"C:\\Mis cosas\\talvo.exe"', "C:\\Mis cosas\\talvo.exe"),
                   ("C:\\Talvora\\talvo.exe" + " " * 20, "C:\\Talvora\\talvo.exe"),
                   ('"C:\\sin cierre\\talvo.exe', "C:\\sin cierre\\talvo.exe")]]
        cases += [("FileSum", [program], digest), ("FileSum", [str(self.s.windows_path(self.work)) + "\\no.exe"], "")]
        cases += [("IsReleaseFile", ["talvo.exe", program], "1"), ("IsReleaseFile", ["talvo.exe", other], "0"),
                  ("IsReleaseFile", ["Ayuda.txt", program], "0")]
        cases += [("IniHolds", [record, "Instalados", "talvo.exe", "1"], "1"),
                  ("IniHolds", [record, "Carpetas", "Creada", "C:\\Peña"], "1"),
                  ("IniHolds", [record, "Carpetas", "talvo.exe", "1"], "0"),
                  ("IniHolds", [ansi, "Instalados", "talvo.exe", "1"], "1"),
                  ("IniHolds", [empty, "Instalados", "talvo.exe", "1"], "0")]
        cases += [("Contains", ["|a=1|b=2|", "|b=2|"], "1"), ("Contains", ["|a=1|b=2|", "|b=3|"], "0")]
        cases += [("SameFile", [program, program.upper()], "1"), ("SameFile", [program, other], "0")]
        cases += [("ReadUtf16", [carrier], "C:\\Portátil\\talvo.exe"), ("ReadUtf16", [bare], "")]
        self.run_cases(cases, release_files=f"|Ayuda.txt=1:00|talvo.exe={digest}|")


if __name__ == "__main__":
    unittest.main()
