#!/usr/bin/env python3
"""Installs a wheel into a fresh venv, offline, and runs a command with that
venv's interpreter, so what runs is the installed package, never the source.

    run_installed.py [--system-site-packages] VENV WHEEL [NAME=VALUE...] -- COMMAND...

WHEEL may be a folder holding one wheel. VENV is made anew (`python -m venv`), then `pip install --no-index` of WHEEL
(--isolated: no pip configuration or environment of the machine's). In
COMMAND, each "{python}" becomes the venv's interpreter. NAME=VALUE pairs are
set in the command's environment; PYTHONPATH is removed from it. With
--system-site-packages the venv also sees the system's packages (pytest,
pygame) but never the source tree. The command runs from VENV's parent.
"""
import glob
import os
import shutil
import subprocess
import sys


def main(argv):
    system = argv[:1] == ["--system-site-packages"]
    if system:
        argv = argv[1:]
    at = argv.index("--")
    (venv, wheel, *pairs), command = argv[:at], argv[at + 1:]
    if os.path.isdir(wheel):
        (wheel,) = glob.glob(os.path.join(wheel, "*.whl"))
    shutil.rmtree(venv, ignore_errors=True)
    subprocess.run([sys.executable, "-m", "venv", *(["--system-site-packages"] if system else []),
                    venv], check=True)
    python = os.path.join(venv, "bin", "python")
    subprocess.run([python, "-m", "pip", "install", "--isolated", "--no-index",
                    "--disable-pip-version-check", "--no-cache-dir", "--quiet", wheel], check=True)
    environment = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    environment.pop("PYTHONPATH", None)
    for pair in pairs:
        name, _, value = pair.partition("=")
        environment[name] = value
    done = subprocess.run([word.replace("{python}", python) for word in command],
                          cwd=os.path.dirname(os.path.abspath(venv)), env=environment)
    sys.exit(done.returncode)


if __name__ == "__main__":
    main(sys.argv[1:])
