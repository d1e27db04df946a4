"""host/name_tables.h holds what Python's unicodedata says: it is the file
scripts/make-name-tables.py writes now, and its entries agree with the
decomposition data and categories read here directly."""
import pathlib
import re
import subprocess
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLES = ROOT / "host" / "name_tables.h"
LATIN_BLOCKS = [(0x00C0, 0x00FF), (0x0100, 0x017F), (0x0180, 0x024F), (0x1E00, 0x1EFF)]


def table_text():
    return TABLES.read_text(encoding="utf-8")


def folds():
    body = table_text().split("kLatinFolds[]")[1].split("};")[0]
    return {int(code, 16): base for code, base in re.findall(r'\{0x([0-9A-F]+), "([A-Za-z]+)"\}', body)}


def ranges(name):
    body = table_text().split(name + "[]")[1].split("};")[0]
    return [(int(a, 16), int(b, 16)) for a, b in re.findall(r"\{0x([0-9A-F]+), 0x([0-9A-F]+)\}", body)]


def inside(found, code_point):
    return any(first <= code_point <= last for first, last in found)


def test_the_table_is_what_the_script_makes_of_this_unicodedata():
    made = subprocess.run([sys.executable, str(ROOT / "scripts" / "make-name-tables.py")],
                          check=True, capture_output=True, text=True, encoding="utf-8").stdout
    assert made == table_text()


def test_every_letter_a_base_letter_and_marks_make_folds_to_that_letter():
    table = folds()
    for first, last in LATIN_BLOCKS:
        for code_point in range(first, last + 1):
            decomposed = unicodedata.normalize("NFD", chr(code_point))
            base, marks = decomposed[0], decomposed[1:]
            if len(decomposed) > 1 and base.isascii() and base.isalpha() and all(
                    unicodedata.category(m) == "Mn" for m in marks):
                assert table.get(code_point) == base, f"U+{code_point:04X}"
    # Vietnamese, as README shows it.
    assert "".join(table.get(ord(c), c) for c in "Nguyễn") == "Nguyen"


def test_every_entry_is_plain_letters_for_a_latin_letter():
    for code_point, base in folds().items():
        assert unicodedata.category(chr(code_point)).startswith("L")
        assert "LATIN" in unicodedata.name(chr(code_point))
        assert inside(LATIN_BLOCKS, code_point)
        assert base.isascii() and base.isalpha() and 1 <= len(base) <= 2


def test_what_no_table_shows_is_dropped_and_other_white_space_is_a_space():
    invisible = ranges("kInvisibleRanges")
    white = ranges("kOtherWhiteSpaceRanges")
    for code_point in range(0x110000):
        category = unicodedata.category(chr(code_point))
        if category in ("Cf", "Zl", "Zp"):
            assert inside(invisible, code_point), f"U+{code_point:04X}"
        if category == "Zs" and code_point not in (0x20, 0x3000):
            assert inside(white, code_point), f"U+{code_point:04X}"
        if category == "Cc":
            assert inside(invisible, code_point) != inside(white, code_point), f"U+{code_point:04X}"
        if category.startswith(("L", "N", "P", "S")):
            assert not inside(invisible, code_point) and not inside(white, code_point)
    for code_point in (0x09, 0x0A, 0x0D, 0x85, 0xA0, 0x2003):
        assert inside(white, code_point)
    for code_point in (0x1B, 0x7F, 0x9B, 0xAD, 0x200B, 0x200D, 0x2060, 0xFE0F, 0xFEFF, 0x2028,
                       0xE0100):
        assert inside(invisible, code_point)
