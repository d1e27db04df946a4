#!/usr/bin/env python3
"""Every section a kit's README or the header names exists in that kit's
README: the release README made for each platform from its template, and
the header's references to README, which every kit ships.

    check-readme-sections.py TEMPLATE HEADER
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


def named_in_readme(text):
    """The sections a README names: (see "X"), see "X"."""
    return set(re.findall(r'\bsee "([^"]+)"', flat(text)))


def named_in_header(text):
    """The README sections the header names: README ("X"), README's table "X"."""
    found = flat(text)
    return set(re.findall(r'README \("([^"]+)"\)', found)) | set(
        re.findall(r'README\'s (?:table|section) "([^"]+)"', found))


def main():
    template_path, header_path = sys.argv[1:3]
    template = open(template_path, encoding="utf-8").read()
    header = open(header_path, encoding="utf-8").read()
    problems = []
    if not named_in_header(header):
        problems.append("the header names no README section: the check finds nothing")
    for platform in make_readme.PLATFORMS:
        readme = make_readme.select(template, platform)
        there = headings(readme)
        for name in sorted(named_in_readme(readme) | named_in_header(header)):
            if name not in there:
                problems.append(f"the {platform} README has no section \"{name}\"")
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print("every section named is in each platform's README")


if __name__ == "__main__":
    main()
