#!/usr/bin/env python3
"""Compiles the archive's ready C# or Delphi file (bindings/csharp/Topten.cs,
bindings/delphi/Topten.pas) exactly as it stands, together with a test program
in that language beside it, and runs it against the native shared library and
the real topten.

    run_declarations.py csharp|pascal DECLARATIONS_FILE LIBRARY TOPTEN

C# is compiled with Mono's mcs and run with mono; Delphi with Free Pascal in
Delphi mode. Each program prints its checks and exits 0 only when all pass.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(command, env=None):
    print("+ " + " ".join(command), flush=True)
    done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    sys.stdout.write(done.stdout.decode("utf-8", "replace"))
    if done.returncode != 0:
        raise SystemExit(f"{command[0]} failed with status {done.returncode}")


def csharp(block, work, library_folder, program, environment):
    # As it ships: Mono finds "topten_host" as libtopten_host.so on the
    # library path, as Windows finds topten_host.dll.
    with open(os.path.join(work, "Topten.cs"), "w", encoding="utf-8") as f:
        f.write(block)
    exe = os.path.join(work, "declarations_test.exe")
    run([shutil.which("mcs") or "mcs", "-nologo", "-warnaserror", "-out:" + exe,
         os.path.join(work, "Topten.cs"), os.path.join(HERE, "csharp", "declarations_test.cs")])
    run(["mono", exe, program, work], environment)


def pascal(block, work, library_folder, program, environment):
    # As it ships: off Windows the unit names the SONAME, which Free Pascal
    # links as -ltopten_host from the library's folder and the loader finds
    # on the library path.
    with open(os.path.join(work, "Topten.pas"), "w", encoding="utf-8") as f:
        f.write(block)
    shutil.copy(os.path.join(HERE, "delphi", "declarations_test.pas"), work)
    run(["fpc", "-Mdelphi", "-Sew", "-v0", "-Fu" + work, "-Fl" + library_folder, "-FE" + work,
         os.path.join(work, "declarations_test.pas")])
    run([os.path.join(work, "declarations_test"), program, work], environment)


def main():
    language, declarations_path, library, program = sys.argv[1:5]
    with open(declarations_path, encoding="utf-8") as f:
        block = f.read()
    library_folder = os.path.dirname(os.path.abspath(library))
    environment = dict(os.environ)
    environment["LD_LIBRARY_PATH"] = library_folder + (
        ":" + environment["LD_LIBRARY_PATH"] if environment.get("LD_LIBRARY_PATH") else "")
    with tempfile.TemporaryDirectory(prefix="topten-declarations-") as work:
        # The ranking's path is made in the scratch folder's "data", not the
        # user's own data folder.
        environment["XDG_DATA_HOME"] = os.path.join(os.path.abspath(work), "data")
        {"csharp": csharp, "pascal": pascal}[language](
            block, work, library_folder, os.path.abspath(program), environment)


if __name__ == "__main__":
    main()
