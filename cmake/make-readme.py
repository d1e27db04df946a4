#!/usr/bin/env python3
"""Makes one archive's README from the template README-release.md, so the
32-bit and 64-bit archives' READMEs cannot drift apart: each @TOPTEN_NAME@
becomes its value, and the lines between "<!-- only win32 -->" (or win64)
and "<!-- end -->" stay only in that archive's README, without the markers.

    make-readme.py TEMPLATE OUTPUT PLATFORM NAME=VALUE...
"""
import re
import sys


def render(template, platform, values):
    lines = []
    keep = None  # inside a block: whether its lines stay
    for number, line in enumerate(template.splitlines(keepends=True), 1):
        opening = re.fullmatch(r"<!-- only (\w+) -->\n?", line)
        if opening:
            if keep is not None:
                raise SystemExit(f"line {number}: a block opens inside another")
            keep = opening.group(1) == platform
            continue
        if line.rstrip("\n") == "<!-- end -->":
            if keep is None:
                raise SystemExit(f"line {number}: a block ends that never opened")
            keep = None
            continue
        if keep is not False:
            lines.append(line)
    if keep is not None:
        raise SystemExit("a block never ends")

    def value(match):
        if match.group(1) not in values:
            raise SystemExit(f"no value for @{match.group(1)}@")
        return values[match.group(1)]

    return re.sub(r"@(TOPTEN_[A-Z0-9_]+)@", value, "".join(lines))


def main():
    template_path, output_path, platform = sys.argv[1:4]
    values = dict(argument.split("=", 1) for argument in sys.argv[4:])
    text = render(open(template_path, encoding="utf-8").read(), platform, values)
    with open(output_path, "w", encoding="utf-8", newline="") as output:
        output.write(text)


if __name__ == "__main__":
    main()
