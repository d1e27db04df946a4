#!/usr/bin/env python3
"""Checks the other languages' declarations of topten_host.dll, the archive's
ready files for C# and Delphi and the Visual Basic ones its PROTOCOL gives,
against the C header: every function the header
declares, and no other, with the same number of arguments and a type of the
right kind for each, and the result's kind; and the records topten_entry and
topten_failure field by field, in order, each of the same size. The Delphi
unit names topten_host.dll on Windows and the library's SONAME elsewhere, and
holds each number of the header (macros, enumeration constants) under its
name, with its value.

    check-declarations.py HEADER CSHARP_FILE DELPHI_FILE PROTOCOL
"""
import re
import sys


def c_kind(declaration, is_result=False):
    """The kind of a C parameter or result type, as the DLL sees it."""
    text = re.sub(r"\s+", " ", declaration).strip()
    if "[" in text:  # topten_entry entries[TOPTEN_RANKING_SLOTS]
        text = text[: text.index("[")].rsplit(" ", 1)[0] + "*"
    elif not is_result:
        text = re.sub(r"\s*\b\w+$", "", text)  # drop the parameter's name
    text = text.replace(" *", "*").replace("* ", "*")
    kinds = {
        "const char*": "text",
        "char*": "buffer",
        "int32_t": "int32",
        "topten_status": "int32",
        "unsigned": "uint32",
        "int*": "out int32",
        "size_t": "size",
        "topten_entry*": "entries",
        "topten_pending**": "out handle",
        "topten_pending*": "handle",
        "topten_failure*": "out failure",
        "const topten_failure*": "failure",
        "void": "void",
    }
    if text not in kinds:
        raise SystemExit(f"unknown C type: {declaration!r}")
    kind = kinds[text]
    # A returned text is a pointer the caller reads, not a buffer it passes.
    return "pointer" if is_result and kind == "text" else kind


def header_functions(header):
    header = re.sub(r"/\*.*?\*/", " ", header, flags=re.S)
    header = re.sub(r"^\s*#.*$", " ", header, flags=re.M)
    functions = {}
    pattern = r"TOPTEN_API\s+(.+?)\s+TOPTEN_CALL\s+(\w+)\s*\(([^)]*)\)\s*;"
    for result, name, parameters in re.findall(pattern, header, re.S):
        # "(void)": no parameters.
        kinds = [c_kind(p) for p in parameters.split(",") if p.strip() not in ("", "void")]
        functions[name] = (c_kind(result, True), kinds)
    return functions


# What each language's spelling of a type means. Texts and buffers are both
# byte arrays (or PAnsiChar), which the C type tells apart.
CSHARP = {
    "byte[]": {"text", "buffer"},
    "int": {"int32"},
    "uint": {"uint32"},
    "out int": {"out int32"},
    "UIntPtr": {"size"},
    "[Out] Entry[]": {"entries"},
    "out IntPtr": {"out handle"},
    "IntPtr": {"handle", "pointer"},
    "out Failure": {"out failure"},
    "ref Failure": {"failure"},
    "void": {"void"},
}
DELPHI = {
    "PAnsiChar": {"text", "buffer", "pointer"},
    "Integer": {"int32"},
    "Cardinal": {"uint32"},
    "out Integer": {"out int32"},
    "NativeUInt": {"size"},
    "PToptenEntry": {"entries"},
    "out Pointer": {"out handle"},
    "Pointer": {"handle"},
    "out TToptenFailure": {"out failure"},
    "var TToptenFailure": {"failure"},
}
VISUAL_BASIC = {
    "Byte()": {"text", "buffer"},
    "Integer": {"int32"},
    "UInteger": {"uint32"},
    "ByRef Integer": {"out int32"},
    "UIntPtr": {"size"},
    "<Out()> Entry()": {"entries"},
    "ByRef IntPtr": {"out handle"},
    "IntPtr": {"handle", "pointer"},
    "ByRef Failure": {"out failure", "failure"},
}


def csharp_functions(block):
    functions = {}
    pattern = r"static extern (\w+) (\w+)\(([^)]*)\);"
    for result, name, parameters in re.findall(pattern, block):
        types = [re.sub(r"\s+\w+$", "", p.strip()) for p in parameters.split(",") if p.strip()]
        functions[name] = (result, types)
    return functions, CSHARP


def delphi_functions(block):
    functions = {}
    pattern = r"(function|procedure) (\w+)(?:\(([^)]*)\))?(?:: (\w+))?; stdcall; external ToptenDll;"
    for form, name, parameters, result in re.findall(pattern, block):
        types = []
        for group in filter(str.strip, parameters.split(";")):
            names, type_name = group.split(":")
            mode = next((m for m in ("out ", "var ") if names.strip().startswith(m)), "")
            count = len(names.split(","))
            types += [mode + type_name.strip()] * count
        functions[name] = (result if form == "function" else "void", types)
    return functions, dict(DELPHI, void={"void"})


