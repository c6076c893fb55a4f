"""Imports of files with more lines than a table takes, and of files
larger than the first piece the reader takes: past the lines that a table
takes, the rest of the file is cut into lines as it comes, in pieces. What
the import prints, its exit code and what it writes are the same as for a
file read whole: which failure wins, the warnings and their line numbers,
the checks that look at the whole file (a CR anywhere, UTF-8 after the
byte-order mark, code 10 through a code page), and the count of lines the
code-9 message gives. Each case is read from a file, and some from a pipe
too, whose size is what it gave.

Usage: long_import_test.py EXE [--wine WINE_RUN]
"""

import collections
import hashlib
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import BANNER, TreeCase, imported, lines, parse_args, saved  # noqa: E402

TOOL = None

# The most lines a table takes, and the first piece the reader takes.
N = 32766
M = 1 << 20


def rows(line, n, end=b"\r\n"):
    return (line + end) * n


def u16(s):
    return s.encode("utf-16-le")


def spot_at(text, at, line=b"ab"):
    """The lines of `line` up to a filler line whose end is byte `at`, then
    `text`: whatever of it follows stands at `at`, across the reader's
    pieces as it lies there."""
    lead = rows(line, 40000)
    lead = lead[:lead.rfind(b"\r\n", 0, at) + 2]
    return lead + b"z" * (at - len(lead)) + text


def at_boundary():
    """N lines whose last CR is the last byte of the first piece."""
    tail = rows(b"ab", N - 1)
    text = b"y" * (M - len(tail) - 1) + b"\r\n" + tail
    text = text[:-2] + b"\r"
    assert len(text) == M and text.count(b"\r") == N
    return text


# The exit code; whether the import line is printed; the SHA-256 of the
# .tbl written, or None; the lines of standard error that begin with
# "strforge: ".
Outcome = collections.namedtuple("Outcome", "code imported tbl said")
# The outcome through a pipe is that through a file.
SAME = "same"

