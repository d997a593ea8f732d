#!/usr/bin/env python3
"""scripts/check-layers against includes planted one at a time in a copy
of the program's folders: each that breaks the layers must be named, at
its file and line, and each that keeps them must pass. Among them the
includes that once passed it and built: one found beside the file first,
one that climbs with .., a platform header not on a list, one in angle
brackets. Usage: test_check_layers.py"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-layers")
FOLDERS = ["app", "panel", "dialogs", "tray", "settings", "toolkit", "system", "win32", "resources"]

# (what, file it goes in, text planted at its end, words the fault says)
REFUSED = [
    ("found beside the file first", "toolkit/form.cpp", '#include "headless/backend.h"\n',
     "toolkit/ may not include toolkit/headless/"),
    ("a climb out of the folder", "panel/slide.cpp", '#include "../system/win32/system.h"\n',
     "climbs with .."),
    ("a platform header on no list", "panel/slide.cpp", "#include <windowsx.h>\n",
     "a platform header outside the Win32 folders"),
    ("a POSIX header is the platform's too", "tray/tray.cpp", "#include <unistd.h>\n",
     "a platform header outside the Win32 folders"),
    ("the program's folder in angle brackets", "settings/settings.cpp", "#include <app/program.h>\n",
     "settings/ may not include app/"),
    ("a Win32 folder reaching up", "system/win32/system.cpp", '#include "app/program.h"\n',
     "system/win32/ may not include app/"),
    ("behind a comment", "panel/slide.cpp", "/* a note */ #include <windowsx.h>\n",
     "a platform header outside"),
    ("after a comment of several lines", "panel/slide.cpp", "/* a\n   note */ #include <windowsx.h>\n",
     "a platform header outside"),
    ("split by a backslash", "panel/slide.cpp", "#inc\\\nlude <windowsx.h>\n",
     "a platform header outside"),
    ("with the digraph for #", "panel/slide.cpp", "%:include <windowsx.h>\n",
     "a platform header outside"),
    ("include_next", "panel/slide.cpp", "#include_next <windowsx.h>\n",
     "a platform header outside"),
    ("import", "panel/slide.cpp", "#import <windowsx.h>\n",
     "a platform header outside"),
    ("through a macro", "panel/slide.cpp", "#define PLATFORM <windowsx.h>\n#include PLATFORM\n",
     "cannot read"),
    ("other letter case, which Windows finds", "toolkit/win32/forms.cpp", '#include "App/program.h"\n',
     "in other letter case"),
    ("backslashes", "panel/slide.cpp", '#include "system\\win32\\system.h"\n',
     "backslashes"),
    ("from the root", "panel/slide.cpp", f'#include "{ROOT}/system/win32/system.h"\n',
     "from a root"),
    ("a folder of the program with no such file", "toolkit/win32/forms.cpp", '#include "app/nothing.h"\n',
     "no file in it"),
    ("a file of the tree outside the layers", "panel/slide.cpp", '#include "tests/common/headless_program.h"\n',
     "outside the program's layers"),
    ("the backend interface in a module", "panel/slide.cpp", '#include "toolkit/backend.h"\n',
     "only the backends and the toolkit's sources"),
    ("the backend interface in a header the modules read", "toolkit/form.h", '#include "toolkit/backend.h"\n',
     "only the backends and the toolkit's sources"),
    ("a generated header's template", "resources/talvora_version.h.in", "#include <windowsx.h>\n",
     "a platform header outside"),
]

ALLOWED = [
    ("a file beside it, quoted", "tray/tray.cpp", '#include "tray_icon_data.h"\n'),
    ("a standard header", "settings/settings.cpp", "#include <unordered_set>\n"),
    ("a standard C header", "system/text16.cpp", "#include <stdint.h>\n"),
    ("the generated version header", "dialogs/form3.cpp", '#include "talvora_version.h"\n'),
    ("a platform header in a Win32 folder", "toolkit/win32/forms.cpp", "#include <windowsx.h>\n"),
    ("a backend beside its parts", "toolkit/win32/forms.cpp", '#include "peers.h"\n'),
    ("an include inside a comment", "panel/slide.cpp", "// #include <windowsx.h>\n"),
    ("an include inside a raw string", "panel/slide.cpp",
     'const char* const kText = R"x(\n#include <windowsx.h>\n)x";\n'),
    ("an include inside a string after a quote character", "panel/slide.cpp",
     "const char kQuote = '\"';\nconst char* const kText = \"#include <windowsx.h>\";\n"),
]


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="talvora-layers-")
        for folder in FOLDERS:
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(cls.scratch, folder))
        # A file of the tree that is no layer, as tests/ is.
        os.makedirs(os.path.join(cls.scratch, "tests", "common"))
        with open(os.path.join(cls.scratch, "tests", "common", "headless_program.h"), "w") as f:
            f.write("#pragma once\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def planted(self, rel, text):
        """Runs the check with `text` at the end of `rel`; returns the
        result and the line the planted text starts at."""
        path = os.path.join(self.scratch, rel)
        with open(path, "rb") as f:
            original = f.read()
        try:
            body = original if original.endswith(b"\n") else original + b"\n"
            with open(path, "wb") as f:
                f.write(body + text.encode())
            return run_check(self.scratch), body.count(b"\n") + 1
        finally:
            with open(path, "wb") as f:
                f.write(original)

    def test_the_tree_as_it_stands_passes(self):
        for root in (ROOT, self.scratch):
            result = run_check(root)
            self.assertEqual(result.returncode, 0, result.stderr)

    def test_each_include_against_the_layers_is_named(self):
        for what, rel, text, words in REFUSED:
            with self.subTest(what):
                result, line = self.planted(rel, text)
                self.assertEqual(result.returncode, 1, result.stdout)
                faults = [l for l in result.stderr.splitlines() if not l.startswith("check-layers:")]
                self.assertEqual(len(faults), 1, result.stderr)
                self.assertIn(words, faults[0])
                self.assertTrue(faults[0].startswith(f"{rel}:"), faults[0])
                self.assertGreaterEqual(int(faults[0].split(":")[1]), line, faults[0])

    def test_includes_that_keep_the_layers_pass(self):
        for what, rel, text in ALLOWED:
            with self.subTest(what):
                result, _ = self.planted(rel, text)
                self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_file_reached_by_an_include_is_held_whatever_its_name(self):
        odd = os.path.join(self.scratch, "panel", "extra.txt")
        with open(odd, "w") as f:
            f.write("#include <windowsx.h>\n")
        try:
            result, _ = self.planted("panel/slide.cpp", '#include "extra.txt"\n')
        finally:
            os.remove(odd)
        self.assertEqual(result.returncode, 1)
        self.assertIn("panel/extra.txt:1: includes windowsx.h: a platform header", result.stderr)

    def test_a_link_among_the_sources_is_refused(self):
        link = os.path.join(self.scratch, "panel", "system_link.h")
        os.symlink(os.path.join(self.scratch, "system", "win32", "system.h"), link)
        try:
            result = run_check(self.scratch)
        finally:
            os.remove(link)
        self.assertEqual(result.returncode, 1)
        self.assertIn("panel/system_link.h: a link among the sources", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