def visual_basic_functions(block):
    functions = {}
    pattern = r'Declare (Function|Sub) (\w+) Lib "topten_host\.dll" \(([^\n]*?)\)(?: As (\w+))?\n'
    for form, name, parameters, result in re.findall(pattern, block):
        types = []
        for parameter in filter(str.strip, parameters.split(",")):
            match = re.fullmatch(r"\s*(<Out\(\)> )?(ByRef )?\w+ As ([\w()]+)\s*", parameter)
            if not match:
                raise SystemExit(f"Visual Basic: cannot read parameter {parameter!r} of {name}")
            types.append((match.group(1) or "") + (match.group(2) or "") + match.group(3))
        functions[name] = (result if form == "Function" else "void", types)
    return functions, dict(VISUAL_BASIC, void={"void"})


# The size of a record field's C type, as every platform lays it out: the
# records hold only 4-byte integers and byte arrays, so no padding.
C_FIELD_SIZES = {"int": 4, "int32_t": 4, "uint32_t": 4, "topten_status": 4,
                 "topten_failure_subject": 4}
SIZES = {"TOPTEN_NAME_SIZE": 256, "TOPTEN_SCORE_TEXT_SIZE": 32, "TOPTEN_FAILURE_PATH_SIZE": 4096}


def header_records(header):
    """Each record's fields as (name, kind): "int32", "uint32" or "bytes N"."""
    header = re.sub(r"/\*.*?\*/", " ", header, flags=re.S)
    records = {}
    for body, name in re.findall(r"typedef struct \w+ \{(.*?)\} (\w+);", header, re.S):
        fields = []
        for field in body.split(";"):
            field = field.strip()
            if not field:
                continue
            array = re.fullmatch(r"char (\w+)\[(\w+)\]", field)
            if array:
                fields.append((array.group(1), f"bytes {SIZES[array.group(2)]}"))
                continue
            type_name, field_name = field.rsplit(" ", 1)
            if type_name not in C_FIELD_SIZES:
                raise SystemExit(f"unknown C field type: {field!r}")
            fields.append((field_name, "uint32" if type_name == "uint32_t" else "int32"))
        records[name] = fields
    return records


def csharp_records(block):
    records = {}
    for name, body in re.findall(r"public struct (\w+)\s*\{(.*?)\}", block, re.S):
        fields = []
        for line in body.strip().splitlines():
            size = re.search(r"SizeConst = (\d+)\)\] public byte\[\] (\w+);", line)
            plain = re.fullmatch(r"\s*public (int|uint) (\w+);\s*", line)
            if size:
                fields.append((size.group(2), f"bytes {size.group(1)}"))
            elif plain:
                fields.append((plain.group(2), "int32" if plain.group(1) == "int" else "uint32"))
            else:
                raise SystemExit(f"C#: cannot read field {line.strip()!r} of {name}")
        records[name] = fields
    return records


def delphi_records(block):
    records = {}
    for name, body in re.findall(r"(\w+) = record\n(.*?)\n\s*end;", block, re.S):
        fields = []
        for line in body.strip().splitlines():
            array = re.fullmatch(r"\s*(\w+): array\[0\.\.(\d+)\] of AnsiChar;\s*", line)
            plain = re.fullmatch(r"\s*(\w+): (Integer|Cardinal);\s*", line)
            if array:
                fields.append((array.group(1), f"bytes {int(array.group(2)) + 1}"))
            elif plain:
                fields.append((plain.group(1), "int32" if plain.group(2) == "Integer" else "uint32"))
            else:
                raise SystemExit(f"Delphi: cannot read field {line.strip()!r} of {name}")
        records[name] = fields
    return records


def visual_basic_records(block):
    records = {}
    for name, body in re.findall(r"Public Structure (\w+)\n(.*?)\n\s*End Structure", block, re.S):
        fields = []
        for line in body.strip().splitlines():
            size = re.search(r"SizeConst:=(\d+)\)> Public (\w+) As Byte\(\)", line)
            plain = re.fullmatch(r"\s*Public (\w+) As (Integer|UInteger)\s*", line)
            if size:
                fields.append((size.group(2), f"bytes {size.group(1)}"))
            elif plain:
                fields.append((plain.group(1), "int32" if plain.group(2) == "Integer" else "uint32"))
            else:
                raise SystemExit(f"Visual Basic: cannot read field {line.strip()!r} of {name}")
        records[name] = fields
    return records


# Each record's name in each language.
RECORD_NAMES = {
    "csharp": {"topten_entry": "Entry", "topten_failure": "Failure"},
    "pascal": {"topten_entry": "TToptenEntry", "topten_failure": "TToptenFailure"},
    "vbnet": {"topten_entry": "Entry", "topten_failure": "Failure"},
}


