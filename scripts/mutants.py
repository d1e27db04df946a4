#!/usr/bin/python3
"""Single-point mutants of the program's sources, each built and tested in a
scratch copy of the tree; prints the survivors. Run through scripts/mutants.sh.

A mutant is one small change on one line: a comparison flipped, an integer
constant moved by one, && and || swapped, a statement dropped, or a call's
result ignored in a condition. A mutant that does not build is not counted.
The source tree itself is never changed: everything happens in the copy.
"""

import argparse
import filecmp
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ["app", "fileio", "ranking", "host"]

COMPARISONS = [
    (r"(?<![<>=!-])<(?![<=])", "<="),
    (r"(?<![<>])<=", "<"),
    (r"(?<![<>=-])>(?![>=])", ">="),
    (r"(?<![<>])>=", ">"),
    (r"==", "!="),
    (r"!=", "=="),
    (r"&&", "||"),
    (r"\|\|", "&&"),
]
NUMBER = re.compile(r"(?<![\w.'\\])\d+(?![\w.])")
# A line that is one whole statement, or a guard that leaves early.
STATEMENT = re.compile(r"^(?!\s*(return|case|default|else)\b)\s*[^{}#/]*;\s*$")
GUARD = re.compile(r"^\s*if \(.*\) (return|break|continue)\b.*;\s*$")
CALL_CONDITION = re.compile(r"\bif \((!?)(\w+\(.*\))\) ")


def code_part(line):
    """The line without a trailing // comment, and whether it is code at all."""
    stripped = line.strip()
    if not stripped or stripped.startswith(("//", "#", "*", "/*")) or "static_assert" in line:
        return None
    return line.split("//", 1)[0]


def line_mutants(line):
    """(description, new line) for every mutation of one source line."""
    code = code_part(line)
    if code is None:
        return []
    rest = line[len(code) :]
    found = []
    for pattern, replacement in COMPARISONS:
        for m in re.finditer(pattern, code):
            if '"' in code[: m.start()] and code[: m.start()].count('"') % 2:
                continue  # inside a string
            new = code[: m.start()] + replacement + code[m.end() :]
            found.append(("col %d: %s -> %s" % (m.start() + 1, m.group(0), replacement), new + rest))
    for m in NUMBER.finditer(code):
        if code[: m.start()].count('"') % 2 or code[: m.start()].count("'") % 2:
            continue
        value = int(m.group(0))
        for moved in (value - 1, value + 1):
            if moved >= 0:
                new = code[: m.start()] + str(moved) + code[m.end() :]
                found.append(("col %d: %d -> %d" % (m.start() + 1, value, moved), new + rest))
    if GUARD.match(code):
        found.append(("guard dropped", "\n"))
    elif STATEMENT.match(code) and not re.search(r"^\s*(const|constexpr|char|int|size_t|bool|static)\b", code):
        found.append(("statement dropped", "\n"))
    m = CALL_CONDITION.search(code)
    if m:
        kept = "false" if m.group(1) else "true"
        new = code[: m.start()] + "if (((void)%s, %s)) " % (m.group(2), kept) + code[m.end() :]
        found.append(("result of %s ignored" % m.group(2).split("(")[0], new + rest))
    return found


def sources(only):
    chosen = []
    for folder in FOLDERS:
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            path = os.path.join(folder, name)
            if not name.endswith((".cpp", ".c")) or "_test" in name:
                continue
            if only and not any(pattern in path for pattern in only):
                continue
            chosen.append(path)
    return chosen


def all_mutants(files):
    """(path, line number, description, changed line, name of the line): a
    line whose text appears more than once in its file is named with its
    place among them, "(2 of 3)", so that each copy has its own verdict."""
    mutants = []
    for path in files:
        with open(os.path.join(ROOT, path)) as f:
            lines = f.readlines()
        copies = {}
        for line in lines:
            copies[line.strip()] = copies.get(line.strip(), 0) + 1
        seen = {}
        for number, line in enumerate(lines, 1):
            text = line.strip()
            seen[text] = seen.get(text, 0) + 1
            name = text if copies[text] == 1 else "%s (%d of %d)" % (text, seen[text], copies[text])
            for description, new in line_mutants(line):
                mutants.append((path, number, description, new, name))
    return mutants


