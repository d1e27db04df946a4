#!/usr/bin/env python3
"""Checks the NuGet package as a C# developer meets it, in a scratch folder
whose name holds a space and non-ASCII characters (HOME and NuGet's caches
there too):

  - the package itself: its entries in name order, each dated EPOCH, its
    manifest's id and version, and Topten.dll the build's own;
  - Debian's nuget installs it from a local folder into a fresh one;
  - the installed files: lib/netstandard2.0/Topten.dll, referring to
    netstandard 2.0 alone, and its XML documentation, each platform's host library and program of the width
    its folder names (the 32-bit topten.exe on both Windows platforms), the
    README, the license;
  - the sample game, compiled with mcs against the installed Topten.dll
    alone, enters results under Mono with the package's own Linux files
    beside it (examples/game_test.py);
  - the package README's C# program, compiled the same way, runs.

    check-nupkg.py NUPKG TOPTEN_DLL EPOCH VERSION SOURCE_DIR
"""
import calendar
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import zipfile

problems = []


def problem(text):
    problems.append(text)


def run(command, **options):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **options)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def pe_machine(data):
    offset = struct.unpack("<I", data[0x3C:0x40])[0]
    return {0x14C: "x86", 0x8664: "x64"}.get(struct.unpack("<H", data[offset + 4:offset + 6])[0])


def elf_machine(data):
    if data[:4] != b"\x7fELF":
        return None
    return {0x3E: "x64"}.get(struct.unpack("<H", data[18:20])[0])


def check_package(nupkg, dll, epoch, version):
    with zipfile.ZipFile(nupkg) as package:
        infos = package.infolist()
        names = [info.filename for info in infos]
        if names != sorted(names):
            problem(f"entries not in name order: {names}")
        dated = time_tuple(epoch)
        for info in infos:
            if info.date_time != dated:
                problem(f"{info.filename} is dated {info.date_time}, not {dated}")
        nuspec = package.read("Topten.nuspec").decode()
        for field, value in (("id", "Topten"), ("version", version)):
            if f"<{field}>{value}</{field}>" not in nuspec:
                problem(f"the manifest's {field} is not {value}:\n{nuspec}")
        if package.read("lib/netstandard2.0/Topten.dll") != open(dll, "rb").read():
            problem("lib/netstandard2.0/Topten.dll is not the build's Topten.dll")
        expected = sorted(["LICENSE", "README.md", "Topten.nuspec", "[Content_Types].xml", "_rels/.rels",
                           "lib/netstandard2.0/Topten.dll", "lib/netstandard2.0/Topten.xml",
                           "runtimes/linux-x64/native/libtopten_host.so",
                           "runtimes/linux-x64/native/topten",
                           "runtimes/win-x64/native/topten.exe", "runtimes/win-x64/native/topten_host.dll",
                           "runtimes/win-x86/native/topten.exe", "runtimes/win-x86/native/topten_host.dll"])
        if names != expected:
            problem(f"the package holds {names}, not {expected}")


def time_tuple(epoch):
    import time
    t = time.gmtime(epoch - epoch % 2)
    return (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec)


def check_installed(top):
    widths = {
        "runtimes/win-x86/native/topten_host.dll": ("x86", pe_machine),
        "runtimes/win-x86/native/topten.exe": ("x86", pe_machine),
        "runtimes/win-x64/native/topten_host.dll": ("x64", pe_machine),
        # The 32-bit program, the one shipped with a game of either width.
        "runtimes/win-x64/native/topten.exe": ("x86", pe_machine),
        "runtimes/linux-x64/native/libtopten_host.so": ("x64", elf_machine),
        "runtimes/linux-x64/native/topten": ("x64", elf_machine),
    }
    for name, (width, machine) in widths.items():
        path = os.path.join(top, name)
        if not os.path.isfile(path):
            problem(f"nuget installed no {name}")
            continue
        seen = machine(open(path, "rb").read())
        if seen != width:
            problem(f"{name} is for {seen}, not {width}")
    same = [open(os.path.join(top, f"runtimes/win-{w}/native/topten.exe"), "rb").read() for w in ("x86", "x64")]
    if same[0] != same[1]:
        problem("the two Windows folders hold different programs")
    for name in ("lib/netstandard2.0/Topten.dll", "lib/netstandard2.0/Topten.xml", "README.md", "LICENSE"):
        if not os.path.isfile(os.path.join(top, name)):
            problem(f"nuget installed no {name}")
    # The one assembly Topten.dll refers to: netstandard 2.0, as Mono's
    # disassembler reads it.
    code, output = run(["ikdasm", "-assemblyref", os.path.join(top, "lib/netstandard2.0/Topten.dll")])
    names = re.findall(r"Name=(\S+)", output)
    if code != 0 or names != ["netstandard"] or "Version=2.0.0.0" not in output \
            or "CC 7B 13 FF CD 2D DD 51" not in output:
        problem(f"Topten.dll should refer to netstandard 2.0.0.0 alone:\n{output}")
    documented = open(os.path.join(top, "lib/netstandard2.0/Topten.xml"), encoding="utf-8").read()
    for member in ("T:Topten.Ranking", "M:Topten.Ranking.ForGame(System.String)", "T:Topten.ToptenException",
                   "P:Topten.ToptenException.Detail", "M:Topten.PendingEntry.Poll", "T:Topten.PlayerName"):
        if f'name="{member}"' not in documented:
            problem(f"Topten.xml does not document {member}")


