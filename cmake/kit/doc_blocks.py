"""The fenced blocks of the kit's documents, and the test that runs each.

Every block of every document a release ships is run (or, where this
machine cannot run it, compiled or checked) by one of the tests named in
CLAIMS; each of those tests takes its blocks through `claimed`, so the
blocks a test runs are exactly the ones it is listed for here, and
check-every-block-claimed.py fails on a block no test takes.

A block is found by its document, the level-2 section it stands in ("" for
the text before the first), and its language ("" for a plain block, shown
output).
"""
import os
import re
import shutil

FENCE = re.compile(r"^```([a-z]*)\n(.*?)^```\n", re.S | re.M)


def sections(text):
    """(heading, text) of each level-2 section, the text before the first
    under the heading ""."""
    parts = re.split(r"^## (.*)\n", text, flags=re.M)
    return [("", parts[0])] + list(zip(parts[1::2], parts[2::2]))


def section(text, heading):
    """The text of the level-2 section HEADING; SystemExit when it is not
    there exactly once."""
    found = [body for name, body in sections(text) if name == heading]
    if len(found) != 1:
        raise SystemExit(f"want one section \"{heading}\", found {len(found)}")
    return found[0]


def blocks(text):
    """(language, code, text before it since the previous block) in order."""
    found, start = [], 0
    for match in FENCE.finditer(text):
        found.append((match.group(1), match.group(2), text[start:match.start()]))
        start = match.end()
    return found


def every_block(text):
    """(heading, language, code) of each block of a document."""
    return [(heading, language, code)
            for heading, body in sections(text) for language, code, _ in blocks(body)]


def cmd_words(line):
    """A line of a ```bat block as words, its paths with / for this
    machine."""
    return [word.replace("\\", "/") for word in line.split()]


def carry_out_folder_step(line, top):
    """A `mkdir FOLDER` or `copy FILE TARGET` line of a ```bat block, carried
    out in TOP as cmd does it; False for any other line."""
    words = cmd_words(line)
    if words[:1] == ["mkdir"] and len(words) == 2:
        os.makedirs(os.path.join(top, words[1]))
    elif words[:1] == ["copy"] and len(words) == 3:
        shutil.copy(os.path.join(top, words[1]), os.path.join(top, words[2]))
    else:
        return False
    return True


# (platform, document, section, languages, test). The documents by their
# path in the release; a platform's documents are made from the templates
# (README-release.md and the others) for that platform.
CLAIMS = [
    # Windows: README.md
    ("windows", "README.md", "", ("sh",), "release_archive_readme_newcomer"),
    ("windows", "README.md", "Quick start: C and C++ with MinGW-w64", ("sh", "bat"),
     "release_archive_readme_newcomer"),
    ("windows", "README.md", "Quick start: C and C++ with Visual C++", ("bat",),
     "release_archive_readme_newcomer"),
    ("windows", "README.md", "Quick start: CMake", ("sh", "cmake"), "release_archive_cmake_package"),
    ("windows", "README.md", "Quick start: C#", ("bat",), "release_archive_readme_csharp"),
    ("windows", "README.md", "Quick start: Python", ("bat", "python"), "release_readme_python_sample"),
    ("windows", "README.md", "Quick start: Delphi", ("sh", "bat"), "release_archive_readme_delphi"),
    # Windows: REFERENCE.md
    ("windows", "REFERENCE.md", "Other ways to build", ("sh",), "release_archive_readme_newcomer"),
    ("windows", "REFERENCE.md", "Where things go", ("c",), "release_archive_readme_snippets"),
    ("windows", "REFERENCE.md", "Names in Shift-JIS, in a UTF-8 game", ("c",),
     "release_archive_readme_snippets"),
    ("windows", "REFERENCE.md", "The host library", ("c",), "release_archive_readme_snippets"),
    ("windows", "REFERENCE.md", "Other languages", ("csharp",), "release_archive_readme_snippets"),
    ("windows", "REFERENCE.md", "Other languages", ("python",), "release_readme_python_sample"),
    # Windows: PROTOCOL.md (its Visual Basic block has no compiler here: it
    # is checked against the header, declaration by declaration).
    ("windows", "PROTOCOL.md", "The protocol", ("",), "release_archive_readme_snippets"),
    ("windows", "PROTOCOL.md", "The protocol", ("c",), "release_archive_readme_snippets"),
    ("windows", "PROTOCOL.md", "Finding topten.exe without the library", ("c",),
     "release_archive_readme_snippets"),
    ("windows", "PROTOCOL.md", "Visual Basic .NET declarations", ("vbnet",),
     "host_declarations_match_the_header"),
    # Linux: README.md
    ("linux", "README.md", "", ("sh",), "linux_readme_quick_start"),
    ("linux", "README.md", "Quick start: C with pkg-config", ("sh", ""), "linux_readme_quick_start"),
    ("linux", "README.md", "Quick start: C with CMake", ("sh", "cmake"), "linux_readme_quick_start"),
    ("linux", "README.md", "Quick start: Python", ("sh", "python"),
     "linux_readme_python_quick_start"),
    ("linux", "README.md", "Quick start: C#", ("sh",), "linux_readme_csharp"),
    ("linux", "README.md", "Quick start: Free Pascal", ("sh",), "linux_readme_delphi"),
    # Linux: REFERENCE.md
    ("linux", "REFERENCE.md", "Where things go", ("c",), "linux_readme_quick_start"),
    ("linux", "REFERENCE.md", "Names in Shift-JIS, in a UTF-8 game", ("c",),
     "linux_readme_quick_start"),
    # Both: the packages' own READMEs.
    ("windows", "python/README.md", None, ("python",), "linux_readme_python_quick_start"),
    ("linux", "share/topten/python/README.md", None, ("python",), "linux_readme_python_quick_start"),
    ("windows", "Topten.nupkg:README.md", None, ("csharp",), "csharp_package"),
    ("linux", "Topten.nupkg:README.md", None, ("csharp",), "csharp_package"),
]


def claimed(test, platform, document, text):
    """The blocks TEST is listed for in DOCUMENT (its TEXT) of PLATFORM's
    release: (section, language, code, text before it) in order."""
    found = []
    for claim_platform, claim_document, heading, languages, claim_test in CLAIMS:
        if (claim_test, claim_platform, claim_document) != (test, platform, document):
            continue
        for name, body in sections(text):
            if heading is not None and name != heading:
                continue
            for language, code, before in blocks(body):
                if language in languages:
                    found.append((name, language, code, before))
    if not found:
        raise SystemExit(f"{document} ({platform}) has no block for {test}")
    return found
