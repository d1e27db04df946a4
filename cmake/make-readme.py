#!/usr/bin/env python3
"""Makes one of a release archive's documents from its template (such as
README-release.md): each @TOPTEN_NAME@ becomes its value, and a name without
one is an error. Text for one platform only stands between a line
`<!-- only PLATFORM -->` and a line `<!-- end only -->`; it is kept when
TOPTEN_PLATFORM names that platform and dropped otherwise, and the marker
lines never reach the document.

    make-readme.py TEMPLATE OUTPUT [TOPTEN_PLATFORM=windows|linux] NAME=VALUE...
"""
import re
import sys

ONLY = re.compile(r"<!-- only (\w+) -->")
END = "<!-- end only -->"


def select(template, platform):
    """The template's lines for this platform, without the marker lines."""
    kept, inside = [], None
    for number, line in enumerate(template.splitlines(keepends=True), 1):
        marker = ONLY.fullmatch(line.strip())
        if marker:
            if platform is None:
                raise SystemExit(f"line {number}: a block for {marker.group(1)}, and no TOPTEN_PLATFORM")
            if inside:
                raise SystemExit(f"line {number}: a block for {marker.group(1)} inside one for {inside}")
            inside = marker.group(1)
        elif line.strip() == END:
            if not inside:
                raise SystemExit(f"line {number}: {END} without a block to end")
            inside = None
        elif "<!-- only" in line or "<!-- end" in line:
            raise SystemExit(f"line {number}: a marker must stand alone on its line: {line.strip()}")
        elif inside is None or inside == platform:
            kept.append(line)
    if inside:
        raise SystemExit(f"the block for {inside} has no {END}")
    return "".join(kept)


def render(template, values):
    def value(match):
        if match.group(1) not in values:
            raise SystemExit(f"no value for @{match.group(1)}@")
        return values[match.group(1)]

    text = select(template, values.get("TOPTEN_PLATFORM"))
    return re.sub(r"@(TOPTEN_[A-Z0-9_]+)@", value, text)


def main():
    template_path, output_path = sys.argv[1:3]
    values = dict(argument.split("=", 1) for argument in sys.argv[3:])
    text = render(open(template_path, encoding="utf-8").read(), values)
    with open(output_path, "w", encoding="utf-8", newline="") as output:
        output.write(text)


if __name__ == "__main__":
    main()
