#!/usr/bin/env python3
"""Writes a ZIP archive whose bytes depend only on the files' contents.

    make-zip.py OUTPUT EPOCH TOP NAME=PATH...

Each PATH is stored as TOP/NAME, plus TOP/SHA256SUMS (the sha256sum lines of
every other file, names relative to TOP). Entries are sorted by name, every
time field is EPOCH (UTC), modes are fixed (0755 for .exe and .dll, 0644 for
the rest), and no owner, access time or host-specific field is written:
general archivers (CMake's, Info-ZIP's) copy those from the build machine.
"""
import hashlib
import os
import struct
import sys
import time
import zlib


def dos_time(epoch):
    t = time.gmtime(epoch)
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def compress(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
    packed = packer.compress(data) + packer.flush()
    return (8, packed) if len(packed) < len(data) else (0, data)


def main(argv):
    if len(argv) < 5:
        sys.exit("usage: make-zip.py OUTPUT EPOCH TOP NAME=PATH...")
    output, epoch, top = argv[1], int(argv[2]), argv[3]
    files = {}
    for pair in argv[4:]:
        name, sep, path = pair.partition("=")
        parts = name.split("/")
        if not sep or "\\" in name or any(p in ("", ".", "..") for p in parts) or name in files:
            sys.exit(f"make-zip.py: bad or repeated entry name '{name}'")
        with open(path, "rb") as f:
            files[name] = f.read()
    if "SHA256SUMS" in files:
        sys.exit("make-zip.py: SHA256SUMS is written here, not given")
    files["SHA256SUMS"] = "".join(f"{hashlib.sha256(files[n]).hexdigest()}  {n}\n"
                                  for n in sorted(files)).encode()

    clock, date = dos_time(epoch)
    # Info-ZIP's extended time stamp: the modification time, in UTC.
    stamp = struct.pack("<HHBI", 0x5455, 5, 1, epoch)
    body, directory = bytearray(), bytearray()
    for name in sorted(files):
        data = files[name]
        path = f"{top}/{name}".encode("ascii")
        method, packed = compress(data)
        crc = zlib.crc32(data)
        mode = 0o100755 if name.endswith((".exe", ".dll")) else 0o100644
        common = struct.pack("<HHHHHIIIHH", 20, 0, method, clock, date, crc, len(packed),
                             len(data), len(path), len(stamp))
        directory += (struct.pack("<IB", 0x02014B50, 20) + bytes([3]) + common +
                      struct.pack("<HHHII", 0, 0, 0, mode << 16, len(body)) + path + stamp)
        body += struct.pack("<I", 0x04034B50) + common + path + stamp + packed
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(files), len(files), len(directory),
                      len(body), 0)
    if len(body) + len(directory) >= 1 << 32:
        sys.exit("make-zip.py: the archive would need ZIP64")

    # Written whole, then renamed, so a failed run leaves no half archive.
    partial = output + ".partial"
    with open(partial, "wb") as f:
        f.write(body + directory + end)
    os.replace(partial, output)


if __name__ == "__main__":
    main(sys.argv)
