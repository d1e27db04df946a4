#!/usr/bin/env python3
"""Checks the other languages' declarations of topten_host.dll, as the
archive's README gives them, against the C header: every function the header
declares, and no other, with the same number of arguments and a type of the
right kind for each, and the result's kind.

    check-declarations.py HEADER README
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
        kinds = [c_kind(p) for p in parameters.split(",") if p.strip()]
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
    "ByRef Failure": {"out failure"},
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
    pattern = r"(function|procedure) (\w+)\(([^)]*)\)(?:: (\w+))?; stdcall; external ToptenDll;"
    for form, name, parameters, result in re.findall(pattern, block):
        types = []
        for group in parameters.split(";"):
            names, type_name = group.split(":")
            mode = "out " if names.strip().startswith("out ") else ""
            count = len(names.split(","))
            types += [mode + type_name.strip()] * count
        functions[name] = (result if form == "function" else "void", types)
    return functions, dict(DELPHI, void={"void"})


def visual_basic_functions(block):
    functions = {}
    pattern = r'Declare (Function|Sub) (\w+) Lib "topten_host\.dll" \(([^\n]*?)\)(?: As (\w+))?\n'
    for form, name, parameters, result in re.findall(pattern, block):
        types = []
        for parameter in parameters.split(","):
            match = re.fullmatch(r"\s*(<Out\(\)> )?(ByRef )?\w+ As ([\w()]+)\s*", parameter)
            if not match:
                raise SystemExit(f"Visual Basic: cannot read parameter {parameter!r} of {name}")
            types.append((match.group(1) or "") + (match.group(2) or "") + match.group(3))
        functions[name] = (result if form == "Function" else "void", types)
    return functions, dict(VISUAL_BASIC, void={"void"})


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


def code_block(readme, language):
    blocks = re.findall(r"```" + language + r"\n(.*?)```", readme, re.S)
    if len(blocks) != 1:
        raise SystemExit(f"README: want one {language} block, found {len(blocks)}")
    return blocks[0]


def main():
    header_path, readme_path = sys.argv[1:3]
    expected = header_functions(open(header_path, encoding="utf-8").read())
    if len(expected) < 10:
        raise SystemExit(f"read only {len(expected)} functions from {header_path}")
    readme = open(readme_path, encoding="utf-8").read()
    problems = []
    for language, reader in (("csharp", csharp_functions), ("pascal", delphi_functions),
                             ("vbnet", visual_basic_functions)):
        functions, spellings = reader(code_block(readme, language))
        problems += check(language, functions, spellings, expected)
        # The records' fixed arrays: a name of 256 bytes, a score text of
        # 32, a failure's path of 4096.
        block = code_block(readme, language)
        for size in (256, 32, 4096):
            if not re.search(rf"SizeConst\s*:?=\s*{size}\b|\[0\.\.{size - 1}\]", block):
                problems.append(f"{language}: no field of {size} bytes")
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"{len(expected)} functions, declared alike in C#, Delphi and Visual Basic")


if __name__ == "__main__":
    main()
