#!/usr/bin/env python3
"""The Python binding as an unpacked or installed kit holds it: imported from
KIT/share/topten/python with no library named, it loads the kit's own
library and enters a result with the kit's topten.

    check-python-binding.py KIT
"""
import os
import sys
import tempfile

kit = os.path.abspath(sys.argv[1])
os.environ.pop("TOPTEN_HOST_LIBRARY", None)
sys.path.insert(0, os.path.join(kit, "share", "topten", "python"))
import topten_host  # noqa: E402

library = topten_host.Library()
problems = []
if os.path.dirname(os.path.abspath(topten_host.__file__)) != sys.path[0]:
    problems.append(f"imported another binding: {topten_host.__file__}")
# By its SONAME, the file README says to ship.
if library.path != os.path.join(kit, "lib", "libtopten_host.so.1"):
    problems.append(f"loaded {library.path}, not the kit's library")
with tempfile.TemporaryDirectory() as scratch:
    ranking = os.path.join(scratch, "ranking.txt")
    place = library.enter(os.path.join(kit, "bin", "topten"), ranking, library.name_from_str("Zoë"),
                          78400, 60000)
    entries = library.read(ranking)
    if place != 1 or (entries[0].name, entries[0].score) != (b"Zoe", 78400):
        problems.append(f"entered at place {place}, first line {entries[0]}")
for problem in problems:
    print(problem)
if problems:
    sys.exit(1)
print(f"the binding in {kit} entered a result at place 1 through {library.path}")
