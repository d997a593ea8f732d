#!/usr/bin/env python3
"""Checks the release as a user and a packager get it.

Builds the release four times with scripts/release: in two trees at
different paths; from a copy of the sources inside another git repository
(with another history); and with CMAKE_BUILD_TYPE=Debug and compiler flags
in the environment. Checks: the archives, installers and executables are the
same bytes each time, and no executable names the folder it was built in;
SHA256SUMS holds the sums of both downloads; the archive holds talvo.exe,
Ayuda.txt, LICENSE.txt and LEAME.txt in that order, every entry dated the
release date kept beside the version, and SHA256SUMS verifies it; the
executable claims
Windows XP (NT 5.1) and carries no link time; the project version and the
licence reach the version resource, the manifest and the credit text; the
texts a user reads have their accents, a byte-order mark and CRLF line ends,
and say what users ask; the program's icon carries its larger images; the
installer looks for the panel by the class and caption the program gives it.
Then once more with a throwaway certificate made here: talvo.exe (in the
archive), the uninstaller and the installer signed, and SHA256SUMS listing
the signed files.
Usage: test_release.py [SCRATCH_DIR]
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ENTRIES = ["talvo.exe", "Ayuda.txt", "LICENSE.txt", "LEAME.txt"]
RIGHTS = "(c) 2025-2026 Talvora. Licencia MIT."

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f"FAIL: {what}", file=sys.stderr)


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"project\(Talvora VERSION (\d+)\.(\d+)\.(\d+)", f.read())
    return m.groups()


def release_date():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"set\(TALVORA_RELEASE_DATE (\d{4})-(\d{2})-(\d{2})\)", f.read())
    return tuple(int(g) for g in m.groups()) + (0, 0, 0)


def build(scratch, name, source=ROOT, env=None):
    tree = os.path.join(scratch, name, "tree")
    out = os.path.join(scratch, name, "out")
    subprocess.run([os.path.join(source, "scripts", "release"), "--tree", tree, "--out", out],
                   check=True, stdout=subprocess.DEVNULL, env=env)
    return tree, out


def copy_into_another_repository(scratch):
    """The sources, without build output or history, copied into a fresh
    git repository whose last commit is from another day."""
    repo = os.path.join(scratch, "another-repository")
    source = os.path.join(repo, "talvora")
    shutil.copytree(ROOT, source, ignore=shutil.ignore_patterns("build", ".git"))
    git = lambda *args: subprocess.run(["git", "-C", repo, *args], check=True, stdout=subprocess.DEVNULL,
                                       env={**os.environ, "GIT_AUTHOR_DATE": "2001-02-03T04:05:06Z",
                                            "GIT_COMMITTER_DATE": "2001-02-03T04:05:06Z",
                                            "GIT_AUTHOR_NAME": "x", "GIT_AUTHOR_EMAIL": "x@x",
                                            "GIT_COMMITTER_NAME": "x", "GIT_COMMITTER_EMAIL": "x@x"})
    git("init", "-q")
    with open(os.path.join(repo, "other.txt"), "w") as f:
        f.write("another project\n")
    git("add", "other.txt")
    git("commit", "-q", "-m", "another project")
    return source


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pe_header(exe):
    """TimeDateStamp, (major, minor) OS version, (major, minor) subsystem version."""
    pe = struct.unpack_from("<I", exe, 0x3C)[0]
    check(exe[pe:pe + 4] == b"PE\0\0", "talvo.exe is a PE file")
    stamp = struct.unpack_from("<I", exe, pe + 8)[0]
    opt = pe + 24
    os_ver = struct.unpack_from("<HH", exe, opt + 40)
    subsystem_ver = struct.unpack_from("<HH", exe, opt + 48)
    return stamp, os_ver, subsystem_ver


def check_texts(name, data, words, absent=()):
    check(data.startswith(b"\xef\xbb\xbf"), f"{name} starts with the UTF-8 byte-order mark")
    try:
        text = data[3:].decode("utf-8")
    except UnicodeDecodeError as e:
        check(False, f"{name} is UTF-8 ({e})")
        return
    check(re.search(r"\r(?!\n)|(?<!\r)\n", text) is None, f"{name} has CRLF line ends only")
    check(text.endswith("\r\n"), f"{name} ends with a line end")
    for word in words:
        check(word in text, f"{name} says {word!r}")
    for word in absent:
        check(word not in text, f"{name} does not say {word!r}")
    # The design's own texts stay as they are ("configuracion" in a message,
    # "Mostar" on a box); outside quotes every word keeps its accent.
    unquoted = re.sub(r'"[^"\r\n]*"', "", text)
    for bare in ["pequeno", "raton", "tambien", "menu", "configuracion", "notificacion",
                 "area", "aplicacion", "version", "estan", "mas", "despues"]:
        check(re.search(rf"\b{bare}\b", unquoted, re.IGNORECASE) is None,
              f"{name} has no unaccented {bare!r}")


def icon_images(data):
    """(width, bits per pixel, bytes) of each image of an .ico file; 256
    pixels is written 0."""
    count = struct.unpack_from("<H", data, 4)[0]
    images = []
    for i in range(count):
        width, _, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((width or 256, bits, data[offset:offset + size]))
    return images


def check_icon(exe):
    # Windows asks for 20 and 24 pixels for a small icon at 120 and 144 DPI
    # (the notification area, a caption): each icon has them drawn.
    expected = {"panel.ico": [16, 20, 24, 32, 48, 256], "options.ico": [16, 20, 24, 32],
                "about.ico": [16, 20, 24, 32]}
    for name, widths in expected.items():
        images = icon_images(read(os.path.join(ROOT, "resources", name)))
        check(sorted(w for w, _, _ in images) == widths, f"{name} has its {widths} pixel images")
        for width, bits, blob in images:
            check(blob in exe, f"talvo.exe carries the {width} pixel image of {name}")
            if width == 256:
                check(blob.startswith(b"\x89PNG"), "the 256 pixel image is PNG, as Windows reads it")
            else:
                check(bits == 4, f"the {width} pixel image of {name} has 16 colours")


def source_text(*parts):
    with open(os.path.join(ROOT, *parts), encoding="utf-8") as f:
        return f.read()


def check_window_names():
    """The installer finds a running copy by its panel's class and caption:
    the same names as the program's."""
    script = source_text("installer", "names.nsh")
    defined = dict(re.findall(r'^!define (PANEL_CLASS|PANEL_TITLE) "([^"]*)"', script, re.MULTILINE))
    form_class = re.search(r'const char kFormClass\[\] = "([^"]*)";', source_text("toolkit", "win32", "backend.cpp"))
    caption = re.search(r'^\s*caption = "([^"]*)";', source_text("panel", "form1.cpp"), re.MULTILINE)
    check(form_class is not None and defined.get("PANEL_CLASS") == form_class.group(1),
          "the installer's PANEL_CLASS is the forms' class (kFormClass in toolkit/win32/backend.cpp)")
    check(caption is not None and defined.get("PANEL_TITLE") == caption.group(1),
          "the installer's PANEL_TITLE is the panel's caption (panel/form1.cpp)")


