#!/usr/bin/env python3
"""Makes a release's README from the template README-release.md for one
platform: each @TOPTEN_NAME@ becomes its value, and a name without one is an
error. Text for some platforms only lies between two lines of their own:

    <!-- only linux -->            (or windows, or both: only linux windows)
    ...
    <!-- end only -->

kept, without those two lines, in the README of a platform it names and
dropped from the others. Blocks do not nest.

    make-readme.py TEMPLATE OUTPUT [--platform=windows|linux] NAME=VALUE...

The platform is windows unless given.
"""
import re
import sys

PLATFORMS = ("windows", "linux")
BLOCK_START = re.compile(r"<!-- only ([a-z ]+) -->")
BLOCK_END = "<!-- end only -->"


def select(template, platform):
    """The template's lines for PLATFORM, without the block markers."""
    if platform not in PLATFORMS:
        raise SystemExit(f"unknown platform {platform}: one of {', '.join(PLATFORMS)}")
    kept = []
    block = None  # the platforms of the open block, with its line number
    for number, line in enumerate(template.splitlines(keepends=True), 1):
        marker = line.strip()
        start = BLOCK_START.fullmatch(marker)
        if start:
            if block:
                raise SystemExit(f"line {number}: a block in the block of line {block[1]}")
            names = start.group(1).split()
            for name in names:
                if name not in PLATFORMS:
                    raise SystemExit(f"line {number}: unknown platform {name}")
            block = (names, number)
        elif marker == BLOCK_END:
            if not block:
                raise SystemExit(f"line {number}: {BLOCK_END} without a block")
            block = None
        elif marker.startswith("<!-- only") or marker.startswith("<!-- end"):
            raise SystemExit(f"line {number}: not a block marker: {marker}")
        elif not block or platform in block[0]:
            kept.append(line)
    if block:
        raise SystemExit(f"line {block[1]}: block never ends")
    return "".join(kept)


def render(template, values, platform="windows"):
    def value(match):
        if match.group(1) not in values:
            raise SystemExit(f"no value for @{match.group(1)}@")
        return values[match.group(1)]

    return re.sub(r"@(TOPTEN_[A-Z0-9_]+)@", value, select(template, platform))


def main():
    template_path, output_path = sys.argv[1:3]
    platform = "windows"
    values = {}
    for argument in sys.argv[3:]:
        if argument.startswith("--platform="):
            platform = argument.split("=", 1)[1]
        else:
            name, _, text = argument.partition("=")
            values[name] = text
    with open(template_path, encoding="utf-8") as template:
        text = render(template.read(), values, platform)
    with open(output_path, "w", encoding="utf-8", newline="") as output:
        output.write(text)


if __name__ == "__main__":
    main()
