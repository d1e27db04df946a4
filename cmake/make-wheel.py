#!/usr/bin/env python3
"""Writes the topten package's wheel for the platform of a build's library
and program, offline, its bytes depending only on the files and EPOCH.

    make-wheel.py OUT_DIR VERSION EPOCH SOURCE LICENSE LIBRARY PROGRAM
                  [--objdump OBJDUMP] [--strip STRIP] [--expect NAME]

SOURCE is bindings/python (pyproject.toml, README.md, the package folder).
The platform tag comes from the binaries themselves: a PE file's machine
(win32, win_amd64, win_arm64), or an ELF file's machine with the newest
glibc symbol version either needs (OBJDUMP -T), as manylinux_X_Y_<machine>.
Both must be of one machine. ELF binaries are stripped (STRIP) on the way
in. The wheel (topten-VERSION-py3-none-TAG.whl) replaces any other in
OUT_DIR, so the folder holds exactly it; --expect fails unless it has that
name. Entries are in a fixed order, dated EPOCH (UTC), with fixed modes.
"""
import argparse
import base64
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

try:
    import tomllib
except ImportError:  # Python before 3.11
    sys.exit("make-wheel.py needs Python 3.11 or later (tomllib)")

ELF_MACHINES = {3: "i686", 62: "x86_64", 183: "aarch64"}
PE_MACHINES = {0x14C: "win32", 0x8664: "win_amd64", 0xAA64: "win_arm64"}


def machine(data, path):
    """("elf", name) or ("pe", tag) for the binary's bytes."""
    if data[:4] == b"\x7fELF":
        if data[5] != 1:
            sys.exit(f"make-wheel.py: {path} is a big-endian ELF file")
        number = struct.unpack("<H", data[18:20])[0]
        if number not in ELF_MACHINES:
            sys.exit(f"make-wheel.py: {path} is for ELF machine {number}")
        return "elf", ELF_MACHINES[number]
    if data[:2] == b"MZ":
        offset = struct.unpack("<I", data[0x3C:0x40])[0]
        if data[offset:offset + 4] != b"PE\0\0":
            sys.exit(f"make-wheel.py: {path} is no PE file")
        number = struct.unpack("<H", data[offset + 4:offset + 6])[0]
        if number not in PE_MACHINES:
            sys.exit(f"make-wheel.py: {path} is for PE machine {number:#x}")
        return "pe", PE_MACHINES[number]
    sys.exit(f"make-wheel.py: {path} is neither an ELF nor a PE file")


def glibc_needed(objdump, path):
    """The newest GLIBC_x.y symbol version `path` needs, as (x, y)."""
    listing = subprocess.run([objdump, "-T", path], check=True, stdout=subprocess.PIPE,
                             text=True).stdout
    versions = {tuple(int(part) for part in found.split("."))
                for found in re.findall(r"\bGLIBC_([0-9]+\.[0-9]+(?:\.[0-9]+)?)\b", listing)}
    if not versions:
        sys.exit(f"make-wheel.py: {path} names no glibc symbol version")
    return max(versions)[:2]


def stripped(strip, path, scratch):
    out = os.path.join(scratch, os.path.basename(path))
    subprocess.run([strip, "-o", out, path], check=True)
    with open(out, "rb") as f:
        return f.read()


