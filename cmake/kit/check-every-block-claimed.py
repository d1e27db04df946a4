#!/usr/bin/env python3
"""Every fenced block of every document a release ships is taken by a test:
the README, REFERENCE and PROTOCOL of each platform (made from their
templates), the Python package's README and the NuGet package's. A block no
test is listed for in doc_blocks.CLAIMS fails, and so does a listing that
takes no block, or names a test the build never registers.

    check-every-block-claimed.py SOURCE_DIR
"""
import glob
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import doc_blocks  # noqa: E402


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def documents(source):
    """{(platform, document): text} of both releases."""
    make_readme = load("make_readme", os.path.join(source, "cmake/make-readme.py"))

    def made(template, platform):
        text = open(os.path.join(source, template), encoding="utf-8").read()
        return make_readme.render(text, {"TOPTEN_VERSION": "0.0.0"}, platform)

    python = open(os.path.join(source, "bindings/python/README.md"), encoding="utf-8").read()
    nuget = open(os.path.join(source, "bindings/csharp/README.md"), encoding="utf-8").read()
    found = {}
    for platform in make_readme.PLATFORMS:
        for name in ("README", "REFERENCE"):
            found[(platform, f"{name}.md")] = made(f"{name}-release.md", platform)
        found[(platform, "Topten.nupkg:README.md")] = nuget
    found[("windows", "PROTOCOL.md")] = made("PROTOCOL-release.md", "windows")
    found[("windows", "python/README.md")] = python
    found[("linux", "share/topten/python/README.md")] = python
    return found, made


def registered_tests(source):
    names = set()
    for path in glob.glob(os.path.join(source, "cmake", "*.cmake")) + \
            [os.path.join(source, "CMakeLists.txt")]:
        names |= set(re.findall(r"add_test\(NAME (\w+)", open(path, encoding="utf-8").read()))
    return names


def main():
    source = sys.argv[1]
    found, made = documents(source)
    problems = []
    # Linux ships the Windows PROTOCOL.md's text: its blocks are the ones
    # the Windows claims take.
    linux_protocol = made("PROTOCOL-release.md", "linux")
    if linux_protocol != found[("windows", "PROTOCOL.md")]:
        problems.append("the Linux PROTOCOL.md differs from the Windows one: list its blocks")
    tests = registered_tests(source)
    used = set()
    total = 0
    for (platform, document), text in sorted(found.items()):
        for heading, language, code in doc_blocks.every_block(text):
            total += 1
            takers = [claim for claim in doc_blocks.CLAIMS
                      if claim[:2] == (platform, document)
                      and claim[2] in (None, heading) and language in claim[3]]
            used |= set(takers)
            if not takers:
                first = code.splitlines()[0] if code else ""
                problems.append(f"{platform} {document}, section \"{heading}\": no test takes the "
                                f"```{language} block starting {first!r}")
    for claim in doc_blocks.CLAIMS:
        if claim not in used:
            problems.append(f"the listing {claim} takes no block")
        if claim[4] not in tests:
            problems.append(f"the listing {claim} names a test no CMake file registers")
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"each of the {total} blocks of the kits' documents is taken by a test")


if __name__ == "__main__":
    main()