def throwaway_certificate(folder):
    """A self-signed code-signing certificate and its key, as PKCS#12 with a
    password; its certificate as PEM to verify against."""
    os.makedirs(folder, exist_ok=True)
    key, cert, p12 = (os.path.join(folder, n) for n in ("key.pem", "cert.pem", "cert.p12"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-keyout", key, "-out", cert,
                    "-days", "2", "-nodes", "-subj", "/CN=Talvora (prueba)",
                    "-addext", "extendedKeyUsage=codeSigning"], check=True, capture_output=True)
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12,
                    "-passout", "pass:una clave"], check=True, capture_output=True)
    return p12, "una clave", cert


def check_signed(scratch, archive_name, setup_name, unsigned_setup):
    p12, password, cert = throwaway_certificate(os.path.join(scratch, "certificate"))
    env = {**os.environ, "TALVORA_SIGN_PKCS12": p12, "TALVORA_SIGN_PASSWORD": password}
    env.pop("TALVORA_SIGN_TIMESTAMP", None)
    tree, out = build(scratch, "e-signed", env=env)
    verify = lambda path: subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", path],
                                         capture_output=True, text=True)
    with zipfile.ZipFile(os.path.join(out, archive_name)) as zf:
        exe = os.path.join(scratch, "e-signed", "talvo.exe")
        with open(exe, "wb") as f:
            f.write(zf.read("talvo.exe"))
    setup = os.path.join(out, setup_name)
    for what, path in [("the archive's talvo.exe", exe), ("the installer", setup)]:
        result = verify(path)
        check(result.returncode == 0 and "Signature verification: ok" in result.stdout,
              f"{what} is signed with SHA-256 and verifies: {result.stdout[-300:]}")
    with open(tree + ".log", encoding="utf-8", errors="replace") as f:
        signed = [line.split("sign_file: signed ", 1)[1].strip() for line in f
                  if line.startswith("sign_file: signed ")]
    check(len(signed) == 3 and signed[0].endswith("talvo.exe") and signed[2].endswith(setup_name + ".partial"),
          f"talvo.exe, the uninstaller and the installer are signed, in that order: {signed}")
    check(read(setup) != unsigned_setup, "the signed installer differs from the unsigned one")
    sums = read(os.path.join(out, "SHA256SUMS")).decode("ascii")
    check(f"{hashlib.sha256(read(setup)).hexdigest()}  {setup_name}\n" in sums and
          f"{hashlib.sha256(read(os.path.join(out, archive_name))).hexdigest()}  {archive_name}\n" in sums,
          "SHA256SUMS lists the signed files")


