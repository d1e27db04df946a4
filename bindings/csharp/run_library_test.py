#!/usr/bin/env python3
"""Compiles library_test.cs against the built Topten.dll, as a game
references it (with Mono's netstandard facade), and runs it under Mono with
the native library beside it as libtopten_host.so, the real topten and the
stand-ins, in a scratch folder whose name holds a space and non-ASCII
characters; the ranking's data folder is the scratch folder's "data", and
HOME is there too.

    run_library_test.py TOPTEN_DLL LIBRARY TOPTEN STAND_INS_FOLDER VERSION
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(command, **options):
    print("+ " + " ".join(command), flush=True)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **options)
    sys.stdout.write(done.stdout.decode("utf-8", "replace"))
    if done.returncode != 0:
        raise SystemExit(f"{command[0]} failed with status {done.returncode}")


def main():
    dll, library, program, stand_ins, version = sys.argv[1:6]
    with tempfile.TemporaryDirectory(prefix="topten-csharp-") as work:
        game = os.path.join(work, "game Zoë ランキング")
        os.makedirs(game)
        shutil.copy(dll, game)
        shutil.copy(library, os.path.join(game, "libtopten_host.so"))
        # The program where a NuGet package's files stay in a build for any
        # platform, and not beside the game: Ranking.FindProgram looks there.
        native = os.path.join(game, "runtimes", "linux-x64", "native")
        os.makedirs(native)
        shutil.copy(program, native)
        exe = os.path.join(game, "library_test.exe")
        run(["mcs", "-nologo", "-warnaserror", "-r:Facades/netstandard.dll",
             "-r:" + os.path.join(game, "Topten.dll"), "-out:" + exe,
             os.path.join(HERE, "library_test.cs")])
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(game, "data"),
                           HOME=os.path.join(work, "home"))
        environment.pop("LD_LIBRARY_PATH", None)
        run(["mono", exe, os.path.abspath(program), os.path.abspath(stand_ins), game, version,
             os.path.join(HERE, "..", "..", "host")],
            env=environment, cwd=work)


if __name__ == "__main__":
    main()
