#!/usr/bin/env python3
"""Tests make-wheel.py on files of each kind it meets: the platform tag taken
from the binaries (a PE file's machine; an ELF file's machine and the newest
glibc version either file needs), the file names of each platform inside,
and the refusals: binaries of two machines, a machine it has no tag for, a
file that is no binary, a name other than --expect. A refused wheel leaves
the folder as it was; a new one replaces the old.

    make-wheel-test.py MAKE_WHEEL SOURCE LICENSE LIBRARY PROGRAM OBJDUMP PROCESSOR

LIBRARY and PROGRAM are this build's (ELF, for PROCESSOR: x86_64, aarch64);
the PE files are made here, a
header with the machine field and nothing else, which is all make-wheel.py
reads of them.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile


def pe(path, machine):
    header = bytearray(0x80)
    header[:2] = b"MZ"
    header[0x3C:0x40] = struct.pack("<I", 0x40)
    header[0x40:0x44] = b"PE\0\0"
    header[0x44:0x46] = struct.pack("<H", machine)
    with open(path, "wb") as out:
        out.write(bytes(header))
    return path


def main():
    make_wheel, source, license_file, library, program, objdump, processor = sys.argv[1:8]
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        def make(out, lib, prog, *extra):
            return subprocess.run([sys.executable, make_wheel, out, "1.2.3", "1700000000", source,
                                   license_file, lib, prog, "--objdump", objdump, *extra],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

        pe32, pe64, arm = (pe(os.path.join(scratch, name), machine) for name, machine in
                           (("a32.dll", 0x14C), ("a64.dll", 0x8664), ("arm.dll", 0x1C0)))
        text = os.path.join(scratch, "notes.txt")
        with open(text, "w") as out:
            out.write("not a binary\n")
        listing = subprocess.run([objdump, "-T", library, program], check=True,
                                 stdout=subprocess.PIPE, text=True).stdout
        newest = max(tuple(map(int, v.split("."))) for v in re.findall(r"GLIBC_([0-9.]+)", listing))
        # (library, program, wheel expected or None, inside: library, program)
        cases = [
            (pe32, pe32, "topten-1.2.3-py3-none-win32.whl", "topten_host.dll", "topten.exe"),
            (pe64, pe64, "topten-1.2.3-py3-none-win_amd64.whl", "topten_host.dll", "topten.exe"),
            (library, program, f"topten-1.2.3-py3-none-manylinux_{newest[0]}_{newest[1]}_{processor}.whl",
             "libtopten_host.so.1", "topten"),
            (pe32, pe64, None, None, None),
            (library, pe64, None, None, None),
            (arm, arm, None, None, None),
            (text, program, None, None, None),
        ]
        for number, (lib, prog, wheel, inside_lib, inside_prog) in enumerate(cases):
            out = os.path.join(scratch, f"out {number}")
            os.makedirs(out)
            with open(os.path.join(out, "topten-0-py3-none-any.whl"), "w") as old:
                old.write("an older wheel")
            done = make(out, lib, prog)
            left = sorted(os.listdir(out))
            if wheel is None:
                if done.returncode == 0 or left != ["topten-0-py3-none-any.whl"]:
                    problems.append(f"{lib} and {prog}: made {left} ({done.stdout.strip()})")
                continue
            if done.returncode != 0 or left != [wheel]:
                problems.append(f"{lib} and {prog}: {left}, want {wheel}: {done.stdout}")
                continue
            names = zipfile.ZipFile(os.path.join(out, wheel)).namelist()
            for name in (inside_lib, inside_prog):
                if f"topten/{name}" not in names:
                    problems.append(f"{wheel} lacks topten/{name}: {names}")
        # --expect names the one wheel the build lists; another is refused.
        out = os.path.join(scratch, "expect")
        os.makedirs(out)
        done = make(out, pe32, pe32, "--expect", "topten-1.2.3-py3-none-win_amd64.whl")
        if done.returncode == 0 or os.listdir(out):
            problems.append(f"--expect of another name: {done.returncode} {os.listdir(out)}")
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"make-wheel.py tags {len(cases) - 4} kinds of binaries and refuses 5 it cannot tag "
          f"alike, leaving the folder as it was")


if __name__ == "__main__":
    main()
