#!/usr/bin/env python3
"""Tests make-readme.py: each platform's README keeps the shared text and its
own blocks and nothing of another platform's; a malformed template is
refused with no README written; and the real template makes both READMEs.

    make-readme-test.py MAKE_README TEMPLATE
"""
import os
import subprocess
import sys
import tempfile

TEMPLATE = """# topten @TOPTEN_VERSION@
<!-- only windows -->
Ship topten.exe.
<!-- end only -->
<!-- only linux -->
Ship topten.
<!-- end only -->
Shared text.
<!-- only linux windows -->
Both.
<!-- end only -->
"""

# platform argument (None: left out), README expected
RENDERED = [
    (None, "# topten 1.2.3\nShip topten.exe.\nShared text.\nBoth.\n"),
    ("windows", "# topten 1.2.3\nShip topten.exe.\nShared text.\nBoth.\n"),
    ("linux", "# topten 1.2.3\nShip topten.\nShared text.\nBoth.\n"),
]

# template, what the refusal names
REFUSED = [
    ("<!-- only linux -->\nopen\n", "never ends"),
    ("text\n<!-- end only -->\n", "without a block"),
    ("<!-- only linux -->\n<!-- only windows -->\n<!-- end only -->\n<!-- end only -->\n",
     "a block in the block of line 1"),
    ("<!-- only macos -->\nx\n<!-- end only -->\n", "unknown platform macos"),
    ("<!-- only Linux -->\nx\n<!-- end only -->\n", "not a block marker"),
    ("<!-- end -->\n", "not a block marker"),
    ("@TOPTEN_VERSION@ @TOPTEN_OTHER@\n", "no value for @TOPTEN_OTHER@"),
]


def make(script, template_text, platform, folder):
    template = os.path.join(folder, "template.md")
    output = os.path.join(folder, "README.md")
    with open(template, "w", encoding="utf-8") as out:
        out.write(template_text)
    if os.path.exists(output):
        os.remove(output)
    command = [sys.executable, script, template, output, "TOPTEN_VERSION=1.2.3"]
    if platform:
        command.append(f"--platform={platform}")
    done = subprocess.run(command, capture_output=True, text=True)
    made = open(output, encoding="utf-8").read() if os.path.exists(output) else None
    return done.returncode, done.stderr, made


def main():
    script, real_template = sys.argv[1:3]
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        for platform, expected in RENDERED:
            code, errors, made = make(script, TEMPLATE, platform, folder)
            if code != 0 or made != expected:
                problems.append(f"platform {platform}: status {code} {errors}\n{made!r}\n"
                                f"expected {expected!r}")
        code, errors, made = make(script, TEMPLATE, "macos", folder)
        if code == 0 or "unknown platform macos" not in errors or made is not None:
            problems.append(f"platform macos: status {code} {errors} {made!r}")
        for template, refusal in REFUSED:
            code, errors, made = make(script, template, "linux", folder)
            if code == 0 or refusal not in errors or made is not None:
                problems.append(f"{template!r}: status {code}, said {errors!r}, made {made!r}, "
                                f"expected a refusal naming {refusal!r}")

        # The real template: each README holds its own quick start only.
        text = open(real_template, encoding="utf-8").read()
        for platform, own, other in [("linux", "pkg-config --cflags --libs topten_host", None),
                                     ("windows", "topten.exe", "pkg-config")]:
            code, errors, made = make(script, text, platform, folder)
            if code != 0:
                problems.append(f"{real_template} for {platform}: {errors}")
                continue
            for wrong in [other, "<!-- only", "<!-- end only"]:
                if wrong and wrong in made:
                    problems.append(f"{real_template} for {platform} holds {wrong}")
            if own not in made:
                problems.append(f"{real_template} for {platform} lacks {own}")
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"{len(RENDERED) + len(REFUSED) + 3} templates made or refused as they should be")


if __name__ == "__main__":
    main()