# (name, the file's bytes, options, outcome from a file[, from a pipe])
CASES = [
    ("small", lambda: b"a\r\nb\r\n", [],
     Outcome(0, True, '62884a44a1be815b3c80afc76a66e1b20addb047bc6d840a0d0e6a476c094707', []),
     SAME),
    ("cap_exact_short", lambda: rows(b"ab", N), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 1 (line 2) of 32,766 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)'])),
    ("cap_plus_one_short", lambda: rows(b"ab", N + 1), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 32,767 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)'])),
    ("cap_minus_one_short", lambda: rows(b"ab", N - 1)[:-2], [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 2 (line 3) of 32,765 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)'])),
    ("big_short", lambda: rows(b"ab", 400000), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("big_empty", lambda: rows(b"", 600000), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) is empty: offsets 0 and 1 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 1 (line 2) is empty: offsets 1 and 2 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 2 (line 3) is empty: offsets 2 and 3 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: 599,996 more entries like these, up to entry '
            '599,998 (line 599,999)',
            'strforge: {txt}: warning: entry 599,999 (line 600,000), the last, is empty: '
            'offset 599,999 of the .tbl comes out equal to its size, which the tool '
            'refuses to read back (code 3)',
            'strforge: {tbl}: entry 0 (line 1) of 600,000 would begin at byte 1,200,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("big_short_no_last_break", lambda: rows(b"ab", 400000)[:-2], [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("cap_then_long_line", lambda: rows(b"ab", N) + b"x" * 1500000 + b"<<60>65>", [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 32,767 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)'])),
    ("cap_then_long_line_crlf", lambda: rows(b"ab", N) + b"x" * 1500000 + b"\r\n", [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 32,767 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)'])),
    ("cap_minus_one_then_long", lambda: rows(b"ab", N - 1) + b"x" * 1500000, [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 1 (line 2) of 32,766 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)'])),
    ("boundary_then_nul", lambda: at_boundary() + b"\n\0" + b"z\r\n" * 400000, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 32,767 begins with a NUL byte, which ends the '
            'text: the table gets 32,766 entries, and the 1,200,000 bytes after the NUL '
            'are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 1 (line 2) of 32,766 would begin at byte 983,049, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 32,767 begins with a NUL byte, which ends the '
            'text: the table gets 32,766 entries, and the 983,038 bytes after the NUL are '
            'not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 1 (line 2) of 32,766 would begin at byte 983,049, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("boundary_then_lines", lambda: at_boundary() + b"\nab\r\n" * 300000 + b"\r\r\n\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 32,767 (line 32,768) holds a line feed (LF) '
            'that does not follow a CR: the entry keeps the LF and the text after it, up '
            'to the next CR; lines end with CR LF, and an LF that belongs in an entry is '
            'written <10>',
            'strforge: {txt}: warning: entry 32,768 (line 32,769) holds a line feed (LF) '
            'that does not follow a CR: the entry keeps the LF and the text after it, up '
            'to the next CR; lines end with CR LF, and an LF that belongs in an entry is '
            'written <10>',
            'strforge: {txt}: warning: entry 32,769 (line 32,770) holds a line feed (LF) '
            'that does not follow a CR: the entry keeps the LF and the text after it, up '
            'to the next CR; lines end with CR LF, and an LF that belongs in an entry is '
            'written <10>',
            'strforge: {txt}: warning: 299,997 more entries like these, up to entry '
            '332,768 (line 332,769)',
            'strforge: {txt}: warning: entry 332,766 (line 332,767) is empty: offsets '
            '332,766 and 332,767 of the .tbl come out equal, which the tool refuses to '
            'read back (code 2)',
            'strforge: {txt}: warning: entry 332,767 (line 332,768) is empty: offsets '
            '332,767 and 332,768 of the .tbl come out equal, which the tool refuses to '
            'read back (code 2)',
            'strforge: {tbl}: entry 0 (line 1) of 332,769 would begin at byte 665,540, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("boundary_then_cr", lambda: at_boundary() + b"\r\r" + b"ab\r\n" * 300000, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 32,766 (line 32,767) is empty: offsets '
            '32,766 and 32,767 of the .tbl come out equal, which the tool refuses to read '
            'back (code 2)',
            'strforge: {txt}: warning: entry 32,767 (line 32,768) is empty: offsets '
            '32,767 and 32,768 of the .tbl come out equal, which the tool refuses to read '
            'back (code 2)',
            'strforge: {tbl}: entry 0 (line 1) of 332,768 would begin at byte 665,538, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("nul_end_past", lambda: rows(b"ab", 400000) + b"\0" + rows(b"junk", 500000), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends '
            'the text: the table gets 400,000 entries, and the 3,000,000 bytes after the '
            'NUL are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends '
            'the text: the table gets 400,000 entries, and the 431,615 bytes after the '
            'NUL are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("nul_end_after_cr_past", lambda: rows(b"ab", 400000) + b"c\r\0" + rows(b"junk", 100), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 400,002 begins with a NUL byte, which ends '
            'the text: the table gets 400,001 entries, and the 600 bytes after the NUL '
            'are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,001 would begin at byte 800,004, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("nul_end_at_eof_past", lambda: rows(b"ab", 400000) + b"\0", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends '
            'the text: the table gets 400,000 entries, and nothing follows the NUL; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("nul_mid_past", lambda: rows(b"ab\0cd", 400000), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the '
            'entry: the last 3 bytes of its line, from the NUL on, are dropped; remove '
            'the NUL, or write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the '
            'entry: the last 3 bytes of its line, from the NUL on, are dropped; remove '
            'the NUL, or write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 2 (line 3) holds a NUL byte, which ends the '
            'entry: the last 3 bytes of its line, from the NUL on, are dropped; remove '
            'the NUL, or write <0> where the entry needs that byte',
            'strforge: {txt}: warning: 399,997 more entries like these, up to entry '
            '399,999 (line 400,000)',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("nul_mid_long_past", lambda: rows(b"ab", N) + b"c\0" + b"d" * 1000000 + b"\r\nef", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 32,766 (line 32,767) holds a NUL byte, which '
            'ends the entry: the last 1,000,001 bytes of its line, from the NUL on, are '
            'dropped; remove the NUL, or write <0> where the entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 32,768 would begin at byte 65,538, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)'])),
    ("escapes_past", lambda: rows(b"ab", N) + rows(b"<<60>65>x", 5) + rows(b"<65>", 300000), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 332,771 would begin at byte 665,544, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("escapes_both_sides", lambda: rows(b"<<60>66>", 2) + rows(b"ab", N) + rows(b"q<<60>67>", 2)
        + rows(b"ab", 300000), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 332,770 would begin at byte 665,542, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("lone_lf_past", lambda: rows(b"ab", 400000) + rows(b"a\nb", 3) + rows(b"ab", 1000)
        + b"\n\r\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 400,000 (line 400,001) holds a line feed '
            '(LF) that does not follow a CR: the entry keeps the LF and the text after '
            'it, up to the next CR; lines end with CR LF, and an LF that belongs in an '
            'entry is written <10>',
            'strforge: {txt}: warning: entry 400,001 (line 400,002) holds a line feed '
            '(LF) that does not follow a CR: the entry keeps the LF and the text after '
            'it, up to the next CR; lines end with CR LF, and an LF that belongs in an '
            'entry is written <10>',
            'strforge: {txt}: warning: entry 400,002 (line 400,003) holds a line feed '
            '(LF) that does not follow a CR: the entry keeps the LF and the text after '
            'it, up to the next CR; lines end with CR LF, and an LF that belongs in an '
            'entry is written <10>',
            'strforge: {txt}: warning: 1 more entry like these, up to entry 401,003 (line '
            '401,004)',
            'strforge: {tbl}: entry 0 (line 1) of 401,004 would begin at byte 802,010, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("replacement_past", lambda: rows(b"ab", 400000) + rows(b"a\xef\xbf\xbdb", 4)
        + rows(b"ab", 10), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 400,000 (line 400,001) holds EF BF BD, the '
            'UTF-8 form of U+FFFD, the replacement character: an editor writes it for '
            'bytes it could not read, and the .tbl gets these 3 bytes instead of what '
            "stood there; harmless if the game's own text holds them, otherwise make the "
            "edit again on a fresh export, in an editor set to the game's 8-bit code page",
            'strforge: {txt}: warning: entry 400,001 (line 400,002) holds EF BF BD, the '
            'UTF-8 form of U+FFFD, the replacement character: an editor writes it for '
            'bytes it could not read, and the .tbl gets these 3 bytes instead of what '
            "stood there; harmless if the game's own text holds them, otherwise make the "
            "edit again on a fresh export, in an editor set to the game's 8-bit code page",
            'strforge: {txt}: warning: entry 400,002 (line 400,003) holds EF BF BD, the '
            'UTF-8 form of U+FFFD, the replacement character: an editor writes it for '
            'bytes it could not read, and the .tbl gets these 3 bytes instead of what '
            "stood there; harmless if the game's own text holds them, otherwise make the "
            "edit again on a fresh export, in an editor set to the game's 8-bit code page",
            'strforge: {txt}: warning: 1 more entry like these, up to entry 400,003 (line '
            '400,004)',
            'strforge: {tbl}: entry 0 (line 1) of 400,014 would begin at byte 800,030, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("empty_last_past", lambda: rows(b"ab", 400000) + b"\r\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 400,000 (line 400,001), the last, is empty: '
            'offset 400,000 of the .tbl comes out equal to its size, which the tool '
            'refuses to read back (code 3)',
            'strforge: {tbl}: entry 0 (line 1) of 400,001 would begin at byte 800,004, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("empty_mid_past", lambda: rows(b"ab", 400000) + b"\r\n\r\n" + rows(b"ab", 5) + b"\r\nx", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 400,000 (line 400,001) is empty: offsets '
            '400,000 and 400,001 of the .tbl come out equal, which the tool refuses to '
            'read back (code 2)',
            'strforge: {txt}: warning: entry 400,001 (line 400,002) is empty: offsets '
            '400,001 and 400,002 of the .tbl come out equal, which the tool refuses to '
            'read back (code 2)',
            'strforge: {txt}: warning: entry 400,007 (line 400,008) is empty: offsets '
            '400,007 and 400,008 of the .tbl come out equal, which the tool refuses to '
            'read back (code 2)',
            'strforge: {tbl}: entry 0 (line 1) of 400,009 would begin at byte 800,020, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("cr_alone_past", lambda: rows(b"ab", 400000, b"\r") + b"\n\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 400,000 (line 400,001) holds a line feed '
            '(LF) that does not follow a CR: the entry keeps the LF and the text after '
            'it, up to the next CR; lines end with CR LF, and an LF that belongs in an '
            'entry is written <10>',
            'strforge: {tbl}: entry 0 (line 1) of 400,001 would begin at byte 800,004, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("cr_only_past", lambda: rows(b"ab", 400000, b"\n") + b"\r\n" + rows(b"ab", 10, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the '
            'next CR; lines end with CR LF, and an LF that belongs in an entry is written '
            '<10>',
            'strforge: {txt}: warning: entry 1 (line 2) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the '
            'next CR; lines end with CR LF, and an LF that belongs in an entry is written '
            '<10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 1,200,006, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)']),
     SAME),
    ("lf_only_big", lambda: rows(b"ab", 400000, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 400,000 entries, one a line; give it back CR LF line ends, '
            'which an export writes between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("lf_only_cap_plus_one", lambda: rows(b"ab", N + 1, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 32,767 entries, one a line; give it back CR LF line ends, '
            'which an export writes between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1) of 32,767 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)']),
     SAME),
    ("lf_nul_end_past", lambda: rows(b"ab", 400000, b"\n") + b"\0" + rows(b"junk", 300000, b"\n"),
        [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 400,000 entries, one a line; give it back CR LF line ends, '
            'which an export writes between entries and other tools keep',
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends '
            'the text: the table gets 400,000 entries, and the 1,500,000 bytes after the '
            'NUL are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("lf_nul_end_then_cr",
     lambda: rows(b"ab", 400000, b"\n") + b"\0" + rows(b"junk", 300000, b"\n") + b"\r", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the '
            'next CR; lines end with CR LF, and an LF that belongs in an entry is written '
            '<10>',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the '
            'entry: the last 1,500,001 bytes of its line, from the NUL on, are dropped; '
            'remove the NUL, or write <0> where the entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,200,000 bytes long, more '
            'than the 65,535 that the format holds in its last entry; nothing was written '
            '(code 9)']),
     SAME),
    ("lf_nul_before_cap_big", lambda: rows(b"ab", 100, b"\n") + b"\0" + rows(b"ab", 400000, b"\n"),
        [],
     Outcome(0, True, '41df6b43b49e1953e34f3963fcba7c7a388c1050d9a9643e2fd31d2bae884169', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 100 entries, one a line; give it back CR LF line ends, which '
            'an export writes between entries and other tools keep',
            'strforge: {txt}: warning: line 101 begins with a NUL byte, which ends the '
            'text: the table gets 100 entries, and the 1,200,000 bytes after the NUL are '
            'not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("lf_cr_in_first_piece", lambda: rows(b"ab", 40000, b"\n") + b"\r" + rows(b"ab", 400000, b"\n"),
        [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the '
            'next CR; lines end with CR LF, and an LF that belongs in an entry is written '
            '<10>',
            'strforge: {txt}: warning: entry 1 (line 2) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the '
            'next CR; lines end with CR LF, and an LF that belongs in an entry is written '
            '<10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 120,006, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)']),
     SAME),
    ("cr_first_then_lf_big", lambda: b"a\r" + rows(b"ab", 400000, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 1 (line 2) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the '
            'next CR; lines end with CR LF, and an LF that belongs in an entry is written '
            '<10>',
            'strforge: {tbl}: entry 1 (line 2), the last, is 1,200,000 bytes long, more '
            'than the 65,535 that the format holds in its last entry; nothing was written '
            '(code 9)'])),
    ("lf_cr_late", lambda: rows(b"ab", 400000, b"\n") + b"\r" + rows(b"ab", 400000, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the '
            'next CR; lines end with CR LF, and an LF that belongs in an entry is written '
            '<10>',
            'strforge: {txt}: warning: entry 1 (line 2) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the '
            'next CR; lines end with CR LF, and an LF that belongs in an entry is written '
            '<10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 1,200,006, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)']),
     SAME),
    ("lf_bom_utf8", lambda: b"\xef\xbb\xbf" + rows("é".encode(), 400000, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads '
            '8-bit bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front '
            'of its text, and each of its 400,000 letters outside ASCII the 2 to 4 bytes '
            "of its UTF-8 form; import it with /cp: naming the game's code page (such as "
            '/cp:1252), or save it in that code page ("ANSI" in Notepad)',
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 400,000 entries, one a line; give it back CR LF line ends, '
            'which an export writes between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("lf_escapes_past", lambda: rows(b"ab", N, b"\n") + rows(b"<<60>65>", 4, b"\n")
        + rows(b"ab", 300000, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 332,770 entries, one a line; give it back CR LF line ends, '
            'which an export writes between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1) of 332,770 would begin at byte 665,542, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("lf_empty_past", lambda: rows(b"", 600000, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 600,000 entries, one a line; give it back CR LF line ends, '
            'which an export writes between entries and other tools keep',
            'strforge: {txt}: warning: entry 0 (line 1) is empty: offsets 0 and 1 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 1 (line 2) is empty: offsets 1 and 2 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 2 (line 3) is empty: offsets 2 and 3 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: 599,996 more entries like these, up to entry '
            '599,998 (line 599,999)',
            'strforge: {txt}: warning: entry 599,999 (line 600,000), the last, is empty: '
            'offset 599,999 of the .tbl comes out equal to its size, which the tool '
            'refuses to read back (code 3)',
            'strforge: {tbl}: entry 0 (line 1) of 600,000 would begin at byte 1,200,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("lf_empty_past_big", lambda: rows(b"ab", 400000, b"\n") + rows(b"", 5, b"\n") + b"x", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 400,006 entries, one a line; give it back CR LF line ends, '
            'which an export writes between entries and other tools keep',
            'strforge: {txt}: warning: entry 400,000 (line 400,001) is empty: offsets '
            '400,000 and 400,001 of the .tbl come out equal, which the tool refuses to '
            'read back (code 2)',
            'strforge: {txt}: warning: entry 400,001 (line 400,002) is empty: offsets '
            '400,001 and 400,002 of the .tbl come out equal, which the tool refuses to '
            'read back (code 2)',
            'strforge: {txt}: warning: entry 400,002 (line 400,003) is empty: offsets '
            '400,002 and 400,003 of the .tbl come out equal, which the tool refuses to '
            'read back (code 2)',
            'strforge: {txt}: warning: 2 more entries like these, up to entry 400,004 '
            '(line 400,005)',
            'strforge: {tbl}: entry 0 (line 1) of 400,006 would begin at byte 800,014, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("lf_nul_mid_past", lambda: rows(b"ab\0c", 300000, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single '
            'CR: its line ends were turned into LF, so it is read with LF line ends, and '
            'the table gets 300,000 entries, one a line; give it back CR LF line ends, '
            'which an export writes between entries and other tools keep',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the '
            'entry: the last 2 bytes of its line, from the NUL on, are dropped; remove '
            'the NUL, or write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the '
            'entry: the last 2 bytes of its line, from the NUL on, are dropped; remove '
            'the NUL, or write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 2 (line 3) holds a NUL byte, which ends the '
            'entry: the last 2 bytes of its line, from the NUL on, are dropped; remove '
            'the NUL, or write <0> where the entry needs that byte',
            'strforge: {txt}: warning: 299,997 more entries like these, up to entry '
            '299,999 (line 300,000)',
            'strforge: {tbl}: entry 0 (line 1) of 300,000 would begin at byte 600,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     SAME),
    ("no_break_big", lambda: b"a" * 1500000, [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,500,000 bytes long, more '
            'than the 65,535 that the format holds in its last entry; nothing was written '
            '(code 9)'])),
    ("bom_utf8_valid_big", lambda: b"\xef\xbb\xbf" + rows("é".encode(), 400000), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads '
            '8-bit bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front '
            'of its text, and each of its 400,000 letters outside ASCII the 2 to 4 bytes '
            "of its UTF-8 form; import it with /cp: naming the game's code page (such as "
            '/cp:1252), or save it in that code page ("ANSI" in Notepad)',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("bom_utf8_4byte_big", lambda: b"\xef\xbb\xbf" + rows("ab😀c".encode(), 300000), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads '
            '8-bit bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front '
            'of its text, and each of its 300,000 letters outside ASCII the 2 to 4 bytes '
            "of its UTF-8 form; import it with /cp: naming the game's code page (such as "
            '/cp:1252), or save it in that code page ("ANSI" in Notepad)',
            'strforge: {tbl}: entry 0 (line 1) of 300,000 would begin at byte 600,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("bom_utf8_3byte_big", lambda: b"\xef\xbb\xbf" + rows("€".encode(), 350001), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads '
            '8-bit bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front '
            'of its text, and each of its 350,001 letters outside ASCII the 2 to 4 bytes '
            "of its UTF-8 form; import it with /cp: naming the game's code page (such as "
            '/cp:1252), or save it in that code page ("ANSI" in Notepad)',
            'strforge: {tbl}: entry 0 (line 1) of 350,001 would begin at byte 700,004, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("bom_utf8_bad_past", lambda: b"\xef\xbb\xbf" + rows("é".encode(), 400000) + b"\xff\r\nx", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 (line 1) '
            "gets these 3 bytes in front of its text; harmless if the game's own text "
            'begins so, otherwise save the file without a byte-order mark',
            'strforge: {tbl}: entry 0 (line 1) of 400,002 would begin at byte 800,006, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("bom_utf8_cut_at_end", lambda: b"\xef\xbb\xbf" + rows("é".encode(), 400000) + b"\xe2\x82", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 (line 1) '
            "gets these 3 bytes in front of its text; harmless if the game's own text "
            'begins so, otherwise save the file without a byte-order mark',
            'strforge: {tbl}: entry 0 (line 1) of 400,001 would begin at byte 800,004, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("bom_utf8_bad_after_text_end",
     lambda: b"\xef\xbb\xbf" + rows("é".encode(), 400000) + b"\0\xff", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 (line 1) '
            "gets these 3 bytes in front of its text; harmless if the game's own text "
            'begins so, otherwise save the file without a byte-order mark',
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends '
            'the text: the table gets 400,000 entries, and the 1 byte after the NUL is '
            'not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("bom_utf8_bad_past_read_end", lambda: b"\xef\xbb\xbf" + rows("é".encode(), 200000) + b"\0"
        + b"a" * (3 * M) + b"\xff", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads '
            '8-bit bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front '
            'of its text, and each of its 200,000 letters outside ASCII the 2 to 4 bytes '
            "of its UTF-8 form; import it with /cp: naming the game's code page (such as "
            '/cp:1252), or save it in that code page ("ANSI" in Notepad)',
            'strforge: {txt}: warning: line 200,001 begins with a NUL byte, which ends '
            'the text: the table gets 200,000 entries, and the 3,145,729 bytes after the '
            'NUL are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 200,000 would begin at byte 400,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads '
            '8-bit bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front '
            'of its text, and each of its 200,000 letters outside ASCII the 2 to 4 bytes '
            "of its UTF-8 form; import it with /cp: naming the game's code page (such as "
            '/cp:1252), or save it in that code page ("ANSI" in Notepad)',
            'strforge: {txt}: warning: line 200,001 begins with a NUL byte, which ends '
            'the text: the table gets 200,000 entries, and the 183,036 bytes after the '
            'NUL are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 200,000 would begin at byte 400,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("bom_utf8_bad_in_last_piece_read",
     lambda: b"\xef\xbb\xbf" + rows("é".encode(), 650000) + b"\0"
        + b"a" * 900000 + b"\xff" + b"a" * M, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 (line 1) '
            "gets these 3 bytes in front of its text; harmless if the game's own text "
            'begins so, otherwise save the file without a byte-order mark',
            'strforge: {txt}: warning: line 650,001 begins with a NUL byte, which ends '
            'the text: the table gets 650,000 entries, and the 1,948,577 bytes after the '
            'NUL are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 650,000 would begin at byte 1,300,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)']),
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark '
            'of UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 (line 1) '
            "gets these 3 bytes in front of its text; harmless if the game's own text "
            'begins so, otherwise save the file without a byte-order mark',
            'strforge: {txt}: warning: line 650,001 begins with a NUL byte, which ends '
            'the text: the table gets 650,000 entries, and the 1,528,764 bytes after the '
            'NUL are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 650,000 would begin at byte 1,300,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("bom_utf16_big", lambda: b"\xff\xfe" + u16("ab\r\n" * 400000), [],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file is UTF-16 little-endian text (it begins with '
            'the byte-order mark FF FE and line 1 has a NUL in every other byte), and the '
            'tool reads 8-bit bytes as they stand, so nothing was imported; save the file '
            "in the game's 8-bit code page, as it was exported (code 7)"])),
    ("utf16_no_bom_big", lambda: u16("ab\r\n" * 400000), [],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a '
            'NUL in every other byte), and the tool reads 8-bit bytes as they stand, so '
            "nothing was imported; save the file in the game's 8-bit code page, as it was "
            'exported (code 7)'])),
    ("utf16_past", lambda: rows(b"ab", 400000) + u16("abc\r\n" * 100), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 400,000 (line 400,001) holds a NUL byte, '
            'which ends the entry: the last 5 bytes of its line, from the NUL on, are '
            'dropped; remove the NUL, or write <0> where the entry needs that byte',
            'strforge: {txt}: warning: line 400,002 begins with a NUL byte, which ends '
            'the text: the table gets 400,001 entries, and the 992 bytes after the NUL '
            'are not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,001 would begin at byte 800,004, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("nul_first_big", lambda: b"\0" + rows(b"ab", 400000), [],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file begins with a NUL byte, so it holds no lines; '
            'there is nothing to import (code 7)'])),
    ("cp_small", lambda: "é\r\nb".encode(), ["/cp:1252"],
     Outcome(0, True, '4ad9951479f301c6cf1689719dd2357309c53ee7cbb477ba62bf9a7e376c0f8d', [])),
    ("cp_big", lambda: rows("é".encode(), 400000), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("cp_bad_utf8_past", lambda: rows(b"ab", 400000) + b"\xff\r\nab", ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 400,001, column 1: the byte FF is not UTF-8, which the '
            'text file must be to be read through code page 1252 (windows-1252), so '
            'nothing was imported; save the file as UTF-8, or import it without /cp: if '
            "it holds the game's 8-bit bytes as they stand (code 10)"])),
    ("cp_unmappable_past", lambda: rows(b"ab", 400000) + "Ā\r\nab".encode(), ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 400,001, column 1: the character U+0100 (Ä\x80) is not in '
            'code page 1252 (windows-1252), so no byte of the table can stand for it, and '
            'nothing was imported; write the byte it stands for as <n>, or import with '
            "/cp: naming the code page that the game's release uses (code 10)"])),
    ("cp_unmappable_past_lf", lambda: rows(b"ab", 400000, b"\n") + "Ā\nab".encode(), ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 400,001, column 1: the character U+0100 (Ä\x80) is not in '
            'code page 1252 (windows-1252), so no byte of the table can stand for it, and '
            'nothing was imported; write the byte it stands for as <n>, or import with '
            "/cp: naming the code page that the game's release uses (code 10)"]),
     SAME),
    ("cp_unmappable_after_text_end", lambda: rows(b"ab", 400000) + b"\0" + "Ā".encode(),
        ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends '
            'the text: the table gets 400,000 entries, and the 2 bytes after the NUL are '
            'not read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was '
            'written (code 9)'])),
    ("cp_bom_utf16_big", lambda: b"\xff\xfe" + u16("ab\r\n" * 400000), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_bom_utf16_bad_past", lambda: b"\xff\xfe" + u16("ab\r\n" * 400000) + b"\x00\xdc",
     ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 400,001, column 1: the UTF-16 text holds 00 DC, half of a '
            'surrogate pair without its other half, or one byte at its end, so nothing was '
            'imported; save the file again as UTF-8 (code 10)']),
     SAME),
    # A CR past the largest piece a stream is read in.
    ("lf_cr_very_late",
     lambda: rows(b"abcdefgh", 2000000, b"\n") + b"\r" + rows(b"ab", 10, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the next '
            'CR; lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {txt}: warning: entry 1 (line 2) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the next '
            'CR; lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 18,000,006, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code '
            '9)']),
     SAME),
    ("lf_only_long_stream", lambda: rows(b"abcdefgh", 2000000, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 2,000,000 entries, one a line; give it back CR LF line ends, which '
            'an export writes between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1) of 2,000,000 would begin at byte 4,000,002, '
            'past byte 65,535, the last that a 16-bit offset can name; nothing was written '
            '(code 9)']),
     SAME),
    ("lf_cap_exact_at_end", lambda: rows(b"ab", N, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 32,766 entries, one a line; give it back CR LF line ends, which an '
            'export writes between entries and other tools keep',
            'strforge: {tbl}: entry 1 (line 2) of 32,766 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code '
            '9)']),
     SAME),
]