def record_hash(data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return "sha256=" + digest.decode("ascii")


def metadata(project, version, readme):
    lines = ["Metadata-Version: 2.1", f"Name: {project['name']}", f"Version: {version}",
             f"Summary: {project['description']}"]
    if "license" in project:
        lines.append(f"License: {project['license']['text']}")
    lines += [f"Classifier: {c}" for c in project.get("classifiers", [])]
    lines += [f"Requires-Python: {project['requires-python']}",
              "Description-Content-Type: text/markdown"]
    return ("\n".join(lines) + "\n\n" + readme).encode("utf-8")


def main(argv):
    parser = argparse.ArgumentParser()
    for name in ("out_dir", "version", "epoch", "source", "license", "library", "program"):
        parser.add_argument(name)
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--strip")
    parser.add_argument("--expect")
    args = parser.parse_args(argv[1:])
    epoch = int(args.epoch)
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", args.version):
        sys.exit(f"make-wheel.py: version '{args.version}' is not plain numbers")

    with open(os.path.join(args.source, "pyproject.toml"), "rb") as f:
        pyproject = tomllib.load(f)
    project, layout = pyproject["project"], pyproject["tool"]["topten-wheel"]
    package = layout["package"]
    with open(os.path.join(args.source, project["readme"]), encoding="utf-8") as f:
        readme = f.read()

    binaries = {}
    with tempfile.TemporaryDirectory() as scratch:
        for role, path in (("library", args.library), ("program", args.program)):
            with open(path, "rb") as f:
                data = f.read()
            kind, name = machine(data, path)
            if kind == "elf" and args.strip:
                data = stripped(args.strip, path, scratch)
            binaries[role] = (kind, name, data, path)
    kinds = {(kind, name) for kind, name, _, _ in binaries.values()}
    if len(kinds) != 1:
        sys.exit(f"make-wheel.py: the library and the program are of different machines: {kinds}")
    kind, name = kinds.pop()
    if kind == "pe":
        tag = name
        file_names = {"library": "topten_host.dll", "program": "topten.exe"}
    else:
        needed = max(glibc_needed(args.objdump, path) for _, _, _, path in binaries.values())
        tag = f"manylinux_{needed[0]}_{needed[1]}_{name}"
        major = args.version.split(".")[0]
        file_names = {"library": f"libtopten_host.so.{major}", "program": "topten"}

    # (name in the wheel, bytes, executable), the package first, then its
    # metadata; RECORD last, as installers expect.
    entries = []
    for module in sorted(layout["modules"]):
        with open(os.path.join(args.source, package, module), "rb") as f:
            entries.append((f"{package}/{module}", f.read(), False))
    entries.append((f"{package}/{file_names['library']}", binaries["library"][2], False))
    entries.append((f"{package}/{file_names['program']}", binaries["program"][2], True))
    entries.sort()
    dist_info = f"{project['name']}-{args.version}.dist-info"
    wheel = (f"Wheel-Version: 1.0\nGenerator: topten make-wheel.py\nRoot-Is-Purelib: false\n"
             f"Tag: py3-none-{tag}\n").encode("ascii")
    with open(args.license, "rb") as f:
        license_text = f.read()
    entries += [(f"{dist_info}/LICENSE", license_text, False),
                (f"{dist_info}/METADATA", metadata(project, args.version, readme), False),
                (f"{dist_info}/WHEEL", wheel, False),
                (f"{dist_info}/top_level.txt", f"{package}\n".encode("ascii"), False)]
    record = "".join(f"{path},{record_hash(data)},{len(data)}\n" for path, data, _ in entries)
    entries.append((f"{dist_info}/RECORD", (record + f"{dist_info}/RECORD,,\n").encode(), False))

    file_name = f"{project['name']}-{args.version}-py3-none-{tag}.whl"
    if args.expect and args.expect != file_name:
        sys.exit(f"make-wheel.py: made {file_name}, expected {args.expect}")
    os.makedirs(args.out_dir, exist_ok=True)
    for old in os.listdir(args.out_dir):
        if old.endswith((".whl", ".whl.partial")):
            os.remove(os.path.join(args.out_dir, old))
    output = os.path.join(args.out_dir, file_name)
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    # Written whole, then renamed, so a failed run leaves no half wheel.
    with zipfile.ZipFile(output + ".partial", "w") as archive:
        for path, data, executable in entries:
            info = zipfile.ZipInfo(path, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 3  # Unix, so that installers take the mode
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            archive.writestr(info, data, compresslevel=9)
    os.replace(output + ".partial", output)
    print(file_name)


if __name__ == "__main__":
    main(sys.argv)
