#!/usr/bin/env python3
"""Makes the archive's README from the template README-release.md: each
@TOPTEN_NAME@ becomes its value, and a name without one is an error.

    make-readme.py TEMPLATE OUTPUT NAME=VALUE...
"""
import re
import sys


def render(template, values):
    def value(match):
        if match.group(1) not in values:
            raise SystemExit(f"no value for @{match.group(1)}@")
        return values[match.group(1)]

    return re.sub(r"@(TOPTEN_[A-Z0-9_]+)@", value, template)


def main():
    template_path, output_path = sys.argv[1:3]
    values = dict(argument.split("=", 1) for argument in sys.argv[3:])
    text = render(open(template_path, encoding="utf-8").read(), values)
    with open(output_path, "w", encoding="utf-8", newline="") as output:
        output.write(text)


if __name__ == "__main__":
    main()