def run(command, cwd, limit, env=None):
    """Whether `command` succeeded within `limit` seconds. One still running
    then is ended with everything it started: a test that a mutant made
    spin (a test's own TIMEOUT can outlast ctest's --timeout) must not go on
    eating the machine after its verdict."""
    process = subprocess.Popen(
        command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, start_new_session=True
    )
    try:
        return process.wait(timeout=limit) == 0
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        return False


def key_of(path, description, old):
    """Names a mutant by its file, its change and the line it changes, so that
    the name survives edits elsewhere in the file."""
    return "%s | %s | %s" % (path, description, old.strip())


def read_ledger(path):
    """Mutants judged equivalent: 'file | description | changed line' lines,
    each followed by indented lines that give the reason."""
    ledger, current = {}, None
    if not os.path.exists(path):
        return ledger
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            if line[0].isspace() and current:
                ledger[current] = (ledger[current] + " " + line.strip()).strip()
            else:
                current = line.strip()
                ledger[current] = ""
    return ledger


def read_results(path):
    results = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                entry = json.loads(line)
                results[entry["key"]] = entry["verdict"]
    return results


def slow_tests(copy, preset, threshold):
    """Names of the tests whose last run took longer than threshold seconds."""
    costs = os.path.join(copy, "build", preset, "Testing", "Temporary", "CTestCostData.txt")
    slow = []
    with open(costs) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 3 and float(fields[2]) > threshold:
                slow.append(fields[0])
    return slow


def test_stages(copy, preset, options):
    """ctest commands for one preset: the quick tests first, with a short time
    limit, so that most mutants are caught in seconds; then the slow ones, where
    a failing test runs a second time before it counts, so that a test that
    measures time cannot pass off a flake under load as a catch."""
    base = ["ctest", "--preset", preset, "--stop-on-failure"]
    if preset in options.windows_presets.split(","):
        # Tests that run no program (headers, imports, archives) cannot tell a
        # mutant from the original, and under Wine they are the slow ones.
        base += ["-LE", "no-emulator"]
    slow = slow_tests(copy, preset, options.slow)
    if options.tests:
        # The quick tests among those chosen still come first, with the short
        # limit: a mutant that makes one of them hang costs a minute, not two
        # of the slow stage's limits.
        base += ["-R", options.tests]
        slow = [name for name in slow if re.search(options.tests, name)]
    pattern = "^(%s)$" % "|".join(re.escape(name) for name in slow)
    quick = base + ["--timeout", "60"] + (["-E", pattern] if slow else [])
    return [quick] + ([base + ["--timeout", "300", "--repeat", "until-pass:2", "-R", pattern]] if slow else [])


def test_environment(preset, options):
    """The sanitizer build runs the generated-input tests with fewer examples:
    the native run already gives each mutant all of them, and the sanitized
    program is many times slower to start."""
    if "sanitize" not in preset or not options.sanitizer_examples:
        return None
    return dict(os.environ, TOPTEN_HYPOTHESIS_EXAMPLES=str(options.sanitizer_examples))