# Through a code page the rest goes through it a piece at a time: a
# character cut by the pieces, what the page cannot hold (with its line and
# column by either line end, or nothing past the text's end), a mark.
CP_CASES = [
    ("cp936_big", lambda: rows("中".encode(), 400000), ["/cp:936"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp65001_bom_big", lambda: b"\xef\xbb\xbf" + rows("😀".encode(), 400000), ["/cp:65001"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_cap_exact", lambda: rows("é".encode(), N), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 2 (line 3) of 32,766 would begin at byte 65,536, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_cap_over", lambda: rows("é".encode(), N + 1), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 32,767 would begin at byte 65,536, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_under_cap_big", lambda: rows("é".encode() * 100, 20000), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 256 (line 257) of 20,000 would begin at byte 65,602, past '
            'byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp65001_letter_across_first_piece", lambda: spot_at("😀\r\n".encode(), M - 2),
     ["/cp:65001"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 40,001 would begin at byte 80,004, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp65001_letter_across_later_piece",
     lambda: spot_at("😀\r\n".encode(), M + (256 << 10) - 1),
     ["/cp:65001"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 40,001 would begin at byte 80,004, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp936_unmappable_across_piece", lambda: spot_at("😀\r\n".encode(), 2 * M - 3),
     ["/cp:936"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 40,001, column 1,937,150: the character U+1F600 '
            '(ð\x9f\x98\x80) '
            'is not in code page 936 (gbk), so no byte of the table can stand for it, and nothing '
            'was imported; write the byte it stands for as <n>, or import with /cp: naming the '
            "code page that the game's release uses (code 10)"]),
     SAME),
    ("cp_unmappable_across_piece", lambda: spot_at("Ā\r\n".encode(), M + (256 << 10) - 1),
     ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 40,001, column 1,150,720: the character U+0100 (Ä\x80) is not '
            'in code page 1252 (windows-1252), so no byte of the table can stand for it, and '
            'nothing was imported; write the byte it stands for as <n>, or import with /cp: '
            'naming '
            "the code page that the game's release uses (code 10)"]),
     SAME),
    ("cp_lead_at_piece_end", lambda: spot_at(b"\xc3\r\nab", M - 1), ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 40,001, column 888,576: the byte C3 is not UTF-8, which the '
            'text file must be to be read through code page 1252 (windows-1252), so nothing was '
            "imported; save the file as UTF-8, or import it without /cp: if it holds the game's "
            '8-bit bytes as they stand (code 10)']),
     SAME),
    ("cp_lead_at_eof", lambda: rows(b"ab", 400000) + b"\xc3", ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 400,001, column 1: the byte C3 is not UTF-8, which the text '
            'file must be to be read through code page 1252 (windows-1252), so nothing was '
            "imported; save the file as UTF-8, or import it without /cp: if it holds the game's "
            '8-bit bytes as they stand (code 10)']),
     SAME),
    ("cp65001_surrogate_past", lambda: rows(b"ab", 400000) + b"x\xed\xa0\x80", ["/cp:65001"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 400,001, column 2: the byte ED is not UTF-8, which the text '
            'file must be to be read through code page 65001 (utf-8), so nothing was imported; '
            "save the file as UTF-8, or import it without /cp: if it holds the game's 8-bit bytes "
            'as they stand (code 10)']),
     SAME),
    ("cp_unmappable_then_nul_end", lambda: rows(b"ab", 400000) + "xĀ\r\n\0z".encode(),
     ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 400,001, column 2: the character U+0100 (Ä\x80) is not in code '
            'page 1252 (windows-1252), so no byte of the table can stand for it, and nothing was '
            'imported; write the byte it stands for as <n>, or import with /cp: naming the code '
            "page that the game's release uses (code 10)"]),
     SAME),
    ("cp_nul_end_then_unmappable_lf",
     lambda: rows(b"ab", 400000, b"\n") + "\0Āzzz".encode(), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line '
            'ends were turned into LF, so it is read with LF line ends, and the table gets '
            '400,000 '
            'entries, one a line; give it back CR LF line ends, which an export writes between '
            'entries '
            'and other tools keep',
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends the text: '
            'the '
            'table gets 400,000 entries, and the 5 bytes after the NUL are not read; remove the '
            'NUL, '
            'or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_nul_end_then_unmappable_big",
     lambda: rows("é".encode(), 400000) + "\0Ā".encode() + rows("é".encode(), 400000),
     ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends the text: '
            'the '
            'table gets 400,000 entries, and the 497,151 bytes after the NUL are not read; remove '
            'the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends the text: '
            'the '
            'table gets 400,000 entries, and the 431,615 bytes after the NUL are not read; remove '
            'the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)'])),
    ("cp_unmappable_in_kept_after_nul_end",
     lambda: rows(b"ab", 100) + b"\0" + "xĀ".encode() + rows(b"ab", 400000), ["/cp:1252"],
     Outcome(0, True, '41df6b43b49e1953e34f3963fcba7c7a388c1050d9a9643e2fd31d2bae884169', [
            'strforge: {txt}: warning: line 101 begins with a NUL byte, which ends the text: the '
            'table '
            'gets 100 entries, and the 1,048,175 bytes after the NUL are not read; remove the '
            'NUL, '
            'or '
            'write <0> where an entry needs that byte',
            'strforge: 1 warning about 1 file']),
     Outcome(0, True, '41df6b43b49e1953e34f3963fcba7c7a388c1050d9a9643e2fd31d2bae884169', [
            'strforge: {txt}: warning: line 101 begins with a NUL byte, which ends the text: the '
            'table '
            'gets 100 entries, and the 65,135 bytes after the NUL are not read; remove the '
            'NUL, or '
            'write <0> where an entry needs that byte',
            'strforge: 1 warning about 1 file'])),
    ("cp_unmappable_in_kept_lines", lambda: rows(b"ab", 100) + "xyĀ".encode() + rows(b"ab", 400000),
     ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 101, column 3: the character U+0100 (Ä\x80) is not in code '
            'page '
            '1252 (windows-1252), so no byte of the table can stand for it, and nothing was '
            'imported; write the byte it stands for as <n>, or import with /cp: naming the code '
            "page that the game's release uses (code 10)"]),
     SAME),
    ("cp_unmappable_lf_then_late_cr",
     lambda: rows("é".encode(), 400000, b"\n") + "xyĀ\n".encode() + rows(b"ab", 10, b"\n") + b"\r",
     ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 1, column 800,003: the character U+0100 (Ä\x80) is not in code '
            'page 1252 (windows-1252), so no byte of the table can stand for it, and nothing was '
            'imported; write the byte it stands for as <n>, or import with /cp: naming the code '
            "page that the game's release uses (code 10)"]),
     SAME),
    ("cp_unmappable_lf_no_cr",
     lambda: rows("é".encode(), 400000, b"\n") + "xyĀ\n".encode() + rows(b"ab", 10, b"\n"),
     ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: line 400,001, column 3: the character U+0100 (Ä\x80) is not in code '
            'page 1252 (windows-1252), so no byte of the table can stand for it, and nothing was '
            'imported; write the byte it stands for as <n>, or import with /cp: naming the code '
            "page that the game's release uses (code 10)"]),
     SAME),
    ("cp_late_cr_only", lambda: rows("é".encode(), 400000, b"\n") + b"\r", ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a '
            'CR: the entry keeps the LF and the text after it, up to the next CR; lines end with '
            'CR '
            'LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 0 (line 1), the last, is 800,000 bytes long, more than the '
            '65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("cp65001_second_mark", lambda: b"\xef\xbb\xbf" * 2 + rows(b"ab", 400000), ["/cp:65001"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_utf16_big_mark", lambda: b"\xfe\xff" + "ab\r\n".encode("utf-16-be") * 400000,
     ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_nul_first_big", lambda: b"\0" + rows("é".encode(), 400000), ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file begins with a NUL byte, so it holds no lines; '
            'there is '
            'nothing to import (code 7)']),
     SAME),
    ("cp_nul_end_letters_then_unmappable",
     lambda: rows(b"ab", 400000) + "\0éé€Ā".encode() + rows("é".encode(), 1000), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 400,001 begins with a NUL byte, which ends the '
            'text: the table gets 400,000 entries, and the 4,009 bytes after the NUL are not '
            'read; remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 400,000 would begin at byte 800,002, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_utf16_no_mark_letters", lambda: "é\r\n".encode("utf-16-le") * 400000, ["/cp:1252"],
     Outcome(0, True, '82fa7816d8456ccdb86870f83e46f101b0284beb319e0e8113b2a7160673db73', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the '
            'entry: the NUL, the last byte of its line, is dropped; remove the NUL, or write '
            '<0> where the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: the '
            'table gets 1 entry, and the 1,048,572 bytes after the NUL are not read; remove '
            'the NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     Outcome(0, True, '82fa7816d8456ccdb86870f83e46f101b0284beb319e0e8113b2a7160673db73', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the '
            'entry: the NUL, the last byte of its line, is dropped; remove the NUL, or write '
            '<0> where the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: the '
            'table gets 1 entry, and the 65,532 bytes after the NUL are not read; remove the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file'])),
    ("cp_nul_first_utf16_like", lambda: "\0é".encode() + b"\0A" * 40 + b"\r\n"
     + rows(b"ab", 400000) + "Ā".encode(), ["/cp:1252"],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file begins with a NUL byte, so it holds no lines: it '
            'looks like UTF-16 big-endian text (a NUL in every other byte), and the tool reads '
            "8-bit bytes as they stand; save the file in the game's 8-bit code page, as it was "
            'exported (code 7)']),
     SAME),
    ("cp_letter_last_no_line_end", lambda: rows(b"ab", 400000) + "é".encode(), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 400,001 would begin at byte 800,004, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_lf_letters_late_cr",
     lambda: rows("é".encode(), 400000, b"\n") + b"\r" + rows("é".encode(), 10, b"\n"),
     ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the next '
            'CR; lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {txt}: warning: entry 1 (line 2) holds a line feed (LF) that does '
            'not follow a CR: the entry keeps the LF and the text after it, up to the next '
            'CR; lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 800,006, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
]


