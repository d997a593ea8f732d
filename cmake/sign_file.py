#!/usr/bin/env python3
"""Signs one Windows executable in place with osslsigncode (Authenticode,
SHA-256): the certificate and its key from the PKCS#12 file named by
TALVORA_SIGN_PKCS12, its password in the file TALVORA_SIGN_PASSWORD_FILE
names (as scripts/release hands it on) or in TALVORA_SIGN_PASSWORD, and a
timestamp from the RFC 3161 server TALVORA_SIGN_TIMESTAMP names, when it
names one. The build runs it on talvo.exe, and makensis on the uninstaller
and the installer (!uninstfinalize, !finalize).
Usage: sign_file.py FILE.exe
"""
import os
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) != 2:
        print("usage: sign_file.py FILE.exe", file=sys.stderr)
        return 2
    target = sys.argv[1]
    pkcs12 = os.environ.get("TALVORA_SIGN_PKCS12")
    password_file = os.environ.get("TALVORA_SIGN_PASSWORD_FILE")
    if not pkcs12 or not (password_file or "TALVORA_SIGN_PASSWORD" in os.environ):
        print("sign_file: TALVORA_SIGN_PKCS12 and TALVORA_SIGN_PASSWORD name the certificate", file=sys.stderr)
        return 2
    timestamp = os.environ.get("TALVORA_SIGN_TIMESTAMP")
    folder = os.path.dirname(os.path.abspath(target))
    # The password reaches osslsigncode through a file only this user can
    # read, never its command line, which other users can see.
    with tempfile.TemporaryDirectory(prefix="talvora-sign-") as tmp:
        password = password_file
        if not password:
            password = os.path.join(tmp, "password")
            with open(os.open(password, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "w") as f:
                f.write(os.environ["TALVORA_SIGN_PASSWORD"])
        signed = os.path.join(folder, os.path.basename(target) + ".signed")
        command = ["osslsigncode", "sign", "-pkcs12", pkcs12, "-readpass", password, "-h", "sha256",
                   "-n", "Talvora", *(["-ts", timestamp] if timestamp else []), "-in", target, "-out", signed]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        print(result.stdout, file=sys.stderr)
        print(f"sign_file: osslsigncode could not sign {target}", file=sys.stderr)
        if os.path.exists(signed):
            os.unlink(signed)
        return 1
    os.replace(signed, target)
    print(f"sign_file: signed {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