def game_folder(top, folder):
    """A game's folder as the package README says: Topten.dll and the
    package's Linux files, the program made executable (nuget keeps no modes)."""
    os.makedirs(folder)
    shutil.copy(os.path.join(top, "lib/netstandard2.0/Topten.dll"), folder)
    native = os.path.join(top, "runtimes/linux-x64/native")
    for name in os.listdir(native):
        shutil.copy(os.path.join(native, name), folder)
    program = os.path.join(folder, "topten")
    os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def compile_game(folder, source, exe):
    # Against the installed Topten.dll alone, with Mono's netstandard facade.
    code, output = run(["mcs", "-nologo", "-warnaserror", "-r:Facades/netstandard.dll",
                        "-r:" + os.path.join(folder, "Topten.dll"), "-out:" + exe, source])
    if code != 0:
        problem(f"{os.path.basename(source)} does not compile against the installed Topten.dll:\n{output}")
        return False
    return True


def main():
    nupkg, dll, epoch, version, source = sys.argv[1:6]
    check_package(nupkg, dll, int(epoch), version)
    with tempfile.TemporaryDirectory() as scratch:
        work = os.path.join(scratch, "kit Zoë ランキング")
        feed = os.path.join(work, "feed")
        os.makedirs(feed)
        shutil.copy(nupkg, feed)
        environment = dict(os.environ, HOME=os.path.join(work, "home"),
                           XDG_CONFIG_HOME=os.path.join(work, "home/.config"),
                           XDG_DATA_HOME=os.path.join(work, "data"))
        environment.pop("LD_LIBRARY_PATH", None)
        packages = os.path.join(work, "packages")
        code, output = run(["nuget", "install", "Topten", "-Source", feed, "-OutputDirectory", packages,
                            "-NoCache", "-NonInteractive"], env=environment, cwd=work)
        print(output, end="")
        top = os.path.join(packages, f"Topten.{version}")
        if code != 0 or not os.path.isdir(top):
            problem(f"nuget install fails ({code}):\n{output}")
        else:
            check_installed(top)
            game = os.path.join(work, "game")
            game_folder(top, game)
            exe = os.path.join(game, "game.exe")
            if compile_game(game, os.path.join(source, "examples/game.cs"), exe):
                code, output = run([sys.executable, os.path.join(source, "examples/game_test.py"), exe]
                                   + [os.path.join(game, n) for n in ("Topten.dll", "libtopten_host.so", "topten")]
                                   + ["--", "mono"], env=environment)
                print(output, end="")
                if code != 0:
                    problem("the sample game fails its walk with the package's files")
            readme = open(os.path.join(top, "README.md"), encoding="utf-8").read()
            programs = re.findall(r"^```csharp\n(.*?)^```", readme, re.S | re.M)
            if len(programs) != 1:
                problem(f"the package README should hold one C# program, holds {len(programs)}")
            for number, text in enumerate(programs, 1):
                folder = os.path.join(work, f"readme {number}")
                game_folder(top, folder)
                program = os.path.join(folder, "Program.cs")
                with open(program, "w", encoding="utf-8") as out:
                    out.write(text)
                exe = os.path.join(folder, "Program.exe")
                if compile_game(folder, program, exe):
                    code, output = run(["mono", exe], env=environment, cwd=work)
                    print(output, end="")
                    if code != 0 or "Place 1" not in output:
                        problem(f"the package README's program gives {code}:\n{output}")
    for text in problems:
        print(text)
    if problems:
        sys.exit(1)
    print(f"Topten.{version}.nupkg: installed by nuget; each platform's files of their width; the sample "
          "game and the README's program built against the installed Topten.dll alone, entering results "
          "under Mono with the package's own native files")


if __name__ == "__main__":
    main()