def check_records(language, records, expected):
    problems = []
    for c_name, fields in sorted(expected.items()):
        name = RECORD_NAMES[language][c_name]
        if name not in records:
            problems.append(f"{language}: no record {name} for {c_name}")
        elif records[name] != fields:
            problems.append(f"{language}: {name} has fields {records[name]}, {c_name} {fields}")
    return problems


def check(language, functions, spellings, expected):
    problems = []
    if set(functions) != set(expected):
        problems.append(f"{language}: functions {sorted(functions)} differ from the header's "
                        f"{sorted(expected)}")
    for name in sorted(set(functions) & set(expected)):
        result, types = functions[name]
        want_result, want = expected[name]
        if len(types) != len(want):
            problems.append(f"{language}: {name} takes {len(types)} arguments, the header {len(want)}")
            continue
        if want_result not in spellings.get(result, set()):
            problems.append(f"{language}: {name} returns {result}, the header a {want_result}")
        for index, (spelled, kind) in enumerate(zip(types, want)):
            if kind not in spellings.get(spelled, set()):
                problems.append(f"{language}: {name} argument {index + 1} is {spelled!r}, "
                                f"the header's is a {kind}")
    return problems


def delphi_library_names(block):
    """The library the Delphi unit names on Windows and elsewhere, or the
    problem with how it names them."""
    match = re.search(r"\{\$IFDEF MSWINDOWS\}\s*ToptenDll = '([^']*)';\s*\{\$ELSE\}\s*"
                      r"ToptenDll = '([^']*)';[^\n]*\s*\{\$ENDIF\}", block)
    if not match or block.count("ToptenDll =") != 2:
        return None
    return match.group(1), match.group(2)


def check_delphi_library(block, major):
    names = delphi_library_names(block)
    # Windows finds the DLL beside the game; Linux's loader, the SONAME.
    want = ("topten_host.dll", f"libtopten_host.so.{major}")
    if names != want:
        return [f"pascal: ToptenDll is {names or 'not set once for Windows and once otherwise'}, "
                f"want {want[0]!r} on MSWINDOWS and {want[1]!r} otherwise"]
    return []


def header_constants(header):
    """The header's numbers: each numeric macro and enumeration constant."""
    header = re.sub(r"/\*.*?\*/", " ", header, flags=re.S)
    found = re.findall(r"^#define (TOPTEN_\w+) (\d+)u?\s*$", header, re.M)
    found += re.findall(r"^\s*(TOPTEN_\w+) = (\d+),?\s*$", header, re.M)
    return {name: int(value) for name, value in found}


def delphi_constants(block):
    return {name: int(value)
            for name, value in re.findall(r"^\s*(TOPTEN_\w+) = (\d+);", block, re.M)}


def check_constants(language, constants, expected):
    problems = []
    for name in sorted(set(constants) | set(expected)):
        if constants.get(name) != expected.get(name):
            problems.append(f"{language}: {name} is {constants.get(name)}, "
                            f"the header's {expected.get(name)}")
    return problems


def code_block(readme, language):
    blocks = re.findall(r"```" + language + r"\n(.*?)```", readme, re.S)
    if len(blocks) != 1:
        raise SystemExit(f"PROTOCOL: want one {language} block, found {len(blocks)}")
    return blocks[0]


def main():
    header_path, csharp_path, delphi_path, readme_path = sys.argv[1:5]
    expected = header_functions(open(header_path, encoding="utf-8").read())
    if len(expected) < 10:
        raise SystemExit(f"read only {len(expected)} functions from {header_path}")
    records = header_records(open(header_path, encoding="utf-8").read())
    if set(records) != {"topten_entry", "topten_failure"}:
        raise SystemExit(f"read records {sorted(records)} from {header_path}")
    sources = {
        "csharp": open(csharp_path, encoding="utf-8").read(),
        "pascal": open(delphi_path, encoding="utf-8").read(),
        "vbnet": code_block(open(readme_path, encoding="utf-8").read(), "vbnet"),
    }
    major = re.search(r"#define TOPTEN_VERSION_MAJOR (\d+)", open(header_path).read()).group(1)
    problems = check_delphi_library(sources["pascal"], major)
    constants = header_constants(open(header_path, encoding="utf-8").read())
    if len(constants) < 20:
        raise SystemExit(f"read only {len(constants)} constants from {header_path}")
    problems += check_constants("pascal", delphi_constants(sources["pascal"]), constants)
    for language, reader, record_reader in (
            ("csharp", csharp_functions, csharp_records),
            ("pascal", delphi_functions, delphi_records),
            ("vbnet", visual_basic_functions, visual_basic_records)):
        block = sources[language]
        functions, spellings = reader(block)
        problems += check(language, functions, spellings, expected)
        problems += check_records(language, record_reader(block), records)
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"{len(expected)} functions and {len(records)} records, declared alike in C#, Delphi "
          f"and Visual Basic; {len(constants)} numbers in Delphi")


if __name__ == "__main__":
    main()
