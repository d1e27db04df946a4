#!/usr/bin/env python3
"""Writes the NuGet package Topten.<version>.nupkg, offline, from the
project's own files; its bytes depend only on theirs and on EPOCH.

    make-nupkg.py OUTPUT EPOCH VERSION NAME=PATH...

A .nupkg is a ZIP archive in the Open Packaging Conventions: the files
(NAME=PATH, NAME the path in the package, such as
lib/netstandard2.0/Topten.dll), the manifest Topten.nuspec written here,
[Content_Types].xml and _rels/.rels. Entries are sorted by name, every time
field is EPOCH (UTC), modes are fixed (0755 for programs and libraries, so
that topten stays executable where the unpacker keeps modes).
"""
import os
import struct
import sys
import time
import zlib
from xml.sax.saxutils import escape

ID = "Topten"
NUSPEC = """<?xml version="1.0" encoding="utf-8"?>
<package xmlns="http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd">
  <metadata>
    <id>{id}</id>
    <version>{version}</version>
    <title>topten</title>
    <authors>topten</authors>
    <owners>topten</owners>
    <requireLicenseAcceptance>false</requireLicenseAcceptance>
    <license type="file">LICENSE</license>
    <readme>README.md</readme>
    <description>Keeps a game's ranking of the ten best results: Topten.dll (.NET Standard 2.0: .NET Framework 4.6.1 and later, .NET 6 and later, Mono, Unity) enters results through topten's host library, whose native files for Windows (x86, x64) and Linux (x64) come with it, with the program topten that writes the ranking.</description>
    <tags>game highscore ranking topten</tags>
    <dependencies>
      <group targetFramework=".NETStandard2.0" />
    </dependencies>
  </metadata>
</package>
"""
CONTENT_TYPES = """<?xml version="1.0" encoding="utf-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
  <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml" />
  <Default Extension="nuspec" ContentType="application/octet" />
{defaults}{overrides}</Types>
"""
RELS = """<?xml version="1.0" encoding="utf-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
  <Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/{id}.nuspec" Id="R0" />
</Relationships>
"""


def dos_time(epoch):
    t = time.gmtime(epoch)
    return ((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2),
            ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday)


def content_types(names):
    """A content type for every part: by extension, or by name for one without."""
    extensions, plain = set(), []
    for name in names:
        base = name.rsplit("/", 1)[-1]
        if "." in base:
            extensions.add(base.rsplit(".", 1)[1].lower())
        else:
            plain.append(name)
    defaults = "".join(f'  <Default Extension="{escape(e)}" ContentType="application/octet" />\n'
                       for e in sorted(extensions - {"rels", "nuspec"}))
    overrides = "".join(f'  <Override PartName="/{escape(n)}" ContentType="application/octet" />\n'
                        for n in sorted(plain))
    return CONTENT_TYPES.format(defaults=defaults, overrides=overrides)


def zip_bytes(files, epoch):
    clock, date = dos_time(epoch)
    body, directory = bytearray(), bytearray()
    for name in sorted(files):
        data = files[name]
        path = name.encode("ascii")
        packer = zlib.compressobj(9, zlib.DEFLATED, -15, 8, zlib.Z_DEFAULT_STRATEGY)
        packed = packer.compress(data) + packer.flush()
        method = 8
        if len(packed) >= len(data):
            method, packed = 0, data
        base = name.rsplit("/", 1)[-1]
        executable = base.endswith((".exe", ".dll", ".so")) or base == "topten"
        mode = 0o100755 if executable else 0o100644
        common = struct.pack("<HHHHHIIIHH", 20, 0, method, clock, date, zlib.crc32(data),
                             len(packed), len(data), len(path), 0)
        directory += (struct.pack("<IB", 0x02014B50, 20) + bytes([3]) + common +
                      struct.pack("<HHHII", 0, 0, 0, mode << 16, len(body)) + path)
        body += struct.pack("<I", 0x04034B50) + common + path + packed
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(files), len(files), len(directory),
                      len(body), 0)
    return bytes(body + directory + end)


def main(argv):
    if len(argv) < 5:
        sys.exit("usage: make-nupkg.py OUTPUT EPOCH VERSION NAME=PATH...")
    output, epoch, version = argv[1], int(argv[2]), argv[3]
    files = {}
    for pair in argv[4:]:
        name, sep, path = pair.partition("=")
        parts = name.split("/")
        if not sep or "\\" in name or any(p in ("", ".", "..") for p in parts) or name in files:
            sys.exit(f"make-nupkg.py: bad or repeated entry name '{name}'")
        with open(path, "rb") as f:
            files[name] = f.read()
    for needed in ("LICENSE", "README.md", "lib/netstandard2.0/Topten.dll"):
        if needed not in files:
            sys.exit(f"make-nupkg.py: the package needs {needed}")
    files[f"{ID}.nuspec"] = NUSPEC.format(id=ID, version=escape(version)).encode()
    files["[Content_Types].xml"] = content_types(files).encode()
    files["_rels/.rels"] = RELS.format(id=ID).encode()
    # Written whole, then renamed, so a failed run leaves no half package.
    partial = output + ".partial"
    with open(partial, "wb") as f:
        f.write(zip_bytes(files, epoch))
    os.replace(partial, output)


if __name__ == "__main__":
    main(sys.argv)
