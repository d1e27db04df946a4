#!/usr/bin/env python3
"""Makes an assembly that mcs compiled against mscorlib alone into one for
.NET Standard 2.0: its one assembly reference, mscorlib 4.0.0.0, becomes
netstandard 2.0.0.0 (the public key token cc7b13ffcd2ddd51), which every
runtime of the standard has and which forwards each of its types to where
that runtime keeps it. Mono's compiler cannot compile against netstandard
itself: its netstandard.dll is a facade that only forwards.

The check that makes the change sound: every type the assembly refers to
must be one that netstandard forwards (FACADE, Mono's netstandard.dll,
forwards exactly the types of .NET Standard 2.0), else the script fails and
names it. The name "netstandard" must already be among the assembly's
strings (the source declares a class of that name), so that no heap moves:
the change rewrites a few bytes in place, and the result depends only on
the input.

    csharp-netstandard.py INPUT OUTPUT FACADE
"""
import struct
import sys

MSCORLIB_TOKEN = bytes.fromhex("b77a5c561934e089")
NETSTANDARD_TOKEN = bytes.fromhex("cc7b13ffcd2ddd51")

# The metadata tables' columns (ECMA-335 II.22), by table number: fixed
# widths, heap indexes, simple indexes into a table, and coded indexes over
# several tables with their tag bits.
TYPE_DEF_OR_REF = ("coded", (0x02, 0x01, 0x1B), 2)
HAS_CONSTANT = ("coded", (0x04, 0x08, 0x17), 2)
HAS_CUSTOM_ATTRIBUTE = ("coded", (0x06, 0x04, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x00, 0x0E, 0x17, 0x14,
                                  0x11, 0x1A, 0x1B, 0x20, 0x23, 0x26, 0x27, 0x28, 0x2A, 0x2C, 0x2B), 5)
CUSTOM_ATTRIBUTE_TYPE = ("coded", (0x06, 0x0A), 3)
HAS_FIELD_MARSHAL = ("coded", (0x04, 0x08), 1)
HAS_DECL_SECURITY = ("coded", (0x02, 0x06, 0x20), 2)
MEMBER_REF_PARENT = ("coded", (0x02, 0x01, 0x1A, 0x06, 0x1B), 3)
HAS_SEMANTICS = ("coded", (0x14, 0x17), 1)
METHOD_DEF_OR_REF = ("coded", (0x06, 0x0A), 1)
MEMBER_FORWARDED = ("coded", (0x04, 0x06), 1)
IMPLEMENTATION = ("coded", (0x26, 0x23, 0x27), 2)
RESOLUTION_SCOPE = ("coded", (0x00, 0x1A, 0x23, 0x01), 2)
TYPE_OR_METHOD_DEF = ("coded", (0x02, 0x06), 1)
S, G, B = "str", "guid", "blob"


def index(table):
    return ("index", table)


TABLES = {
    0x00: ("u2", S, G, G, G),
    0x01: (RESOLUTION_SCOPE, S, S),
    0x02: ("u4", S, S, TYPE_DEF_OR_REF, index(0x04), index(0x06)),
    0x03: (index(0x04),),
    0x04: ("u2", S, B),
    0x05: (index(0x06),),
    0x06: ("u4", "u2", "u2", S, B, index(0x08)),
    0x07: (index(0x08),),
    0x08: ("u2", "u2", S),
    0x09: (index(0x02), TYPE_DEF_OR_REF),
    0x0A: (MEMBER_REF_PARENT, S, B),
    0x0B: ("u2", HAS_CONSTANT, B),
    0x0C: (HAS_CUSTOM_ATTRIBUTE, CUSTOM_ATTRIBUTE_TYPE, B),
    0x0D: (HAS_FIELD_MARSHAL, B),
    0x0E: ("u2", HAS_DECL_SECURITY, B),
    0x0F: ("u2", "u4", index(0x02)),
    0x10: ("u4", index(0x04)),
    0x11: (B,),
    0x12: (index(0x02), index(0x14)),
    0x13: (index(0x14),),
    0x14: ("u2", S, TYPE_DEF_OR_REF),
    0x15: (index(0x02), index(0x17)),
    0x16: (index(0x17),),
    0x17: ("u2", S, B),
    0x18: ("u2", index(0x06), HAS_SEMANTICS),
    0x19: (index(0x02), METHOD_DEF_OR_REF, METHOD_DEF_OR_REF),
    0x1A: (S,),
    0x1B: (B,),
    0x1C: ("u2", MEMBER_FORWARDED, S, index(0x1A)),
    0x1D: ("u4", index(0x04)),
    0x1E: ("u4", "u4"),
    0x1F: ("u4",),
    0x20: ("u4", "u2", "u2", "u2", "u2", "u4", B, S, S),
    0x21: ("u4",),
    0x22: ("u4", "u4", "u4"),
    0x23: ("u2", "u2", "u2", "u2", "u4", B, S, S, B),
    0x24: ("u4", index(0x23)),
    0x25: ("u4", "u4", "u4", index(0x23)),
    0x26: ("u4", S, B),
    0x27: ("u4", "u4", S, S, IMPLEMENTATION),
    0x28: ("u4", "u4", S, IMPLEMENTATION),
    0x29: (index(0x02), index(0x02)),
    0x2A: ("u2", "u2", TYPE_OR_METHOD_DEF, S),
    0x2B: (METHOD_DEF_OR_REF, B),
    0x2C: (index(0x2A), TYPE_DEF_OR_REF),
}
TYPE_REF, ASSEMBLY_REF, EXPORTED_TYPE = 0x01, 0x23, 0x27