def main():
    check_window_names()
    scratch = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release-check")
    shutil.rmtree(scratch, ignore_errors=True)
    major, minor, patch = project_version()
    version = f"{major}.{minor}.{patch}"
    archive_name = f"talvora-{version}-win32.zip"
    setup_name = f"talvora-{version}-setup.exe"

    tree_a, out_a = build(scratch, "a")
    exe_a = read(os.path.join(tree_a, "talvo.exe"))
    zip_a = os.path.join(out_a, archive_name)
    check(os.path.exists(zip_a), f"the archive is named {archive_name}")
    if not os.path.exists(zip_a):
        return 1
    setup_a = os.path.join(out_a, setup_name)
    check(os.path.exists(setup_a), f"the installer is named {setup_name}")
    if not os.path.exists(setup_a):
        return 1
    debug_env = {**os.environ, "CMAKE_BUILD_TYPE": "Debug", "CFLAGS": "-O0 -g3", "CXXFLAGS": "-O0 -g3",
                 "LDFLAGS": "-g", "SOURCE_DATE_EPOCH": "1000000000"}
    others = [
        ("in a tree at another path", build(scratch, "b-at-another-path")),
        ("from a copy inside another repository",
         build(scratch, "c-copy", source=copy_into_another_repository(scratch))),
        ("with CMAKE_BUILD_TYPE=Debug and flags in the environment", build(scratch, "d-debug-env", env=debug_env)),
    ]
    for what, (tree, out) in others:
        check(read(os.path.join(tree, "talvo.exe")) == exe_a, f"talvo.exe is the same bytes {what}")
        check(read(os.path.join(out, archive_name)) == read(zip_a), f"the archive is the same bytes {what}")
        check(read(os.path.join(out, setup_name)) == read(setup_a), f"the installer is the same bytes {what}")
    for tree in [tree_a] + [tree for _, (tree, _) in others]:
        exe = read(os.path.join(tree, "talvo.exe"))
        for form in (os.fsencode(tree), tree.encode("utf-16-le")):
            check(form not in exe, f"talvo.exe does not name its build folder {tree}")
    sums = read(os.path.join(out_a, "SHA256SUMS")).decode("ascii")
    check(sums == f"{hashlib.sha256(read(setup_a)).hexdigest()}  {setup_name}\n"
                  f"{hashlib.sha256(read(zip_a)).hexdigest()}  {archive_name}\n",
          "SHA256SUMS holds the installer's and the archive's sums in sha256sum's format")
    check(subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=out_a,
                         stdout=subprocess.DEVNULL).returncode == 0, "sha256sum -c accepts it")

    with zipfile.ZipFile(zip_a) as zf:
        infos = zf.infolist()
        check([i.filename for i in infos] == ENTRIES, f"the archive holds {ENTRIES} in order")
        check({i.date_time for i in infos} == {release_date()},
              f"every entry is dated the release date {release_date()[:3]}")
        check(all(i.create_system == 0 for i in infos), "no Unix owner or mode in the entries")
        contents = {i.filename: zf.read(i) for i in infos}
    check(contents.get("talvo.exe") == exe_a, "the archive holds the built talvo.exe")
    for name, source in [("Ayuda.txt", "resources/Ayuda.txt"), ("LICENSE.txt", "LICENSE"),
                         ("LEAME.txt", "LEAME.txt")]:
        check(contents.get(name) == read(os.path.join(ROOT, source)),
              f"the archive's {name} is {source} byte for byte")

    check_icon(exe_a)
    stamp, os_ver, subsystem_ver = pe_header(exe_a)
    check(stamp == 0, "no link time in the PE header")
    check(os_ver == (5, 1), f"OS version 5.1 (got {os_ver})")
    check(subsystem_ver == (5, 1), f"subsystem version 5.1 (got {subsystem_ver})")

    wide = lambda s: s.encode("utf-16-le")
    check(wide(f"{version}.0\0") in exe_a and wide(f"{version}\0") in exe_a,
          "the version resource carries the project version")
    check(struct.pack("<HHHH", int(minor), int(major), 0, int(patch)) in exe_a,
          "the fixed file version is the project version")
    check(wide(RIGHTS) in exe_a, "LegalCopyright names the MIT licence")
    check(wide("bandeja") in exe_a, "FileDescription says bandeja")
    check(re.search(rb'name="Talvora.Talvo" version="' + re.escape(f"{version}.0".encode()) + b'"',
                    exe_a) is not None, "the manifest's assemblyIdentity has the project version")
    check(f"Talvora {version}, ".encode() in exe_a, "the credit text's first line has the version")
    check(f"{RIGHTS}\r\n".encode() in exe_a, "the credit text's second line names the licence")

    # The installer: for the user alone (no elevation asked), its version
    # resource in Spanish with the project version.
    setup = read(setup_a)
    check(re.search(rb'requestedExecutionLevel level="asInvoker"', setup) is not None,
          "the installer asks for no administrator rights")
    check(wide(f"{version}.0\0") in setup and wide("Instalación de Talvora") in setup,
          "the installer's version resource has the project version, in Spanish")
    check(struct.pack("<HHHH", int(minor), int(major), 0, int(patch)) in setup,
          "the installer's fixed file version is the project version")

    # What users ask: where the running copy is when a second start is
    # refused, what each message means, the squares by their place (their
    # colours look alike), which drive, when the keys work, what Windows 11
    # may block.
    common = ["pequeño", "configuración", "Windows XP SP3", "Windows 11",
              '"Este programa ya esta ejecutandose y no sera ejecutado nuevamente ;)"',
              "esquina inferior derecha", "iconos ocultos", "cuadrado pequeño de la izquierda"]
    squares_by_colour = ["celeste", "resaltado"]
    help_text = read(os.path.join(ROOT, "resources", "Ayuda.txt"))
    check_texts("Ayuda.txt", help_text,
                common + ["ratón", "también", "menú", "área de notificación",
                          "Talvora1.0", "regedit", "%LOCALAPPDATA%\\Talvora\\Settings.kvr",
                          '"No puedo guardar la configuracion!!!"', '"No puedo leer la configuracion!!!"',
                          '"No puedo encontrar el Ejecutable!!!"', '"No puedo cambiar el inicio con Windows!!!"',
                          "la derecha, arriba", "primera unidad de CD",
                          "Smart App Control", "después de un clic"],
                absent=squares_by_colour)
    # The balloon the help quotes is the one the program shows (in UTF-16).
    quoted = re.search(r'globo junto al icono dice: "(.*?)"', help_text.decode("utf-8-sig"), re.S)
    check(quoted is not None and " ".join(quoted.group(1).split()).encode("utf-16-le") in exe_a,
          "Ayuda.txt quotes the first start's balloon as talvo.exe shows it")
    # Alt+A and Alt+C are never promised without the click Windows needs.
    for line in help_text.decode("utf-8-sig").split("\r\n\r\n"):
        if "Alt+A" in line:
            check("clic" in line, "Ayuda.txt says when Alt+A and Alt+C work")
    leame = read(os.path.join(ROOT, "LEAME.txt"))
    check_texts("LEAME.txt", leame,
                common + ["Ayuda.txt", "LICENSE.txt", "Settings.kvr", "regedit"], absent=squares_by_colour)
    removal = leame.decode("utf-8-sig").split("Cómo quitarlo\r\n-------------\r\n")[-1]
    check(removal.startswith("Si lo instaló, desinstálelo"), "LEAME.txt's removal opens with the uninstaller")
    check(len(leame.decode("utf-8-sig").splitlines()) <= 60, "LEAME.txt is short")
    license_text = read(os.path.join(ROOT, "LICENSE"))
    check(license_text.startswith(b"MIT License\r\n"), "LICENSE is the MIT licence")
    check(re.search(rb"\r(?!\n)|(?<!\r)\n", license_text) is None, "LICENSE has CRLF line ends")

    check_signed(scratch, archive_name, setup_name, setup)

    print(f"test_release: {'FAILED' if failures else 'ok'}; {archive_name} "
          f"{os.path.getsize(zip_a)} bytes, sha256 {hashlib.sha256(read(zip_a)).hexdigest()}; "
          f"{setup_name} {len(setup)} bytes, sha256 {hashlib.sha256(setup).hexdigest()}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