# Lines longer than any table holds, from the first line on, in the middle,
# past the lines a table takes, with escape text for the warnings at either
# end and across the pieces they are taken in; texts whose lines end at LF
# and which a NUL ends early, with a large rest that still decides what a
# whole read decides.
LONG_LINE_CASES = [
    ("no_break_big", lambda: b"a" * (3 * M), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 3,145,728 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("no_break_escapes", lambda: b"x<1>y<<60>49>" + b"a" * (3 * M) + b"<<60>50>z", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "x<1>y<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {tbl}: entry 0 (line 1), the last, is 3,145,736 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("no_break_escape_late", lambda: b"a" * (2 * M + 12345) + b"q<<60>51>r" + b"b" * 100, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<51>" after decoding, '
            'and the .tbl gets the byte it names instead: '
            '"...aaaaaaaaaaaaaaaaaaq<<51>rbbbbbbbbbbbbbbbbbbb..."',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,109,601 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("no_break_escape_at_end", lambda: b"a" * (2 * M) + b"<<60>52>", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<52>" after decoding, '
            'and the .tbl gets the byte it names instead: "...aaaaaaaaaaaaaaaaaaa<<52>"',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,154 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("no_break_escape_cut_at_slice",
     lambda: b"a" * ((64 << 10) * 20 - 3) + b"<<60>53>" + b"c" * 30, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<53>" after decoding, '
            'and the .tbl gets the byte it names instead: '
            '"...aaaaaaaaaaaaaaaaaaa<<53>cccccccccccccccccccc..."',
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,310,749 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("no_break_escapes_dense", lambda: b"<<60>49>" * 300000, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "<<49><<49><<49><<49><<49>..."',
            'strforge: {tbl}: entry 0 (line 1), the last, is 600,000 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("no_break_lt_runs", lambda: (b"<" * 70000 + b"<60>" * 3 + b"1>") * 20, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<1>" after decoding, and '
            'the .tbl gets the byte it names instead: '
            '"...<<<<<<<<<<<<<<<<<<<<<1><<<<<<<<<<<<<<<<<<<<..."',
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,400,060 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("no_break_digits", lambda: b"1234567890<>" * 200000, [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,400,000 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("long_line_fits_decoded", lambda: b"<60>49>" * 50000 + b"\r\ny\0" + b"z" * (800 << 10), [],
     Outcome(0, True, 'd7b5df16fdc0ec91bc966119b4a218884009fe5ad9f2aba68a0ffcb9151153cb', [
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the '
            'entry: the last 819,201 bytes of its line, from the NUL on, are dropped; remove '
            'the NUL, or write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "<49><49><49><49><49><49>..."',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("long_line_mid_crlf", lambda: rows(b"ab", 10) + b"x" * (3 * M) + b"\r\n" + rows(b"cd", 10), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 11 (line 12) of 21 would begin at byte 3,145,792, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("long_lines_two", lambda: b"a" * (2 * M) + b"\r\n" + b"b" * (2 * M) + b"\r\n", [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 2,097,158, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("long_line_last_crlf", lambda: b"ab\r\n" + b"x" * (70000) + b"\r\n" + b"y" * (2 * M), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 2 (line 3) of 3 would begin at byte 70,010, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("long_line_lone_lf", lambda: b"ab\r" + b"x" * M + b"\ny" + b"z" * M + b"\r\nq", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 1 (line 2) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 2 (line 3) of 3 would begin at byte 2,097,164, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("long_line_replacement_across", lambda: b"ab\r\n" + b"x" * ((64 << 10) * 5 - 5)
     + b"\xef\xbf\xbd" + b"y" * (2 * M), [],
     Outcome(1, True, None, [
            "strforge: {txt}: warning: entry 1 (line 2) holds EF BF BD, the UTF-8 form of "
            "U+FFFD, the replacement character: an editor writes it for bytes it could not "
            "read, and the .tbl gets these 3 bytes instead of what stood there; harmless if "
            "the game's own text holds them, otherwise make the edit again on a fresh export, "
            "in an editor set to the game's 8-bit code page",
            'strforge: {tbl}: entry 1 (line 2), the last, is 2,424,830 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("long_line_replacement_at_mib", lambda: b"x" * (M - 1) + b"\xef\xbf\xbd" + b"y" * M, [],
     Outcome(1, True, None, [
            "strforge: {txt}: warning: entry 0 (line 1) holds EF BF BD, the UTF-8 form of "
            "U+FFFD, the replacement character: an editor writes it for bytes it could not "
            "read, and the .tbl gets these 3 bytes instead of what stood there; harmless if "
            "the game's own text holds them, otherwise make the edit again on a fresh export, "
            "in an editor set to the game's 8-bit code page",
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,154 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("long_line_nul_early", lambda: b"ab\r\ncd\0" + b"z" * (3 * M) + b"\r\nef", [],
     Outcome(0, True, '6155b36c030372aa827b9b6f57b9ea60d731085f7d4c52e88160ac28478e5072', [
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the '
            'entry: the last 3,145,729 bytes of its line, from the NUL on, are dropped; '
            'remove the NUL, or write <0> where the entry needs that byte',
            'strforge: 1 warning about 1 file']),
     SAME),
    ("long_line_then_nul_end", lambda: b"x" * (2 * M) + b"\r\n\0" + b"junk\r\n" * 1000, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: '
            'the table gets 1 entry, and the 6,000 bytes after the NUL are not read; remove '
            'the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,152 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("long_line_utf8_mark", lambda: b"\xef\xbb\xbf" + "é".encode() * M + b"\r\nab", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark of '
            'UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads 8-bit '
            'bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front of its '
            'text, and each of its 1,048,576 letters outside ASCII the 2 to 4 bytes of its '
            'UTF-8 form; import it with /cp: naming the game\'s code page (such as /cp:1252), '
            'or save it in that code page ("ANSI" in Notepad)',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 2,097,161, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("long_line_utf8_mark_bad_late", lambda: b"\xef\xbb\xbf" + "é".encode() * M + b"\xc3"
     + b"\r\nab", [],
     Outcome(1, True, None, [
            "strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark of "
            "UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 (line 1) gets these "
            "3 bytes in front of its text; harmless if the game's own text begins so, "
            "otherwise save the file without a byte-order mark",
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 2,097,162, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("long_line_utf8_mark_letter_across", lambda: b"\xef\xbb\xbf" + b"a" * (M - 4) + "€".encode()
     + b"b" * M, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark of '
            'UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads 8-bit '
            'bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front of its '
            'text, and its 1 letter outside ASCII the 2 to 4 bytes of its UTF-8 form; import '
            'it with /cp: naming the game\'s code page (such as /cp:1252), or save it in that '
            'code page ("ANSI" in Notepad)',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,154 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("long_line_utf16_no_mark", lambda: "a".encode("utf-16-le") * M, [],
     Outcome(1, False, None, [
            "strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in "
            "every other byte), and the tool reads 8-bit bytes as they stand, so nothing was "
            "imported; save the file in the game's 8-bit code page, as it was exported (code "
            "7)"]),
     SAME),
    ("long_line_past_cap", lambda: rows(b"ab", N) + b"q<<60>54>" + b"x" * (3 * M) + b"\r\nab", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 32,766 (line 32,767) still holds "<54>" after '
            'decoding, and the .tbl gets the byte it names instead: '
            '"q<<54>xxxxxxxxxxxxxxxxxxxx..."',
            'strforge: {tbl}: entry 0 (line 1) of 32,768 would begin at byte 65,538, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("long_line_past_cap_last", lambda: rows(b"ab", N + 5) + b"x" * (3 * M), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1) of 32,772 would begin at byte 65,546, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("long_line_kept_last_of_cap", lambda: rows(b"ab", N - 1) + b"<<60>55>" + b"x" * (3 * M)
     + b"\r\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 32,765 (line 32,766) still holds "<55>" after '
            'decoding, and the .tbl gets the byte it names instead: '
            '"<<55>xxxxxxxxxxxxxxxxxxxx..."',
            'strforge: {tbl}: entry 1 (line 2) of 32,766 would begin at byte 65,536, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("lf_lines_then_long", lambda: rows(b"ab", 100, b"\n") + b"x" * (3 * M) + b"\nend\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 102 entries, one a line; give it back CR LF line ends, which an '
            'export writes between entries and other tools keep',
            'strforge: {tbl}: entry 101 (line 102) of 102 would begin at byte 3,146,134, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("lf_long_then_cr_at_end", lambda: rows(b"a" * 2000, 1000, b"\n") + b"\r", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,001,000 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("lf_long_line_cr_late", lambda: b"a" * (2 * M) + b"\n" + b"b" * M + b"\r\nc", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 3,145,735, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("no_break_lf_at_end", lambda: b"a" * (2 * M) + b"\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 1 entry, one a line; give it back CR LF line ends, which an export '
            'writes between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,152 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("no_break_cr_at_end", lambda: b"a" * (2 * M) + b"\r", [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,152 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("lf_nul_end_big_rest", lambda: b"a\n\0" + b"z" * (3 * M), [],
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 1 entry, one a line; give it back CR LF line ends, which an export '
            'writes between entries and other tools keep',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: '
            'the table gets 1 entry, and the 3,145,728 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("lf_nul_end_rest_cr", lambda: rows(b"ab", 100, b"\n") + b"\0" + b"z" * (2 * M) + b"\r\nq", [],
     Outcome(0, True, 'c4f83eaa8e9ae6a70e36128b81d62b974fc15922d5a82fcfc129857c79b99c33', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the '
            'entry: the last 2,097,153 bytes of its line, from the NUL on, are dropped; '
            'remove the NUL, or write <0> where the entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("lf_nul_end_rest_lines",
     lambda: rows(b"ab", 100, b"\n") + b"\0" + rows(b"zz", 500000, b"\n"), [],
     Outcome(0, True, '41df6b43b49e1953e34f3963fcba7c7a388c1050d9a9643e2fd31d2bae884169', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 100 entries, one a line; give it back CR LF line ends, which an '
            'export writes between entries and other tools keep',
            'strforge: {txt}: warning: line 101 begins with a NUL byte, which ends the text: '
            'the table gets 100 entries, and the 1,500,000 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("lf_nul_end_mark_bad_rest", lambda: b"\xef\xbb\xbf" + rows("é".encode(), 10, b"\n") + b"\0"
     + "é".encode() * M + b"\xff", [],
     Outcome(0, True, '8f461d002df4063eba209d7f293e1dd2ce220a1c779ff08b14655583a390e6aa', [
            "strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark of "
            "UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 (line 1) gets these "
            "3 bytes in front of its text; harmless if the game's own text begins so, "
            "otherwise save the file without a byte-order mark",
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 10 entries, one a line; give it back CR LF line ends, which an export '
            'writes between entries and other tools keep',
            'strforge: {txt}: warning: line 11 begins with a NUL byte, which ends the text: '
            'the table gets 10 entries, and the 2,097,153 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 3 warnings about 1 file']),
     SAME),
    ("lf_nul_end_mark_good_rest", lambda: b"\xef\xbb\xbf" + rows("é".encode(), 10, b"\n") + b"\0"
     + "é".encode() * M, [],
     Outcome(0, True, '8f461d002df4063eba209d7f293e1dd2ce220a1c779ff08b14655583a390e6aa', [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark of '
            'UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads 8-bit '
            'bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front of its '
            'text, and each of its 1,048,586 letters outside ASCII the 2 to 4 bytes of its '
            'UTF-8 form; import it with /cp: naming the game\'s code page (such as /cp:1252), '
            'or save it in that code page ("ANSI" in Notepad)',
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 10 entries, one a line; give it back CR LF line ends, which an export '
            'writes between entries and other tools keep',
            'strforge: {txt}: warning: line 11 begins with a NUL byte, which ends the text: '
            'the table gets 10 entries, and the 2,097,152 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 3 warnings about 1 file']),
     SAME),
    ("lf_nul_end_before_cap_big", lambda: rows(b"ab", 100, b"\n") + b"\0" + rows(b"ab", 40000,
     b"\n") + b"x" * M, [],
     Outcome(0, True, '41df6b43b49e1953e34f3963fcba7c7a388c1050d9a9643e2fd31d2bae884169', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 100 entries, one a line; give it back CR LF line ends, which an '
            'export writes between entries and other tools keep',
            'strforge: {txt}: warning: line 101 begins with a NUL byte, which ends the text: '
            'the table gets 100 entries, and the 1,168,576 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("lf_then_cr_line0_nul", lambda: b"ab\n<1>\0cd\n" + b"x" * (2 * M) + b"\r\nq\n", [],
     Outcome(0, True, 'ccf2fae23ebea706fff820adf743f542b5a91f0c1fd09a89e9851b988d21f91a', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {txt}: warning: entry 1 (line 2) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the '
            'entry: the last 2,097,156 bytes of its line, from the NUL on, are dropped; '
            'remove the NUL, or write <0> where the entry needs that byte',
            'strforge: 3 warnings about 1 file']),
     SAME),
    ("lf_then_cr_escape_in_line0",
     lambda: b"q<<60>56>\n" + rows(b"z" * 1000, 1500, b"\n") + b"\r", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<56>" after decoding, '
            'and the .tbl gets the byte it names instead: "q<<56><10>zzzzzzzzzzzzzzzz..."',
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,501,504 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("lf_then_cr_utf16_like", lambda: b"a\0\n\0" + "bc".encode("utf-16-le") * 20 + b"x" * (2 * M)
     + b"\r", [],
     Outcome(1, False, None, [
            "strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in "
            "every other byte), and the tool reads 8-bit bytes as they stand, so nothing was "
            "imported; save the file in the game's 8-bit code page, as it was exported (code "
            "7)"]),
     SAME),
    ("lf_utf16_like_no_cr", lambda: b"a\0\n\0" + "bc".encode("utf-16-le") * 20 + b"x" * (2 * M), [],
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 1 entry, one a line; give it back CR LF line ends, which an export '
            'writes between entries and other tools keep',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the '
            'entry: the NUL, the last byte of its line, is dropped; remove the NUL, or write '
            '<0> where the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: '
            'the table gets 1 entry, and the 2,097,232 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 3 warnings about 1 file']),
     SAME),
    ("lf_then_cr_lf_across_pieces",
     lambda: b"a\n" + b"x" * (M + (256 << 10) - 3) + b"\r\nb\r\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 1,310,725, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("lf_then_cr_at_piece_end",
     lambda: b"a\n" + b"x" * (M + (256 << 10) - 3) + b"\r" + b"\0end", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: '
            'the table gets 1 entry, and the 3 bytes after the NUL are not read; remove the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,310,719 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("lf_then_cr_nul_end_after", lambda: b"a\n" + b"x" * (2 * M) + b"\r\0" + b"junk" * 1000, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: '
            'the table gets 1 entry, and the 4,000 bytes after the NUL are not read; remove '
            'the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,154 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("lf_mark_then_cr_bad_before", lambda: b"\xef\xbb\xbfa\n" + b"x" * M + b"\xc3(" + b"y" * M
     + b"\r", [],
     Outcome(1, True, None, [
            "strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark of "
            "UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 (line 1) gets these "
            "3 bytes in front of its text; harmless if the game's own text begins so, "
            "otherwise save the file without a byte-order mark",
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,159 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("lf_mark_then_cr_good", lambda: b"\xef\xbb\xbfa\n" + "é".encode() * M + b"\r\nb", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark of '
            'UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads 8-bit '
            'bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front of its '
            'text, and each of its 1,048,576 letters outside ASCII the 2 to 4 bytes of its '
            'UTF-8 form; import it with /cp: naming the game\'s code page (such as /cp:1252), '
            'or save it in that code page ("ANSI" in Notepad)',
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 2,097,163, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("lf_many_lines_then_cr", lambda: rows(b"w" * 100, 20000, b"\n") + b"\r\nlast", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 2,020,006, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("lf_lines_past_cap_long", lambda: rows(b"ab", 40000, b"\n") + b"y" * (3 * M) + b"\nz\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 40,002 entries, one a line; give it back CR LF line ends, which an '
            'export writes between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1) of 40,002 would begin at byte 80,006, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cr_lines_long_utf16_mark", lambda: b"\xff\xfe" + "a".encode("utf-16-le") * M, [],
     Outcome(1, False, None, [
            "strforge: {txt}: the text file is UTF-16 little-endian text (it begins with the "
            "byte-order mark FF FE and line 1 has a NUL in every other byte), and the tool "
            "reads 8-bit bytes as they stand, so nothing was imported; save the file in the "
            "game's 8-bit code page, as it was exported (code 7)"]),
     SAME),
    ("cp_lf_then_cr", lambda: b"a\n" + "é".encode() * M + b"\r\nb", ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 1,048,584, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("lf_first_byte_then_cr", lambda: b"\n" + b"a" * (2 * M) + b"\r", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,153 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("cr_rule_lf_first_byte", lambda: b"\nx\r" + b"a" * (2 * M), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; '
            'lines end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2), the last, is 2,097,152 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("cp_mark_no_break", lambda: b"\xef\xbb\xbf" + "é".encode() * M + b"\r\nab", ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 1,048,582, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_unmappable_early_long", lambda: b"ab" + "Ā".encode() + b"x" * (2 * M), ["/cp:1252"],
     Outcome(1, False, None, [
            "strforge: {txt}: line 1, column 3: the character U+0100 (Ä\x80) is not in code "
            "page 1252 (windows-1252), so no byte of the table can stand for it, and nothing "
            "was imported; write the byte it stands for as <n>, or import with /cp: naming "
            "the code page that the game's release uses (code 10)"]),
     SAME),
    ("cp_lf_nul_end_then_unmappable", lambda: rows(b"ab", 10, b"\n") + b"\0" + b"z" * (2 * M)
     + "Ā".encode() + b"zz", ["/cp:1252"],
     Outcome(0, True, '3327195bb0f33d93733e6bc80335034e4c1954faeb479e71038d020b0bd19bb4', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 10 entries, one a line; give it back CR LF line ends, which an export '
            'writes between entries and other tools keep',
            'strforge: {txt}: warning: line 11 begins with a NUL byte, which ends the text: '
            'the table gets 10 entries, and the 2,097,156 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("cp_lf_then_cr_unmappable_between", lambda: b"a\n" + "é".encode() * M + "Ā".encode()
     + b"q" * M + b"\r\nb", ["/cp:1252"],
     Outcome(1, False, None, [
            "strforge: {txt}: line 1, column 1,048,579: the character U+0100 (Ä\x80) is not "
            "in code page 1252 (windows-1252), so no byte of the table can stand for it, and "
            "nothing was imported; write the byte it stands for as <n>, or import with /cp: "
            "naming the code page that the game's release uses (code 10)"]),
     SAME),
    ("cp_lf_unmappable_no_cr", lambda: b"a\n" + "é".encode() * M + b"\n" + "Ā".encode()
     + b"q" * M, ["/cp:1252"],
     Outcome(1, False, None, [
            "strforge: {txt}: line 3, column 1: the character U+0100 (Ä\x80) is not in code "
            "page 1252 (windows-1252), so no byte of the table can stand for it, and nothing "
            "was imported; write the byte it stands for as <n>, or import with /cp: naming "
            "the code page that the game's release uses (code 10)"]),
     SAME),
    ("cp_lead_at_end_long", lambda: "é".encode() * M + b"\xc3", ["/cp:1252"],
     Outcome(1, False, None, [
            "strforge: {txt}: line 1, column 1,048,577: the byte C3 is not UTF-8, which the "
            "text file must be to be read through code page 1252 (windows-1252), so nothing "
            "was imported; save the file as UTF-8, or import it without /cp: if it holds the "
            "game's 8-bit bytes as they stand (code 10)"]),
     SAME),
    ("cp936_no_break", lambda: "中".encode() * M, ["/cp:936"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,152 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("cp65001_no_break", lambda: "é".encode() * M + b"<<60>49>", ["/cp:65001"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "...©Ã©Ã©Ã©Ã©Ã©Ã©Ã©Ã©Ã©<<49>"',
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,154 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("cp_utf16_like_after_page", lambda: "é\0".encode() * M, ["/cp:1252"],
     Outcome(1, False, None, [
            "strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in "
            "every other byte), and the tool reads 8-bit bytes as they stand, so nothing was "
            "imported; save the file in the game's 8-bit code page, as it was exported (code "
            "7)"]),
     SAME),
    ("cp_unmappable_at_probe_end",
     lambda: b"a" * 1022 + "Ā".encode() + b"b" * (2 * M), ["/cp:1252"],
     Outcome(1, False, None, [
            "strforge: {txt}: line 1, column 1,023: the character U+0100 (Ä\x80) is not in "
            "code page 1252 (windows-1252), so no byte of the table can stand for it, and "
            "nothing was imported; write the byte it stands for as <n>, or import with /cp: "
            "naming the code page that the game's release uses (code 10)"]),
     SAME),
    ("cp_escape_text_long",
     lambda: "é<<60>49>".encode() + "é".encode() * M + b"\r\nz", ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "é<<49>éééééééééééééééééééé..."',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 1,048,585, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("cp_no_break_big", lambda: "é".encode() * (2 * M), ["/cp:1252"],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 2,097,152 bytes long, more than '
            'the 65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("cp_no_break_unmappable_late",
     lambda: "é".encode() * M + "Ā".encode() + b"a" * M, ["/cp:1252"],
     Outcome(1, False, None, [
            "strforge: {txt}: line 1, column 1,048,577: the character U+0100 (Ä\x80) is not "
            "in code page 1252 (windows-1252), so no byte of the table can stand for it, and "
            "nothing was imported; write the byte it stands for as <n>, or import with /cp: "
            "naming the code page that the game's release uses (code 10)"]),
     SAME),
    ("cp_lf_nul_end_big_rest", lambda: b"a\n\0" + "é".encode() * M + "Ā".encode(), ["/cp:1252"],
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: '
            'its line ends were turned into LF, so it is read with LF line ends, and the '
            'table gets 1 entry, one a line; give it back CR LF line ends, which an export '
            'writes between entries and other tools keep',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: '
            'the table gets 1 entry, and the 2,097,154 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
]


# Many lines that a table could each hold, but not all together: once the
# entries so far take more bytes than a 16-bit offset can name, the save
# fails at the next entry or before it. Escape text and empty entries on
# either side of that point, with the bytes the warnings show around the
# escape text; the entry that crosses it as the last one, which is saved;
# LF line ends, a CR that comes late, long lines among them, lines past the
# most a table takes, and the same through code pages.
MANY_LINE_CASES = [
    ("many_kb_lines", lambda: rows(b"a" * 10000, 300), [],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 7 (line 8) of 300 would begin at byte 70,602, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_escape_past_offsets",
     lambda: rows(b"a" * 10000, 150) +
      rows(b"q<<60>49>" + b"b" * 30, 2) + rows(b"c" * 10000, 150), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 150 (line 151) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "q<<49>bbbbbbbbbbbbbbbbbbbb..."',
            'strforge: {txt}: warning: entry 151 (line 152) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "q<<49>bbbbbbbbbbbbbbbbbbbb..."',
            'strforge: {tbl}: entry 7 (line 8) of 302 would begin at byte 70,606, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_escape_context_a",
     lambda: rows(b"a" * 10000, 120) + b"<<60>49>" + b"z" * 20 +
      b"\r\n" + b"y" * 19 + b"<<60>50>\r\n" + b"y" * 20 + b"<<60>51>" + b"z" * 20 + b"\r\n" +
      rows(b"c" * 5000, 100), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 120 (line 121) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "<<49>zzzzzzzzzzzzzzzzzzzz"',
            'strforge: {txt}: warning: entry 121 (line 122) still holds "<50>" after decoding, '
            'and the .tbl gets the byte it names instead: "yyyyyyyyyyyyyyyyyyy<<50>"',
            'strforge: {txt}: warning: entry 122 (line 123) still holds "<51>" after decoding, '
            'and the .tbl gets the byte it names instead: '
            '"...yyyyyyyyyyyyyyyyyyy<<51>zzzzzzzzzzzzzzzzzzzz"',
            'strforge: {tbl}: entry 7 (line 8) of 223 would begin at byte 70,448, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_escape_context_b",
     lambda: rows(b"a" * 10000, 120) + b"y" * 21 + b"<<60>52>" +
      b"z" * 21 + b"\r\n" + b"<1><2>" + b"y" * 10 + b"<<60>53>" + b"<9>" * 8 + b"\r\n" +
      b"<<60>54>\r\n" + rows(b"c" * 5000, 100) + b"<<60>55>", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 120 (line 121) still holds "<52>" after decoding, '
            'and the .tbl gets the byte it names instead: '
            '"...yyyyyyyyyyyyyyyyyyy<<52>zzzzzzzzzzzzzzzzzzzz..."',
            'strforge: {txt}: warning: entry 121 (line 122) still holds "<53>" after decoding, '
            'and the .tbl gets the byte it names instead: '
            '"<1><2>yyyyyyyyyy<<53><9><9><9><9><9><9>..."',
            'strforge: {txt}: warning: entry 122 (line 123) still holds "<54>" after decoding, '
            'and the .tbl gets the byte it names instead: "<<54>"',
            'strforge: {txt}: warning: 1 more entry like these, up to entry 223 (line 224)',
            'strforge: {tbl}: entry 7 (line 8) of 224 would begin at byte 70,450, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_escape_kept_and_past",
     lambda: rows(b"a<<60>49>" + b"a" * 10000, 2) +
      rows(b"a" * 10000, 120) + rows(b"b" * 3000 + b"<<60>57>", 300), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "a<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {txt}: warning: entry 1 (line 2) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "a<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {txt}: warning: entry 122 (line 123) still holds "<57>" after decoding, '
            'and the .tbl gets the byte it names instead: "...bbbbbbbbbbbbbbbbbbb<<57>"',
            'strforge: {txt}: warning: 299 more entries like these, up to entry 421 (line 422)',
            'strforge: {tbl}: entry 7 (line 8) of 422 would begin at byte 70,852, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_empty_past_offsets", lambda: rows(b"a" * 10000, 200) + rows(b"", 5) + b"x\r\n\r\n", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 200 (line 201) is empty: offsets 200 and 201 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 201 (line 202) is empty: offsets 201 and 202 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 202 (line 203) is empty: offsets 202 and 203 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: 2 more entries like these, up to entry 204 (line 205)',
            'strforge: {txt}: warning: entry 206 (line 207), the last, is empty: offset 206 of '
            'the .tbl comes out equal to its size, which the tool refuses to read back (code 3)',
            'strforge: {tbl}: entry 7 (line 8) of 207 would begin at byte 70,416, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_empty_last_past_offsets", lambda: rows(b"a" * 10000, 200) + b"\r", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 200 (line 201), the last, is empty: offset 200 of '
            'the .tbl comes out equal to its size, which the tool refuses to read back (code 3)',
            'strforge: {tbl}: entry 7 (line 8) of 201 would begin at byte 70,404, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_cross_last_saved",
     lambda: rows(b"a\0" + b"j" * 60000, 20) + b"b" * 65469 + b"\r\n" +
      b"c" * 65535, [],
     Outcome(0, True, '6159ccc96d872038ed4562961e8f4ff589b270e5b0aae8e96e9805f635ed611c', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 2 (line 3) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: 17 more entries like these, up to entry 19 (line 20)',
            'strforge: 4 warnings about 1 file']),
     SAME),
    ("many_cross_last_then_one",
     lambda: rows(b"a\0" + b"j" * 60000, 20) + b"b" * 65469 +
      b"\r\n" + b"c" * 65535 + b"\r\nd", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 2 (line 3) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: 17 more entries like these, up to entry 19 (line 20)',
            'strforge: {tbl}: entry 21 (line 22) of 23 would begin at byte 65,537, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_cross_last_too_long",
     lambda: rows(b"a\0" + b"j" * 60000, 20) + b"b" * 65469 +
      b"\r\n" + b"c" * 65536, [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 2 (line 3) holds a NUL byte, which ends the entry: '
            'the last 60,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: 17 more entries like these, up to entry 19 (line 20)',
            'strforge: {tbl}: entry 21 (line 22), the last, is 65,536 bytes long, more than the '
            '65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("many_nul_lines_saved", lambda: rows(b"ab\0" + b"z" * 10000, 300), [],
     Outcome(0, True, '9366eb2c0205b8c763954ae40692eb8a8b78a8e5e1103ae281633a0812e75542', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the last 10,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the entry: '
            'the last 10,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 2 (line 3) holds a NUL byte, which ends the entry: '
            'the last 10,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: 297 more entries like these, up to entry 299 (line 300)',
            'strforge: 4 warnings about 1 file']),
     SAME),
    ("many_lf_lines", lambda: rows(b"a" * 10000, 300, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '300 entries, one a line; give it back CR LF line ends, which an export writes '
            'between entries and other tools keep',
            'strforge: {tbl}: entry 7 (line 8) of 300 would begin at byte 70,602, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_lf_lines_escapes",
     lambda: rows(b"a" * 10000, 150, b"\n") +
      rows(b"<<60>49>" * 3, 150, b"\n"), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '300 entries, one a line; give it back CR LF line ends, which an export writes '
            'between entries and other tools keep',
            'strforge: {txt}: warning: entry 150 (line 151) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "<<49><<49><<49>"',
            'strforge: {txt}: warning: entry 151 (line 152) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "<<49><<49><<49>"',
            'strforge: {txt}: warning: entry 152 (line 153) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "<<49><<49><<49>"',
            'strforge: {txt}: warning: 147 more entries like these, up to entry 299 (line 300)',
            'strforge: {tbl}: entry 7 (line 8) of 300 would begin at byte 70,602, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_lf_lines_cr_late", lambda: rows(b"a" * 10000, 300, b"\n") + b"tail\r\nend", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; lines '
            'end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 3,000,310, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_lines_past_cap", lambda: rows(b"<<60>49>" + b"a" * 30, 40000), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {txt}: warning: entry 1 (line 2) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {txt}: warning: entry 2 (line 3) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {txt}: warning: 39,997 more entries like these, up to entry 39,999 (line '
            '40,000)',
            'strforge: {tbl}: entry 0 (line 1) of 40,000 would begin at byte 80,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_lines_past_cap_empty",
     lambda: rows(b"a" * 30, 30000) + rows(b"", 5000) +
      rows(b"b<<60>50>", 3), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 35,000 (line 35,001) still holds "<50>" after '
            'decoding, and the .tbl gets the byte it names instead: "b<<50>"',
            'strforge: {txt}: warning: entry 35,001 (line 35,002) still holds "<50>" after '
            'decoding, and the .tbl gets the byte it names instead: "b<<50>"',
            'strforge: {txt}: warning: entry 35,002 (line 35,003) still holds "<50>" after '
            'decoding, and the .tbl gets the byte it names instead: "b<<50>"',
            'strforge: {txt}: warning: entry 30,000 (line 30,001) is empty: offsets 30,000 and '
            '30,001 of the .tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 30,001 (line 30,002) is empty: offsets 30,001 and '
            '30,002 of the .tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 30,002 (line 30,003) is empty: offsets 30,002 and '
            '30,003 of the .tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: 4,997 more entries like these, up to entry 34,999 (line '
            '35,000)',
            'strforge: {tbl}: entry 0 (line 1) of 35,003 would begin at byte 70,008, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_overlong_then_lines",
     lambda: b"x<<60>49>" + b"a" * 300000 + b"\r\n" +
      rows(b"b" * 10000 + b"<5>", 200), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "x<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {tbl}: entry 1 (line 2) of 201 would begin at byte 300,407, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_lines_then_overlong",
     lambda: rows(b"b" * 10000, 200) + b"x<<60>49>" +
      b"a" * 300000 + b"\r\nz", [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 200 (line 201) still holds "<49>" after decoding, '
            'and the .tbl gets the byte it names instead: "x<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {tbl}: entry 7 (line 8) of 202 would begin at byte 70,406, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_held_long_lines",
     lambda: rows(b"a" * 300000, 8) +
      rows(b"<<60>51>" + b"b" * 300000, 3), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 8 (line 9) still holds "<51>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<51>bbbbbbbbbbbbbbbbbbbb..."',
            'strforge: {txt}: warning: entry 9 (line 10) still holds "<51>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<51>bbbbbbbbbbbbbbbbbbbb..."',
            'strforge: {txt}: warning: entry 10 (line 11) still holds "<51>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<51>bbbbbbbbbbbbbbbbbbbb..."',
            'strforge: {tbl}: entry 1 (line 2) of 11 would begin at byte 300,024, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_dense_escapes", lambda: rows(b"<60>60>49>" * 1000, 200), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<49><49><49><49><49><49>..."',
            'strforge: {txt}: warning: entry 1 (line 2) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<49><49><49><49><49><49>..."',
            'strforge: {txt}: warning: entry 2 (line 3) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<49><49><49><49><49><49>..."',
            'strforge: {txt}: warning: 197 more entries like these, up to entry 199 (line 200)',
            'strforge: {tbl}: entry 66 (line 67) of 200 would begin at byte 66,402, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_bom_utf8", lambda: b"\xef\xbb\xbf" + rows("é".encode() * 5000, 300), [],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file begins with EF BB BF, the byte-order mark of '
            'UTF-8, and is UTF-8 throughout: it was saved as UTF-8, and the tool reads 8-bit '
            'bytes as they stand, so entry 0 (line 1) gets these 3 bytes in front of its text, '
            'and each of its 1,500,000 letters outside ASCII the 2 to 4 bytes of its UTF-8 form; '
            "import it with /cp: naming the game's code page (such as /cp:1252), or save it in "
            'that code page ("ANSI" in Notepad)',
            'strforge: {tbl}: entry 7 (line 8) of 300 would begin at byte 70,605, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_cp1252", lambda: rows("é".encode() * 5000 + b"<<60>49>", 300), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "...ééééééééééééééééééé<<49>"',
            'strforge: {txt}: warning: entry 1 (line 2) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "...ééééééééééééééééééé<<49>"',
            'strforge: {txt}: warning: entry 2 (line 3) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "...ééééééééééééééééééé<<49>"',
            'strforge: {txt}: warning: 297 more entries like these, up to entry 299 (line 300)',
            'strforge: {tbl}: entry 13 (line 14) of 300 would begin at byte 65,628, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_cp1252_unmappable_late",
     lambda: rows("é".encode() * 5000, 300) + "Ā".encode(), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 301, column 1: the character U+0100 (Ä\x80) is not in code '
            'page 1252 (windows-1252), so no byte of the table can stand for it, and nothing was '
            'imported; write the byte it stands for as <n>, or import with /cp: naming the code '
            "page that the game's release uses (code 10)"]),
     SAME),
    ("many_cp65001", lambda: rows("é".encode() * 5000 + b"<<60>49>", 300), ['/cp:65001'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "...©Ã©Ã©Ã©Ã©Ã©Ã©Ã©Ã©Ã©<<49>"',
            'strforge: {txt}: warning: entry 1 (line 2) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "...©Ã©Ã©Ã©Ã©Ã©Ã©Ã©Ã©Ã©<<49>"',
            'strforge: {txt}: warning: entry 2 (line 3) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "...©Ã©Ã©Ã©Ã©Ã©Ã©Ã©Ã©Ã©<<49>"',
            'strforge: {txt}: warning: 297 more entries like these, up to entry 299 (line 300)',
            'strforge: {tbl}: entry 7 (line 8) of 300 would begin at byte 70,616, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_cp936", lambda: rows("中".encode() * 3000, 300) + rows(b"", 3), ['/cp:936'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 300 (line 301) is empty: offsets 300 and 301 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 301 (line 302) is empty: offsets 301 and 302 of the '
            '.tbl come out equal, which the tool refuses to read back (code 2)',
            'strforge: {txt}: warning: entry 302 (line 303), the last, is empty: offset 302 of '
            'the .tbl comes out equal to its size, which the tool refuses to read back (code 3)',
            'strforge: {tbl}: entry 11 (line 12) of 303 would begin at byte 66,608, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("many_cp1252_lf", lambda: rows("é".encode() * 5000, 300, b"\n"), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '300 entries, one a line; give it back CR LF line ends, which an export writes '
            'between entries and other tools keep',
            'strforge: {tbl}: entry 13 (line 14) of 300 would begin at byte 65,602, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
]


# UTF-16 after its byte-order mark, through a code page, larger than the
# first piece the reader takes: one long line, LF lines and a CR late,
# half a surrogate pair or an odd byte late and where it stands by either
# way of ending lines, a character the page lacks, a NUL that ends the
# text or a line, escape text, and texts whose first characters decide how
# they are read. Such a text is read to its end: the NUL byte of a unit
# ends nothing, only a NUL character where a line begins ends the text.
UTF16_PAGE_CASES = [
    ("u16_one_line", lambda: b"\xff\xfe" + u16("ab" * 600000), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,200,000 bytes long, more than the '
            '65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("u16_one_line_be", lambda: b"\xfe\xff" + "ab".encode("utf-16-be") * 600000, ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,200,000 bytes long, more than the '
            '65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("u16_bad_unit_late",
     lambda: b"\xff\xfe" + u16("ab" * 600000) + b"\x00\xd8" + u16("x"), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 1, column 1,200,001: the UTF-16 text holds 00 D8, half of a '
            'surrogate pair without its other half, or one byte at its end, so nothing was '
            'imported; save the file again as UTF-8 (code 10)']),
     SAME),
    ("u16_lone_low_late", lambda: b"\xff\xfe" + u16("ab" * 600000) + b"\x00\xdc", ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 1, column 1,200,001: the UTF-16 text holds 00 DC, half of a '
            'surrogate pair without its other half, or one byte at its end, so nothing was '
            'imported; save the file again as UTF-8 (code 10)']),
     SAME),
    ("u16_high_at_end", lambda: b"\xff\xfe" + u16("ab" * 600000) + b"\x3d\xd8", ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 1, column 1,200,001: the UTF-16 text holds 3D D8, half of a '
            'surrogate pair without its other half, or one byte at its end, so nothing was '
            'imported; save the file again as UTF-8 (code 10)']),
     SAME),
    ("u16_odd_byte", lambda: b"\xff\xfe" + u16("ab" * 600000) + b"x", ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 1, column 1,200,001: the UTF-16 text holds 78, half of a '
            'surrogate pair without its other half, or one byte at its end, so nothing was '
            'imported; save the file again as UTF-8 (code 10)']),
     SAME),
    ("u16_pairs_across_pieces",
     lambda: b"\xff\xfe" +
      u16("a" * (M // 2 - 2) + "\U0001F600" * 200000 + "b"), ['/cp:65001'],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 1,324,287 bytes long, more than the '
            '65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("u16_pair_late_not_in_page",
     lambda: b"\xff\xfe" + u16("ab" * 600000 + "\U0001F600"), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 1, column 1,200,001: the character U+1F600 (ð\x9f\x98\x80) is '
            'not in code page 1252 (windows-1252), so no byte of the table can stand for it, and '
            'nothing was imported; write the byte it stands for as <n>, or import with /cp: '
            "naming the code page that the game's release uses (code 10)"]),
     SAME),
    ("u16_not_in_page_late", lambda: b"\xff\xfe" + u16("é" * 600000 + "Ā"), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 1, column 600,001: the character U+0100 (Ä\x80) is not in '
            'code page 1252 (windows-1252), so no byte of the table can stand for it, and '
            'nothing was imported; write the byte it stands for as <n>, or import with /cp: '
            "naming the code page that the game's release uses (code 10)"]),
     SAME),
    ("u16_lf_lines", lambda: b"\xff\xfe" + u16("ab\n" * 500000), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '500,000 entries, one a line; give it back CR LF line ends, which an export writes '
            'between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1) of 500,000 would begin at byte 1,000,002, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("u16_lf_lines_bad_unit",
     lambda: b"\xff\xfe" + u16("ab\n" * 300000 + "cd") + b"\x00\xdc" +
      u16("\n" * 10), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 300,001, column 3: the UTF-16 text holds 00 DC, half of a '
            'surrogate pair without its other half, or one byte at its end, so nothing was '
            'imported; save the file again as UTF-8 (code 10)']),
     SAME),
    ("u16_lf_bad_unit_then_cr",
     lambda: b"\xff\xfe" + u16("ab\n" * 300000 + "cd") +
      b"\x00\xdc" + u16("\r\n"), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 300,001, column 3: the UTF-16 text holds 00 DC, half of a '
            'surrogate pair without its other half, or one byte at its end, so nothing was '
            'imported; save the file again as UTF-8 (code 10)']),
     SAME),
    ("u16_lf_cr_then_bad_unit",
     lambda: b"\xff\xfe" + u16("ab\n" * 300000 + "\rcd\r\nef") +
      b"\x00\xdc", ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 3, column 3: the UTF-16 text holds 00 DC, half of a surrogate '
            'pair without its other half, or one byte at its end, so nothing was imported; save '
            'the file again as UTF-8 (code 10)']),
     SAME),
    ("u16_lf_not_in_page", lambda: b"\xff\xfe" + u16("ab\n" * 300000 + "cĀ"), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: line 300,001, column 2: the character U+0100 (Ä\x80) is not in '
            'code page 1252 (windows-1252), so no byte of the table can stand for it, and '
            'nothing was imported; write the byte it stands for as <n>, or import with /cp: '
            "naming the code page that the game's release uses (code 10)"]),
     SAME),
    ("u16_lf_nul_end_then_not_in_page",
     lambda: b"\xff\xfe" +
      u16("ab\n" * 300000 + "\0Ā" + "z" * 1000), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '300,000 entries, one a line; give it back CR LF line ends, which an export writes '
            'between entries and other tools keep',
            'strforge: {txt}: warning: line 300,001 begins with a NUL byte, which ends the text: '
            'the table gets 300,000 entries, and the 1,002 bytes after the NUL are not read; '
            'remove the NUL, or write <0> where an entry needs that byte',
            'strforge: {tbl}: entry 0 (line 1) of 300,000 would begin at byte 600,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("u16_nul_end_big_rest",
     lambda: b"\xff\xfe" + u16("ab\n" * 20 + "\0" + "z\n" * 600000), ['/cp:1252'],
     Outcome(0, True, '441d0cb7081d7e7b3d84c6c70274ee84418c7b05feeb5ffb87e3a26ac3d5e140', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '20 entries, one a line; give it back CR LF line ends, which an export writes '
            'between entries and other tools keep',
            'strforge: {txt}: warning: line 21 begins with a NUL byte, which ends the text: the '
            'table gets 20 entries, and the 1,200,000 bytes after the NUL are not read; remove '
            'the NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("u16_escapes",
     lambda: b"\xff\xfe" + u16(("<<60>49>" + "a" * 100 + "\n") * 20000), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '20,000 entries, one a line; give it back CR LF line ends, which an export writes '
            'between entries and other tools keep',
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {txt}: warning: entry 1 (line 2) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {txt}: warning: entry 2 (line 3) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {txt}: warning: 19,997 more entries like these, up to entry 19,999 (line '
            '20,000)',
            'strforge: {tbl}: entry 251 (line 252) of 20,000 would begin at byte 65,604, past '
            'byte 65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("u16_escapes_one_line",
     lambda: b"\xff\xfe" +
      u16("x<<60>49>" + "a" * 600000 + "<<60>50>z"), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
            'the .tbl gets the byte it names instead: "x<<49>aaaaaaaaaaaaaaaaaaaa..."',
            'strforge: {tbl}: entry 0 (line 1), the last, is 600,006 bytes long, more than the '
            '65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("u16_cr_late", lambda: b"\xff\xfe" + u16("ab\n" * 400000 + "\rcd\r\nef"), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: entry 0 (line 1) holds a line feed (LF) that does not '
            'follow a CR: the entry keeps the LF and the text after it, up to the next CR; lines '
            'end with CR LF, and an LF that belongs in an entry is written <10>',
            'strforge: {tbl}: entry 1 (line 2) of 3 would begin at byte 1,200,008, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("u16_nul_in_line", lambda: b"\xff\xfe" + u16("ab\0" + "z" * 600000 + "\ncd"), ['/cp:1252'],
     Outcome(0, True, '4cff81ebfd3177696891f027866cccb1bc9d7d15c6c6ba661425750c5c6b8191', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '2 entries, one a line; give it back CR LF line ends, which an export writes between '
            'entries and other tools keep',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the last 600,001 bytes of its line, from the NUL on, are dropped; remove the NUL, '
            'or write <0> where the entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("u16_looks_utf16", lambda: b"\xff\xfe" + u16("a\0b\0c\0d\0" * 200000), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in '
            'every other byte), and the tool reads 8-bit bytes as they stand, so nothing was '
            "imported; save the file in the game's 8-bit code page, as it was exported (code 7)"]),
     SAME),
    ("u16_nul_first", lambda: b"\xff\xfe" + u16("\0" + "a" * 600000), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file begins with a NUL byte, so it holds no lines; there '
            'is nothing to import (code 7)']),
     SAME),
    ("u16_second_mark", lambda: b"\xff\xfe" + u16("\ufeff" + "a" * 600000), ['/cp:65001'],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 600,003 bytes long, more than the '
            '65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("u16_page_mark_bytes", lambda: b"\xff\xfe" + u16("ï»¿" + "a" * 600000), ['/cp:1252'],
     Outcome(1, True, None, [
            'strforge: {tbl}: entry 0 (line 1), the last, is 600,003 bytes long, more than the '
            '65,535 that the format holds in its last entry; nothing was written (code 9)']),
     SAME),
    ("u16_lf_lines_936", lambda: b"\xff\xfe" + u16("中文\n" * 300000), ['/cp:936'],
     Outcome(1, True, None, [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '300,000 entries, one a line; give it back CR LF line ends, which an export writes '
            'between entries and other tools keep',
            'strforge: {tbl}: entry 0 (line 1) of 300,000 would begin at byte 600,002, past byte '
            '65,535, the last that a 16-bit offset can name; nothing was written (code 9)']),
     SAME),
    ("u16_small", lambda: b"\xff\xfe" + u16("ab\ncd"), ['/cp:1252'],
     Outcome(0, True, '4cff81ebfd3177696891f027866cccb1bc9d7d15c6c6ba661425750c5c6b8191', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '2 entries, one a line; give it back CR LF line ends, which an export writes between '
            'entries and other tools keep',
            'strforge: 1 warning about 1 file']),
     SAME),
    ("u16_cr_lines_nul_rest",
     lambda: b"\xff\xfe" +
      u16("ab\r\n" * 10 + "\0" + "z\r\n" * 400000), ['/cp:1252'],
     Outcome(0, True, '3327195bb0f33d93733e6bc80335034e4c1954faeb479e71038d020b0bd19bb4', [
            'strforge: {txt}: warning: line 11 begins with a NUL byte, which ends the text: the '
            'table gets 10 entries, and the 1,200,000 bytes after the NUL are not read; remove '
            'the NUL, or write <0> where an entry needs that byte',
            'strforge: 1 warning about 1 file']),
     SAME),
    ("u16_cr_lines_nul_in_lines",
     lambda: b"\xff\xfe" +
      u16(("ab\0" + "j" * 30000 + "\r\n") * 40), ['/cp:1252'],
     Outcome(0, True, '4af6ae821c1617190e923ab02f69fc2656b748baa487b7c253c0a32e36207414', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the last 30,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 1 (line 2) holds a NUL byte, which ends the entry: '
            'the last 30,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: entry 2 (line 3) holds a NUL byte, which ends the entry: '
            'the last 30,001 bytes of its line, from the NUL on, are dropped; remove the NUL, or '
            'write <0> where the entry needs that byte',
            'strforge: {txt}: warning: 37 more entries like these, up to entry 39 (line 40)',
            'strforge: 4 warnings about 1 file']),
     SAME),
    ("u16_first_line_short_cr",
     lambda: b"\xff\xfe" + u16("a\0\r\0" + "b\0" * 600000), ['/cp:1252'],
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the NUL, the last byte of its line, is dropped; remove the NUL, or write <0> where '
            'the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: the '
            'table gets 1 entry, and the 1,200,000 bytes after the NUL are not read; remove the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     SAME),
    ("u16_first_line_short_cr_lf",
     lambda: b"\xff\xfe" + u16("a\0\n\0" + "b\n" * 600000), ['/cp:1252'],
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '1 entry, one a line; give it back CR LF line ends, which an export writes between '
            'entries and other tools keep',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the NUL, the last byte of its line, is dropped; remove the NUL, or write <0> where '
            'the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: the '
            'table gets 1 entry, and the 1,200,000 bytes after the NUL are not read; remove the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: 3 warnings about 1 file']),
     SAME),
    ("u16_nul_first_looks_utf16", lambda: b"\xff\xfe" + u16("\0a" * 600000), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file begins with a NUL byte, so it holds no lines: it '
            'looks like UTF-16 big-endian text (a NUL in every other byte), and the tool reads '
            "8-bit bytes as they stand; save the file in the game's 8-bit code page, as it was "
            'exported (code 7)']),
     SAME),
    # Without a mark, through a code page, text that looks like UTF-16 is
    # cut as its bytes stand, and refused where its first line shows it.
    ("cp_utf16_no_mark_one_line", lambda: u16("ab" * 600000), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in '
            'every other byte), and the tool reads 8-bit bytes as they stand, so nothing was '
            "imported; save the file in the game's 8-bit code page, as it was exported (code 7)"]),
     SAME),
    ("cp_utf16_be_no_mark_one_line", lambda: "ab".encode("utf-16-be") * 600000, ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file begins with a NUL byte, so it holds no lines: it '
            'looks like UTF-16 big-endian text (a NUL in every other byte), and the tool reads '
            "8-bit bytes as they stand; save the file in the game's 8-bit code page, as it was "
            'exported (code 7)']),
     SAME),
    ("cp_utf16_no_mark_lf_lines", lambda: u16("ab\n" * 400000), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in '
            'every other byte), and the tool reads 8-bit bytes as they stand, so nothing was '
            "imported; save the file in the game's 8-bit code page, as it was exported (code 7)"]),
     SAME),
    ("cp_utf16_no_mark_short_first", lambda: u16("a\n" + "bc\n" * 400000), ['/cp:1252'],
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '1 entry, one a line; give it back CR LF line ends, which an export writes between '
            'entries and other tools keep',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the NUL, the last byte of its line, is dropped; remove the NUL, or write <0> where '
            'the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: the '
            'table gets 1 entry, and the 2,400,000 bytes after the NUL are not read; remove the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: 3 warnings about 1 file']),
     SAME),
    ("cp_utf16_no_mark_short_first_cr", lambda: u16("a\r\n" + "bc" * 400000), ['/cp:1252'],
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the NUL, the last byte of its line, is dropped; remove the NUL, or write <0> where '
            'the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: the '
            'table gets 1 entry, and the 1,048,572 bytes after the NUL are not read; remove the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file']),
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the NUL, the last byte of its line, is dropped; remove the NUL, or write <0> where '
            'the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: the '
            'table gets 1 entry, and the 65,532 bytes after the NUL are not read; remove the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: 2 warnings about 1 file'])),
    ("cp_utf16_no_mark_cr_lines", lambda: u16("ab\r\n" * 400000), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in '
            'every other byte), and the tool reads 8-bit bytes as they stand, so nothing was '
            "imported; save the file in the game's 8-bit code page, as it was exported (code 7)"]),
     SAME),
    ("cp_utf16_no_mark_lf_then_cr", lambda: u16("ab\n" * 400000 + "\r"), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in '
            'every other byte), and the tool reads 8-bit bytes as they stand, so nothing was '
            "imported; save the file in the game's 8-bit code page, as it was exported (code 7)"]),
     SAME),
    ("cp_utf16_like_8bit", lambda: b"a\0b\0" + b"x" * (3 * M) + b"\r\nq", ['/cp:1252'],
     Outcome(0, True, 'a38400dd68019481f75f0f95907050f526fd1a775662574ec874d74129a91831', [
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the last 3,145,731 bytes of its line, from the NUL on, are dropped; remove the NUL, '
            'or write <0> where the entry needs that byte',
            'strforge: 1 warning about 1 file']),
     SAME),
    ("cp_utf16_like_8bit_lf", lambda: b"a\0\n\0" + b"xy\n" * M, ['/cp:1252'],
     Outcome(0, True, '953c04514bb4cb987e688607a5e2ee85d6d476ab438a3ac32790d6aaa016b48c', [
            'strforge: {txt}: warning: the file holds line feeds (LF) but not a single CR: its '
            'line ends were turned into LF, so it is read with LF line ends, and the table gets '
            '1 entry, one a line; give it back CR LF line ends, which an export writes between '
            'entries and other tools keep',
            'strforge: {txt}: warning: entry 0 (line 1) holds a NUL byte, which ends the entry: '
            'the NUL, the last byte of its line, is dropped; remove the NUL, or write <0> where '
            'the entry needs that byte',
            'strforge: {txt}: warning: line 2 begins with a NUL byte, which ends the text: the '
            'table gets 1 entry, and the 3,145,728 bytes after the NUL are not read; remove the '
            'NUL, or write <0> where an entry needs that byte',
            'strforge: 3 warnings about 1 file']),
     SAME),
    ("cp_utf16_like_small", lambda: u16("ab\ncd"), ['/cp:1252'],
     Outcome(1, False, None, [
            'strforge: {txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in '
            'every other byte), and the tool reads 8-bit bytes as they stand, so nothing was '
            "imported; save the file in the game's 8-bit code page, as it was exported (code 7)"]),
     SAME),
]