def presets_for(path, options):
    """Every build that compiles the file, in order: a mutant of shared code
    that the native and sanitizer tests miss still meets the Windows tests."""
    native = [p for p in options.presets.split(",") if p]
    windows = [p for p in options.windows_presets.split(",") if p]
    if path.endswith("-win32.cpp"):
        return windows
    if path.endswith("-posix.cpp"):
        return native
    return native + windows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--files", nargs="*", default=[], help="only sources whose path contains one of these")
    parser.add_argument("--sample", type=int, default=0, help="test N mutants chosen at random (seeded)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument(
        "--shard", default="", help="K/N: only every Nth mutant, from the Kth (0-based), to share a run among copies"
    )
    parser.add_argument("--tests", default="", help="ctest -R regular expression (default: every test)")
    parser.add_argument("--presets", default="native,sanitize", help="build folders to test in, in order")
    parser.add_argument(
        "--windows-presets", default="windows-x64", help="Windows build folders, tested under Wine ('' for none)"
    )
    parser.add_argument("--timeout", type=int, default=900, help="seconds per mutant and preset")
    parser.add_argument("--quick-timeout", type=int, default=300, help="seconds for the quick tests of a mutant")
    parser.add_argument("--slow", type=float, default=3.0, help="tests slower than this many seconds run last")
    parser.add_argument("--results", default=os.path.join(ROOT, "build", "mutants-results.jsonl"))
    parser.add_argument("--fresh", action="store_true", help="test again what earlier runs caught")
    parser.add_argument(
        "--sanitizer-examples", type=int, default=300, help="generated examples per property in the sanitizer run (0: all)"
    )
    parser.add_argument("--scratch", default="", help="keep the scratch copy in this folder, and reuse it")
    parser.add_argument("--survivors", action="store_true", help="only the mutants that survived the last run")
    parser.add_argument(
        "--keep-verdicts",
        action="store_true",
        help="take every earlier verdict as it is, survivors included (a run resumed with the same tests)",
    )
    parser.add_argument("--list", action="store_true", help="only list the mutants")
    options = parser.parse_args()

    mutants = all_mutants(sources(options.files))
    if options.sample and options.sample < len(mutants):
        mutants = sorted(random.Random(options.seed).sample(mutants, options.sample), key=lambda m: m[:2])
    if options.shard:
        first, count = (int(part) for part in options.shard.split("/"))
        mutants = mutants[first::count]
    ledger = read_ledger(os.path.join(ROOT, "scripts", "mutants-equivalent.txt"))
    if not options.files and not options.sample and not options.shard:
        # An entry whose line has changed no longer judges anything.
        named = {key_of(m[0], m[2], m[4]) for m in mutants}
        for entry in ledger:
            if entry not in named:
                print("ledger entry that names no mutant: %s" % entry)
    if options.list:
        for path, number, description, _, old in mutants:
            judged = " (equivalent)" if key_of(path, description, old) in ledger else ""
            print("%s:%d: %s%s" % (path, number, description, judged))
        print("%d mutants" % len(mutants))
        return 0

    earlier = {} if options.fresh else read_results(options.results)
    if options.survivors:
        mutants = [m for m in mutants if earlier.get(key_of(m[0], m[2], m[4])) == "survived"]
    os.makedirs(os.path.dirname(options.results), exist_ok=True)
    work = options.scratch or tempfile.mkdtemp(prefix="topten-mutants-")
    os.makedirs(work, exist_ok=True)
    # Some tests run topten as an unprivileged user, who must reach the copy.
    os.chmod(work, 0o755)
    copy = os.path.join(work, "src")
    reused = os.path.isdir(copy)
    files = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, capture_output=True, check=True).stdout
    for name in files.decode().split("\0"):
        source, target = os.path.join(ROOT, name), os.path.join(copy, name)
        # Unchanged files keep their times, so a kept copy only rebuilds what
        # changed. A changed one gets the time of the copy: the source's own
        # can be older than an object built from a mutant that a stopped run
        # left in the copy, which would then pass for up to date.
        if name and os.path.isfile(source) and not (os.path.isfile(target) and filecmp.cmp(source, target, False)):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(source, target)
    print("scratch copy: %s" % copy, flush=True)
    needed = []
    for path, _, _, _, _ in mutants:
        needed += [preset for preset in presets_for(path, options) if preset not in needed]
    stages = {}
    for preset in needed:
        if not run(["cmake", "--preset", preset], copy, 600) or not run(
            ["cmake", "--build", "--preset", preset, "-j2"], copy, 3600
        ):
            print("the unchanged copy does not build with preset %s" % preset)
            return 2
        # The first run also records each test's time, which orders the stages.
        # A kept copy that has those times was tested unchanged before.
        costs = os.path.join(copy, "build", preset, "Testing", "Temporary", "CTestCostData.txt")
        test = ["ctest", "--preset", preset, "--timeout", "300"] + (["-R", options.tests] if options.tests else [])
        tested_before = reused and os.path.exists(costs)
        if not tested_before and not run(test, copy, options.timeout, test_environment(preset, options)):
            print("the unchanged copy fails its tests with preset %s" % preset)
            return 2
        stages[preset] = test_stages(copy, preset, options)

    counts = {"caught": 0, "does not build": 0, "equivalent": 0}
    survivors = []
    with open(options.results, "a") as log:
        for index, (path, number, description, new, old) in enumerate(mutants, 1):
            key = key_of(path, description, old)
            started = time.time()
            if key in ledger:
                verdict = "equivalent"
            elif earlier.get(key) in ("caught", "does not build") or (options.keep_verdicts and key in earlier):
                verdict = earlier[key]
            else:
                verdict = try_mutant(copy, path, number, new, presets_for(path, options), stages, options)
                log.write(json.dumps({"key": key, "verdict": verdict}) + "\n")
                log.flush()
            if verdict == "survived":
                survivors.append((path, number, description, old.strip()))
            else:
                counts[verdict] += 1
            print(
                "[%d/%d] %s:%d: %s: %s (%.0f s)"
                % (index, len(mutants), path, number, description, verdict, time.time() - started),
                flush=True,
            )
    # Leave the copy's builds matching its unchanged sources.
    for preset in needed:
        run(["cmake", "--build", "--preset", preset, "-j2"], copy, 900)

    print(
        "\n%d mutants: %d caught, %d judged equivalent, %d survived, %d did not build"
        % (len(mutants), counts["caught"], counts["equivalent"], len(survivors), counts["does not build"])
    )
    for path, number, description, old in survivors:
        print("SURVIVOR %s | %s | %s   (line %d)" % (path, description, old, number))
    if not options.scratch:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if survivors else 0


