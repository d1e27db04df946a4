"""A plain reference model of topten, written from README.md's rules.

It says, for one start of the program, which bytes the exchange file and the
rank file must hold afterwards, or that the run ends and touches no file. It
is meant to be read and trusted, not to be fast: every rule is one short step.
All texts are bytes (Shift-JIS, never decoded).
"""

PLACE_MARK = b"\x88\xca"  # the place suffix
SEPARATOR = b"\x81\x40"  # the ideographic space
WIDE_HYPHEN = b"\x81\x7c"  # the full-width hyphen a submitted "-" becomes
SLOTS = 10
NAME_MAX = 255
SCORE_MAX = 31
LINE_MAX = 255  # one written ranking line with its CR LF
INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1
PATH_MAX = 4096  # natively, with the NUL
TAIL_MAX = PATH_MAX + 63
KEYWORD = b"rankingentry"


def is_lead_byte(byte):
    """The first byte of a two-byte Shift-JIS character."""
    return 0x81 <= byte <= 0x9F or 0xE0 <= byte <= 0xFC


def fitting_prefix(text, limit):
    """The longest start of `text` within `limit` bytes that does not end in
    the middle of a two-byte character (a lead byte and the byte after it)."""
    kept = 0
    while kept < len(text):
        width = 2 if is_lead_byte(text[kept]) and kept + 1 < len(text) else 1
        if kept + width > limit:
            break
        kept += width
    return text[:kept]


def score_value(score_text):
    """Leading white space, an optional sign, decimal digits; 0 without
    digits; saturated to the int32 range."""
    i = 0
    while i < len(score_text) and score_text[i] in b" \t\n\v\f\r":
        i += 1
    sign = 1
    if i < len(score_text) and score_text[i] in b"+-":
        sign = -1 if score_text[i] == ord("-") else 1
        i += 1
    digits = b""
    while i < len(score_text) and score_text[i] in b"0123456789":
        digits += score_text[i : i + 1]
        i += 1
    value = sign * int(digits) if digits else 0
    return max(INT32_MIN, min(INT32_MAX, value))


def entry(name, score):
    """One slot, its fields kept within their limits."""
    return (fitting_prefix(name, NAME_MAX), fitting_prefix(score, SCORE_MAX))


def is_written_line(line, place):
    """A ranking line as the program writes it for `place`: label, mark,
    separator, then bytes holding a hyphen and no CR or LF."""
    head = str(place).encode() + PLACE_MARK + SEPARATOR
    rest = line[len(head) :]
    return line.startswith(head) and b"-" in rest and b"\r" not in rest and b"\n" not in rest


def is_finished_ranking(text):
    """The text starts with ranking lines 1 and 2 as written: it is the
    result of an earlier run, not a request."""
    lines = text.split(b"\r\n")
    return len(lines) >= 3 and is_written_line(lines[0], 1) and is_written_line(lines[1], 2)


def cut_header_line(text, start):
    """A header line from `start`: its bytes up to the first CR, which must be
    followed by LF. Returns (line, start of the next line) or None."""
    cr = text.find(b"\r", start)
    if cr < 0 or text[cr + 1 : cr + 2] != b"\n" or cr == start:
        return None
    return text[start:cr], cr + 2


def read_ranking_lines(text, cursor):
    """Up to ten (name, score) lines from `cursor`, stopping at the first line
    that cannot be read."""
    lines = []
    while len(lines) < SLOTS:
        separator = text.find(SEPARATOR, cursor)
        if separator < 0:
            break
        name_start = separator + len(SEPARATOR)
        cr = text.find(b"\r", name_start)
        hyphen = text.find(b"-", name_start)
        if cr < 0 or hyphen < 0 or hyphen > cr:
            break
        lines.append(entry(text[name_start:hyphen], text[hyphen + 1 : cr]))
        cursor = cr + 2  # the byte after the CR is not looked at
    return lines


def merge(text):
    """The place won and the ten slots, or None when the run must end."""
    text = text.split(b"\0", 1)[0]
    if is_finished_ranking(text):
        return None
    name_line = cut_header_line(text, 0)
    if name_line is None:
        return None
    name, next_start = name_line
    score_line = cut_header_line(text, next_start)
    if score_line is None:
        return None
    score, ranking_start = score_line
    # A hyphen in the submitted name is written as the full-width one, so the
    # line reads back with this name and score; the cut counts it.
    submission = entry(name.replace(b"-", WIDE_HYPHEN), score)
    lines = read_ranking_lines(text, ranking_start)

    value = score_value(submission[1])
    for i, line in enumerate(lines):
        if value > score_value(line[1]):
            table = lines[:i] + [submission] + lines[i:]
            return i + 1, table[:SLOTS]
    if len(lines) < SLOTS:
        return len(lines) + 1, lines + [submission]
    return 0, lines


def format_line(place, name, score):
    head = str(place).encode() + PLACE_MARK + SEPARATOR
    room = LINE_MAX - len(head) - len(b"-") - len(score) - len(b"\r\n")
    return head + fitting_prefix(name, room) + b"-" + score + b"\r\n"


def format_ranking(table):
    slots = table + [(b"", b"")] * (SLOTS - len(table))
    return b"".join(format_line(i + 1, name, score) for i, (name, score) in enumerate(slots))


def run_files(exchange_bytes):
    """(new exchange bytes, rank file bytes), or None when the run ends."""
    merged = merge(exchange_bytes)
    if merged is None:
        return None
    place, table = merged
    return format_ranking(table), str(place).encode()


def exchange_path(argv, keyword=KEYWORD):
    """The exchange path a native start with these arguments works on, or
    None when the start is refused. The arguments are joined by single
    spaces into the command-line tail."""
    tail = b" ".join(argv)
    if len(tail) > TAIL_MAX:
        return None
    tail = tail.lstrip(b" ")
    if not tail.startswith(keyword + b" "):
        return None
    path = tail[len(keyword) + 1 :]
    if not path or len(path + b".sys") + 1 > PATH_MAX:
        return None
    return path