class LongImportTest(TreeCase):
    def clear(self):
        for name in os.listdir(self.tree.root):
            os.unlink(os.path.join(self.tree.root, name))

    def check(self, name, outcome, source, done):
        code, out, err = done
        tbl = self.p(name + ".tbl")
        said = [line for line in err.decode("latin-1").split("\n")
                if line.startswith("strforge: ")]
        expected = [line.format(txt=source, tbl=tbl) for line in outcome.said]
        self.assertEqual(said, expected)
        self.assertEqual(code, outcome.code)
        report = [imported(source)] if outcome.imported else []
        if outcome.tbl:
            report.append(saved(tbl))
        self.assertEqual(out, BANNER + lines(*report))
        written = self.tree.files().get(name + ".tbl")
        self.assertEqual(written and hashlib.sha256(written).hexdigest(), outcome.tbl)

    def test_each_case_gives_what_a_whole_read_gives(self):
        cases = CASES + CP_CASES + LONG_LINE_CASES + MANY_LINE_CASES + UTF16_PAGE_CASES
        for name, make, options, from_file, *from_pipe in cases:
            data = make()
            with self.subTest(name, source="file"):
                self.tree.write(name + ".txt", data)
                done = self.run_tool(*options, "/i", self.p(name + ".txt"), self.p(name + ".tbl"))
                self.check(name, from_file, self.p(name + ".txt"), done)
            self.clear()
            if from_pipe and not TOOL.wine:
                outcome = from_file if from_pipe[0] == SAME else from_pipe[0]
                with self.subTest(name, source="pipe"):
                    command = [TOOL.exe, *options, "/i", "/dev/stdin", self.p(name + ".tbl")]
                    done = subprocess.run(command, cwd=self.tree.root, input=data,
                                          capture_output=True, timeout=120)
                    self.check(name, outcome, "/dev/stdin",
                               (done.returncode, done.stdout, done.stderr))
                self.clear()


def main():
    global TOOL
    TOOL, rest = parse_args(sys.argv[1:])
    TreeCase.tool = TOOL
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
