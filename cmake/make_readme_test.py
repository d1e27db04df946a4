#!/usr/bin/env python3
"""The document templates' platform blocks and values (make-readme.py)."""
import importlib
import os
import sys

import pytest

# The script's name holds a hyphen: imported by name from its folder.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
make_readme = importlib.import_module("make-readme")

TEMPLATE = ("# topten @TOPTEN_VERSION@\n"
            "<!-- only windows -->\nWin @TOPTEN_VERSION@\n<!-- end only -->\n"
            "both\n"
            "<!-- only linux -->\nLinux\n<!-- end only -->\n")


@pytest.mark.parametrize("platform, expected", [
    ("windows", "# topten 1.2\nWin 1.2\nboth\n"),
    ("linux", "# topten 1.2\nboth\nLinux\n"),
    ("macos", "# topten 1.2\nboth\n"),
])
def test_each_platform_keeps_its_own_blocks_and_the_shared_text(platform, expected):
    assert make_readme.render(TEMPLATE, {"TOPTEN_PLATFORM": platform,
                                         "TOPTEN_VERSION": "1.2"}) == expected


def test_a_template_without_blocks_needs_no_platform():
    assert make_readme.render("v@TOPTEN_VERSION@\n", {"TOPTEN_VERSION": "1"}) == "v1\n"


@pytest.mark.parametrize("template, values, complaint", [
    (TEMPLATE, {"TOPTEN_VERSION": "1"}, "no TOPTEN_PLATFORM"),
    ("<!-- only linux -->\nx\n", {"TOPTEN_PLATFORM": "linux"}, "has no <!-- end only -->"),
    ("x\n<!-- end only -->\n", {"TOPTEN_PLATFORM": "linux"}, "without a block to end"),
    ("<!-- only linux -->\n<!-- only windows -->\n<!-- end only -->\n",
     {"TOPTEN_PLATFORM": "linux"}, "inside one for linux"),
    ("text <!-- only linux -->\n", {"TOPTEN_PLATFORM": "linux"}, "stand alone on its line"),
    ("@TOPTEN_OTHER@\n", {"TOPTEN_PLATFORM": "linux"}, "no value for @TOPTEN_OTHER@"),
])
def test_a_faulty_template_is_refused(template, values, complaint):
    with pytest.raises(SystemExit, match=complaint):
        make_readme.render(template, values)
