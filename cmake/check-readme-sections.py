#!/usr/bin/env python3
"""Every section a kit's documents or the header names exists where they
say, in each platform's README and REFERENCE (made from their templates):
a document's own (see "X"), README's "X" and REFERENCE's "X" (or
REFERENCE.md ("X")) in either document, and the header's README ("X") and
REFERENCE's table "X", which every kit ships.

    check-readme-sections.py README_TEMPLATE HEADER
"""
import importlib.util
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("make_readme", os.path.join(HERE, "make-readme.py"))
make_readme = importlib.util.module_from_spec(spec)
spec.loader.exec_module(make_readme)


def flat(text):
    """Text with comment prefixes and line breaks as single spaces."""
    return re.sub(r"\s+", " ", re.sub(r"(?m)^\s*\*+ ?", " ", text))


def headings(text):
    """Headings, and the bold run-in titles that open a paragraph."""
    found = {match.strip() for match in re.findall(r"(?m)^#{2,4} (.+)$", text)}
    return found | {match.strip() for match in re.findall(r"(?m)^\*\*([^*]+?)\.?\*\*", text)}


def named_in_document(text):
    """{document: sections} a document names: its own (see "X"), and
    README's "X", REFERENCE's "X", REFERENCE.md ("X") of the other."""
    found = flat(text)
    return {
        None: set(re.findall(r'\bsee "([^"]+)"', found)),
        "README": set(re.findall(r'README\'s (?:table |section )?(?:\()?"([^"]+)"', found)),
        "REFERENCE": set(re.findall(r'REFERENCE\'s (?:table |section )?"([^"]+)"', found))
        | set(re.findall(r'REFERENCE\.md`? \(?"([^"]+)"', found)),
    }


def named_in_header(text):
    """{document: sections} the header names: README ("X"), README's table
    "X", REFERENCE's table "X"."""
    found = flat(text)
    return {
        "README": set(re.findall(r'README \("([^"]+)"\)', found))
        | set(re.findall(r'README\'s (?:table|section) "([^"]+)"', found)),
        "REFERENCE": set(re.findall(r'REFERENCE\'s (?:table|section) "([^"]+)"', found)),
    }


def main():
    template_path, header_path = sys.argv[1:3]
    folder = os.path.dirname(os.path.abspath(template_path))
    templates = {name: open(os.path.join(folder, f"{name}-release.md"), encoding="utf-8").read()
                 for name in ("README", "REFERENCE")}
    header = named_in_header(open(header_path, encoding="utf-8").read())
    problems = []
    if not header["README"] or not header["REFERENCE"]:
        problems.append(f"the header names no README or REFERENCE section: {header}")
    named_total = 0
    for platform in make_readme.PLATFORMS:
        documents = {name: make_readme.select(text, platform) for name, text in templates.items()}
        there = {name: headings(text) for name, text in documents.items()}
        wanted = [("the header", target, section) for target, found in header.items()
                  for section in found]
        for name, text in documents.items():
            for target, found in named_in_document(text).items():
                wanted += [(name, target or name, section) for section in found]
        for by, target, section in wanted:
            named_total += 1
            if section not in there[target]:
                problems.append(f"{by} names the {platform} {target}'s \"{section}\", "
                                f"which is not there")
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"each of the {named_total} sections named is in its platform's README or REFERENCE")


if __name__ == "__main__":
    main()
