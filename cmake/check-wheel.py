#!/usr/bin/env python3
"""Checks a wheel of the topten package as pip takes it for its platform:

  - pip installs it offline for PLATFORM (`--platform PLATFORM
    --only-binary=:all: --target`), so its tags are ones pip accepts there;
  - it holds exactly the package's modules, the library and the program,
    and its metadata: the modules byte for byte those of the source tree,
    the binaries byte for byte the given ones (the tested files, as the
    release archive ships them), of the machine MACHINE (PE or ELF header);
  - RECORD lists every other file with its true hash and size; every entry
    is dated EPOCH, with mode 0755 for the program and 0644 for the rest;
  - its METADATA and WHEEL name the release and the one tag of its name.

    check-wheel.py WHEEL PLATFORM MACHINE EPOCH SOURCE LIBRARY PROGRAM

WHEEL may be a folder holding one wheel; PLATFORM "-" is the wheel's own tag;
EPOCH may be a file holding it (the build's last configure step wrote it).
"""
import base64
import calendar
import csv
import glob
import hashlib
import io
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

MACHINES = {("pe", 0x14C): "i386", ("pe", 0x8664): "x86-64", ("pe", 0xAA64): "arm64",
            ("elf", 62): "x86-64", ("elf", 183): "aarch64"}
MODULES = {"__init__.py": "topten/__init__.py", "lowlevel.py": "topten_host.py",
           "py.typed": "topten/py.typed"}


def machine_of(data):
    if data[:4] == b"\x7fELF":
        return MACHINES.get(("elf", struct.unpack("<H", data[18:20])[0]), "other ELF")
    if data[:2] == b"MZ":
        offset = struct.unpack("<I", data[0x3C:0x40])[0]
        return MACHINES.get(("pe", struct.unpack("<H", data[offset + 4:offset + 6])[0]),
                            "other PE")
    return "neither ELF nor PE"


def main(argv):
    wheel, platform, machine, epoch, source, library, program = argv
    if os.path.isdir(wheel):
        (wheel,) = glob.glob(os.path.join(wheel, "*.whl"))
    if os.path.isfile(epoch):
        with open(epoch) as f:
            epoch = f.read().strip()
    problems = []
    name = os.path.basename(wheel)
    project, version, python_tag, abi, tag = name[:-len(".whl")].split("-")
    if platform == "-":
        platform = tag
    windows = tag.startswith("win")
    binaries = {("topten_host.dll" if windows else "libtopten_host.so." + version.split(".")[0]):
                library, ("topten.exe" if windows else "topten"): program}
    dist_info = f"{project}-{version}.dist-info"

    with tempfile.TemporaryDirectory() as target:
        done = subprocess.run([sys.executable, "-m", "pip", "install", "--isolated", "--no-index",
                               "--disable-pip-version-check", "--no-cache-dir", "--quiet",
                               "--platform", platform, "--only-binary=:all:", "--target", target,
                               wheel], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            sys.exit(f"pip does not install {name} for {platform}:\n{done.stdout}")
        installed = sorted(os.path.relpath(os.path.join(folder, file), target)
                           for folder, _, files in os.walk(target) for file in files
                           if "__pycache__" not in folder)
        wanted = sorted([f"topten/{module}" for module in MODULES] +
                        [f"topten/{binary}" for binary in binaries] +
                        [f"{dist_info}/{file}" for file in
                         ("INSTALLER", "LICENSE", "METADATA", "RECORD", "REQUESTED", "WHEEL",
                          "direct_url.json", "top_level.txt")])
        if installed != wanted:
            problems.append(f"pip installed {installed}, want {wanted}")
        for module, origin in MODULES.items():
            with open(os.path.join(target, "topten", module), "rb") as got, \
                    open(os.path.join(source, origin), "rb") as want:
                if got.read() != want.read():
                    problems.append(f"topten/{module} is not the source's {origin}")
        for binary, origin in binaries.items():
            path = os.path.join(target, "topten", binary)
            with open(path, "rb") as got, open(origin, "rb") as want:
                data = got.read()
                if data != want.read():
                    problems.append(f"topten/{binary} is not {origin}")
            if machine_of(data) != machine:
                problems.append(f"topten/{binary} is for {machine_of(data)}, not {machine}")
        if not windows and not os.access(os.path.join(target, "topten", "topten"), os.X_OK):
            problems.append("pip installed topten/topten without its execute bit")

    with zipfile.ZipFile(wheel) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        if names[-1] != f"{dist_info}/RECORD":
            problems.append(f"RECORD is not the last entry: {names}")
        stamp = int(epoch) - int(epoch) % 2
        for info in infos:
            mode = info.external_attr >> 16
            want = 0o100755 if info.filename.endswith(("/topten", "/topten.exe")) else 0o100644
            if mode != want or calendar.timegm(info.date_time + (0, 0, 0)) != stamp:
                problems.append(f"{info.filename}: mode {mode:o}, date {info.date_time}")
        rows = list(csv.reader(io.StringIO(archive.read(f"{dist_info}/RECORD").decode())))
        recorded = {}
        for row in rows:
            recorded[row[0]] = row[1:]
        for entry in names:
            if entry == f"{dist_info}/RECORD":
                if recorded.get(entry) != ["", ""]:
                    problems.append(f"RECORD's own row is {recorded.get(entry)}")
                continue
            data = archive.read(entry)
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            if recorded.get(entry) != [f"sha256={digest}", str(len(data))]:
                problems.append(f"RECORD's row for {entry} is {recorded.get(entry)}")
        if len(rows) != len(names):
            problems.append(f"RECORD has {len(rows)} rows for {len(names)} entries")
        metadata = archive.read(f"{dist_info}/METADATA").decode()
        wheel_file = archive.read(f"{dist_info}/WHEEL").decode()
    if f"\nVersion: {version}\n" not in metadata or not metadata.startswith("Metadata-Version"):
        problems.append(f"METADATA does not name version {version}:\n{metadata[:300]}")
    tags = [line[5:] for line in wheel_file.splitlines() if line.startswith("Tag: ")]
    if tags != [f"{python_tag}-{abi}-{tag}"] or "Root-Is-Purelib: false" not in wheel_file:
        problems.append(f"WHEEL says {wheel_file!r} for {name}")

    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"{name}: installs for {platform}; the package's modules, the tested library and "
          f"program for {machine}, a true RECORD, dated {epoch}")


if __name__ == "__main__":
    main(sys.argv[1:])