def try_mutant(copy, path, number, new, presets, stages, options):
    """'caught', 'survived' or 'does not build' for one mutant, tested in copy."""
    target = os.path.join(copy, path)
    with open(target) as f:
        original = f.readlines()
    mutated = list(original)
    mutated[number - 1] = new
    with open(target, "w") as f:
        f.writelines(mutated)
    try:
        for preset in presets:
            if not run(["cmake", "--build", "--preset", preset, "-j2"], copy, 900):
                # Built and passed in an earlier build: its tests missed it.
                return "does not build" if preset == presets[0] else "survived"
            built = programs(copy, preset)
            try:
                for number, stage in enumerate(stages[preset]):
                    # The quick stage takes seconds; past its own limit a
                    # test has hung.
                    limit = options.quick_timeout if number == 0 else options.timeout
                    if not run(stage, copy, limit, test_environment(preset, options)):
                        return "caught"
            finally:
                end_stray_programs(copy)
                discard_changed_programs(copy, preset, built)
        return "survived"
    finally:
        with open(target, "w") as f:
            f.writelines(original)


def programs(copy, preset):
    """The built programs of a preset, each with its modification time."""
    folder = os.path.join(copy, "build", preset)
    found = {}
    for entry in os.scandir(folder):
        if entry.is_file(follow_symlinks=False) and os.access(entry.path, os.X_OK):
            found[entry.path] = entry.stat().st_mtime_ns
    return found


def end_stray_programs(copy):
    """A mutant can make a program spin forever. ctest gives up on its test
    at the time limit, but a program that Wine runs outlives it, and would
    slow every later mutant's tests (and anything else on the machine)
    until their time limits fail them. Every process still running a
    program built in the copy is ended."""
    builds = os.path.join(copy, "build")
    marks = [(builds + "/").encode(), ("Z:" + builds.replace("/", "\\") + "\\").encode()]
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read()
            if any(command.startswith(mark) or b"\0" + mark in command for mark in marks):
                os.kill(int(entry), 9)
        except (OSError, ValueError):
            pass


def discard_changed_programs(copy, preset, built):
    """A mutant can make a test write into a built program (a path argument
    taken from the wrong place, say). Such a program would stay broken for
    every later mutant, as the build sees it as newer than its sources and
    keeps it, and each of them would then count as caught; it is removed
    instead, so the next build makes it again."""
    now = programs(copy, preset)
    for path, mtime in built.items():
        if now.get(path) != mtime:
            print("  a test changed %s: removed, to be built again" % path, flush=True)
            if os.path.exists(path):
                os.remove(path)


if __name__ == "__main__":
    sys.exit(main())