class Metadata:
    """An assembly's metadata: heaps, and each table's rows as (offset in
    the file, column values)."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise SystemExit("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        cli_rva = struct.unpack_from("<I", data, directories + 14 * 8)[0]
        self.sections = []
        for number in range(sections):
            entry = optional + optional_size + 40 * number
            size, rva, raw_size, raw = struct.unpack_from("<IIII", data, entry + 8)
            self.sections.append((rva, max(size, raw_size), raw))
        cli = self.offset(cli_rva)
        root = self.offset(struct.unpack_from("<I", data, cli + 8)[0])
        if data[root:root + 4] != b"BSJB":
            raise SystemExit("no CLI metadata")
        version_length = struct.unpack_from("<I", data, root + 12)[0]
        at = root + 16 + version_length + 2
        count = struct.unpack_from("<H", data, at)[0]
        at += 2
        self.streams = {}
        for _ in range(count):
            offset, size = struct.unpack_from("<II", data, at)
            end = data.index(b"\0", at + 8)
            name = data[at + 8:end].decode("ascii")
            self.streams[name] = (root + offset, size)
            at = (end + 4) & ~3
        self.read_tables()

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return rva - start + raw
        raise SystemExit(f"RVA {rva:#x} is in no section")

    def read_tables(self):
        start, _ = self.streams["#~"]
        heaps = self.data[start + 6]
        present = struct.unpack_from("<Q", self.data, start + 8)[0]
        rows = {}
        at = start + 24
        for table in range(64):
            if present >> table & 1:
                rows[table] = struct.unpack_from("<I", self.data, at)[0]
                at += 4
        widths = {"u1": 1, "u2": 2, "u4": 4, S: 4 if heaps & 1 else 2, G: 4 if heaps & 2 else 2,
                  B: 4 if heaps & 4 else 2}

        def width(column):
            if isinstance(column, str):
                return widths[column]
            if column[0] == "index":
                return 2 if rows.get(column[1], 0) < 1 << 16 else 4
            most = max(rows.get(table, 0) for table in column[1])
            return 2 if most < 1 << (16 - column[2]) else 4

        self.tables = {}
        for table in sorted(rows):
            if table not in TABLES:
                raise SystemExit(f"metadata table {table:#x} is not known here")
            columns = [width(column) for column in TABLES[table]]
            found = []
            for _ in range(rows[table]):
                values = []
                row_at = at
                for size in columns:
                    values.append(int.from_bytes(self.data[at:at + size], "little"))
                    at += size
                found.append((row_at, values, columns))
            self.tables[table] = found

    def string(self, at):
        start, _ = self.streams["#Strings"]
        end = self.data.index(b"\0", start + at)
        return self.data[start + at:end].decode("utf-8")

    def blob(self, at):
        """The blob's offset in the file and its bytes (lengths below 128)."""
        start, _ = self.streams["#Blob"]
        length = self.data[start + at]
        if length >= 0x80:
            raise SystemExit("a long blob where a key token was expected")
        return start + at + 1, self.data[start + at + 1:start + at + 1 + length]

    def find_string(self, text):
        start, size = self.streams["#Strings"]
        found = self.data.find(b"\0" + text.encode() + b"\0", start, start + size)
        if found < 0:
            raise SystemExit(f'the assembly\'s strings lack "{text}": declare a class of that name')
        return found + 1 - start


def forwarded_types(facade):
    metadata = Metadata(open(facade, "rb").read())
    names = set()
    for _, (flags, _, name, namespace, implementation), _ in metadata.tables.get(EXPORTED_TYPE, []):
        if implementation & 3 == 1:  # forwarded to an assembly, not nested
            names.add(f"{metadata.string(namespace)}.{metadata.string(name)}")
    if len(names) < 1000:
        raise SystemExit(f"{facade} forwards only {len(names)} types: not netstandard")
    return names


def main():
    source, output, facade = sys.argv[1:4]
    data = bytearray(open(source, "rb").read())
    metadata = Metadata(bytes(data))
    references = metadata.tables.get(ASSEMBLY_REF, [])
    names = [metadata.string(values[6]) for _, values, _ in references]
    if names != ["mscorlib"]:
        raise SystemExit(f"the assembly references {names}, not mscorlib alone")
    at, values, columns = references[0]
    token_at, token = metadata.blob(values[5])
    if token != MSCORLIB_TOKEN or values[:4] != [4, 0, 0, 0]:
        raise SystemExit("the mscorlib reference is not mscorlib 4.0.0.0")

    standard = forwarded_types(facade)
    missing = []
    for _, (scope, name, namespace), _ in metadata.tables.get(TYPE_REF, []):
        if scope & 3 == 2:  # resolved in an assembly (the nested are resolved in their outer type)
            full = f"{metadata.string(namespace)}.{metadata.string(name)}"
            if full not in standard:
                missing.append(full)
    if missing:
        raise SystemExit("not in .NET Standard 2.0: " + ", ".join(sorted(missing)))

    # Version 2.0.0.0, the same flags (a token, not a key), the name and token.
    struct.pack_into("<HHHH", data, at, 2, 0, 0, 0)
    name_at = at + sum(columns[:6])
    data[name_at:name_at + columns[6]] = metadata.find_string("netstandard").to_bytes(columns[6], "little")
    data[token_at:token_at + 8] = NETSTANDARD_TOKEN
    with open(output, "wb") as out:
        out.write(data)
    referred = sum(1 for _, (scope, _, _), _ in metadata.tables.get(TYPE_REF, []) if scope & 3 == 2)
    print(f"{output}: references netstandard 2.0.0.0 alone; its {referred} types are all in .NET Standard 2.0")


if __name__ == "__main__":
    main()
