"""The PO form judged by the general tools that translators use on it:
gettext's msgcat, msgfmt --check, msginit, msgmerge and msguniq, and
Translate Toolkit's pocount and its CSV and XLIFF converters. Templates are
written, and PO files read, by po_harness (tests/po_harness.cpp).

Usage: po_tools_test.py PO_HARNESS
"""

import csv
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

HARNESS = None
DATE = "1798243200"  # 2026-12-26 00:00 UTC


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, timeout=120, **kw)
    return done.returncode, done.stdout, done.stderr


def template(texts, name="menu.tbl"):
    data = b"".join(t.encode("utf-8") + b"\0" for t in texts)
    rc, out, err = run([HARNESS, "write", name, "1252", "strforge 1.00", DATE], input=data)
    assert rc == 0, err
    return out


def read(path):
    """(texts, kinds, untranslated, fuzzy), or (None, the problem's line)."""
    rc, out, _ = run([HARNESS, "read", path])
    if rc == 12:
        return None, out.decode("utf-8").strip()
    assert rc == 0, out
    lines = out.decode("ascii").splitlines()
    head = lines[0].split()
    texts, kinds = [], []
    for line in lines[1:]:
        parts = line.split(" ")
        texts.append(bytes.fromhex(parts[2] if len(parts) > 2 else "").decode("utf-8"))
        kinds.append(parts[1])
    assert int(head[1]) == len(texts)
    return texts, kinds, int(head[2]), int(head[3])


# Text of every shape that wrapping meets: words, runs of blanks, every
# ASCII punctuation mark, escapes of both kinds, line breaks anywhere.
ASCII = ([chr(c) for c in range(32, 127)] + [" "] * 12 + list("etaoin") * 4 + ["\n"] * 2 +
         ["<13>", "<9>", "<0>"])


def random_texts(rng, count, alphabet):
    texts = []
    for _ in range(count):
        length = rng.choice([0, 1, 5, 30, 66, 70, 71, 72, 76, 77, 78, 79, 120, 300])
        pool = alphabet if rng.random() < 0.5 else rng.sample(alphabet, rng.randint(2, 8))
        texts.append("".join(rng.choice(pool) for _ in range(length)))
    return texts


# Where gettext breaks lines, at their edges: the first line holds 71
# characters after `msgid "`, a later one 77; a break goes after blanks,
# never before the \n that ends a line, nor inside an escape.
EDGES = [
    "a" * 71, "a" * 72, "a" * 200,
    "a" * 70 + " b", "a" * 71 + " b", "a" * 75 + " bbb", "a" * 76 + " bbb",
    "word " * 15, "word " * 14 + "wordy", "x " * 40,
    "a" * 69 + " \"quoted\" and on", "a" * 70 + "\\" + " and on" * 3,
    "b" * 75 + " c\n", "b" * 76 + " c\n", "b " * 38 + "\n",
    "first\nsecond\n", "\n", "\n\n", "ends without\nline break",
    "  leading blanks " * 6, "trailing blanks" + " " * 80,
    "(open (paren " * 7, "well-known, hyphen-ated words; " * 4, "1,234.56 $5 100% " * 6,
    "path/to/some/file.tbl " * 5, "Press <13> to go on and on " * 4,
]


class Work(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="strforge-po-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def file(self, name, data=None):
        path = os.path.join(self.dir, name)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        return path

    def bytes_of(self, name):
        with open(self.file(name), "rb") as f:
            return f.read()


class TemplateTest(Work):
    def test_msgcat_gives_a_template_of_ascii_text_back_byte_for_byte(self):
        rng = random.Random(22)
        for texts in [EDGES, random_texts(rng, 3000, ASCII)]:
            pot = template(texts)
            path = self.file("t.pot", pot)
            rc, out, err = run(["msgcat", path])
            self.assertEqual((rc, err), (0, b""))
            if out != pot:
                for ours, theirs in zip(pot.split(b"\n\n"), out.split(b"\n\n")):
                    self.assertEqual(ours.decode(), theirs.decode())
            self.assertEqual(out, pot)

    def test_msgcat_keeps_every_message_of_other_text(self):
        rng = random.Random(7)
        other = ASCII + list("éüßœ€ЖжщЁ“”‘’–—…«»¡¿日本語のテキスト한국어")
        texts = random_texts(rng, 1000, other)
        path = self.file("t.pot", template(texts))
        self.assertEqual(read(path)[0], texts)
        rc, out, err = run(["msgcat", path, "-o", self.file("cat.pot")])
        self.assertEqual((rc, err), (0, b""))
        self.assertEqual(read(self.file("cat.pot"))[0], texts)

    def test_msgfmt_checks_the_template_warning_only_of_its_placeholders(self):
        path = self.file("t.pot", template(EDGES + ["", "same", "same", "Grüße"]))
        rc, _, err = run(["msgfmt", "--check", "-o", os.devnull, path])
        self.assertEqual(rc, 0, err)
        for line in err.decode().splitlines():
            self.assertRegex(line, r"warning: header field '[\w-]+' still has the initial default")

    def test_msginit_makes_a_po_that_every_tool_takes_without_a_word(self):
        texts = EDGES + ["", "same", "same", "Grüße – “gut”", "<13><10>"]
        pot = self.file("menu.tbl.pot", template(texts))
        po = self.file("de.po")
        rc, _, err = run(["msginit", "--no-translator", "-l", "de_DE", "-i", pot, "-o", po])
        self.assertEqual(rc, 0, err)
        header = self.bytes_of("de.po").split(b"\n\n")[0]
        self.assertIn(b"German translations for menu.tbl package.", header)
        self.assertIn(b'"Content-Type: text/plain; charset=UTF-8\\n"', header)
        self.assertIn(b'"X-Code-Page: 1252\\n"', header)
        for command in (["msgfmt", "--check", "-o", os.devnull, po],
                        ["msguniq", "-o", self.file("uniq.po"), po],
                        ["msgmerge", "--quiet", "-o", self.file("merged.po"), po, pot],
                        ["msgcat", "-o", self.file("cat.po"), po]):
            rc, _, err = run(command)
            self.assertEqual((rc, err), (0, b""), command)
        for name in ("de.po", "uniq.po", "merged.po", "cat.po"):
            got = read(self.file(name))
            self.assertEqual(got[0], texts, name)
            self.assertEqual(got[2:], (len(texts), 0), name)

    def test_pocount_counts_every_entry_as_untranslated(self):
        path = self.file("t.po", template(["one two", "three", "four five six"]))
        rc, out, err = run(["pocount", "--csv", path])
        self.assertEqual((rc, err), (0, b""))
        row = [cell.strip() for cell in list(csv.reader(out.decode().splitlines()))[-1]]
        # The file, then translated messages, their source and target words,
        # fuzzy messages and words, untranslated messages and words.
        self.assertEqual(row[1:8], ["0", "0", "0", "0", "0", "3", "6"], row)


def fill(po_bytes, translations):
    """The PO with msgstr "" of message INDEX (by its msgctxt) filled in."""
    blocks = po_bytes.rstrip(b"\n").split(b"\n\n")
    for k, block in enumerate(blocks):
        m = re.search(rb'^msgctxt "(\d+)"$', block, re.M)
        if m and int(m.group(1)) in translations:
            text = translations[int(m.group(1))]
            escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")
            assert block.endswith(b'msgstr ""')
            blocks[k] = block[:-len(b'msgstr ""')] + b'msgstr "' + escaped.encode() + b'"'
    return b"\n\n".join(blocks) + b"\n"


class TranslationTest(Work):
    def start(self, texts):
        pot = self.file("menu.tbl.pot", template(texts))
        po = self.file("fr.po")
        rc, _, err = run(["msginit", "--no-translator", "-l", "fr_FR", "-i", pot, "-o", po])
        self.assertEqual(rc, 0, err)
        return pot, po

    def test_filled_in_translations_are_read_and_the_rest_keeps_the_original(self):
        texts = ["New game", "Load game\n", "Quit", "", "Options"]
        pot, po = self.start(texts)
        filled = fill(self.bytes_of("fr.po"), {0: "Nouvelle partie", 1: "Charger\n", 4: "x"})
        # One translation marked fuzzy: its original stays.
        filled = filled.replace(b'#: menu.tbl:4\n', b'#: menu.tbl:4\n#, fuzzy\n')
        self.file("fr.po", filled)
        rc, _, err = run(["msgfmt", "--check", "-o", os.devnull, po])
        self.assertEqual((rc, err), (0, b""))
        got = read(po)
        self.assertEqual(got[0], ["Nouvelle partie", "Charger\n", "Quit", "", "Options"])
        self.assertEqual(got[1], ["t", "t", "u", "u", "f"])
        self.assertEqual(got[2:], (3, 1))

    def test_msgmerge_across_a_patch_keeps_what_did_not_change(self):
        old = ["New game", "Load game", "Quit", "Sound volume", "Music"]
        pot, po = self.start(old)
        french = {0: "Nouvelle partie", 1: "Charger une partie", 2: "Quitter",
                  3: "Volume du son", 4: "Musique"}
        self.file("fr.po", fill(self.bytes_of("fr.po"), french))
        # The patch changes two originals and appends two entries.
        new = ["New game", "Load saved game", "Quit", "Sound effects volume", "Music",
               "Credits", "Quit"]
        self.file("menu.tbl.pot", template(new))
        merged = self.file("merged.po")
        rc, _, err = run(["msgmerge", "--quiet", "-o", merged, po, pot])
        self.assertEqual((rc, err), (0, b""))
        rc, _, err = run(["msgfmt", "--check", "-o", os.devnull, merged])
        self.assertEqual((rc, err), (0, b""))
        texts, kinds, untranslated, fuzzy = read(merged)
        self.assertEqual(texts, ["Nouvelle partie", "Load saved game", "Quitter",
                                 "Sound effects volume", "Musique", "Credits", "Quit"])
        self.assertEqual([k == "t" for k in kinds], [True, False, True, False, True, False, False])
        self.assertEqual(untranslated, 4)
        # msgmerge marks a changed original's old translation fuzzy.
        self.assertGreaterEqual(fuzzy, 1)

    def test_spreadsheet_and_cat_tool_round_trips_import_as_they_were(self):
        # Without the template, the converters keep only the references, and
        # give messages of the same text a context of the form TABLE:INDEX.
        texts = ["Hello", "Two\nlines\n", "Hello", "", "Same", "Same", 'A "quote" here',
                 "Grüße <13>"]
        # po2csv writes a backslash twice, and csv2po reads both; with the
        # template (-t) csv2po takes each msgid from there.
        with_backslash = texts + ["back\\slash \\n"]
        cases = [("po2csv", "csv2po", "csv", texts, []),
                 ("po2csv", "csv2po", "csv", with_backslash, ["-t", "TEMPLATE"]),
                 ("po2xliff", "xliff2po", "xlf", with_backslash, [])]
        for there, back, ext, case, options in cases:
            with self.subTest(ext=ext, options=options):
                pot, po = self.start(case)
                middle = self.file("fr." + ext)
                again = self.file("fr-again.po")
                options = [pot if o == "TEMPLATE" else o for o in options]
                for command in ([there, "--progress", "none", po, middle],
                                [back, "--progress", "none"] + options + [middle, again]):
                    rc, _, err = run(command)
                    self.assertEqual(rc, 0, err)
                if not options:
                    self.assertNotIn(b'msgctxt "1"', self.bytes_of("fr-again.po"))
                got = read(again)
                self.assertEqual(got[0], case)
                self.assertEqual(got[2], len(case))

    def test_a_translation_made_in_the_spreadsheet_is_read(self):
        texts = ["Hello", "Hello", "Bye"]
        pot, po = self.start(texts)
        sheet = self.file("fr.csv")
        rc, _, err = run(["po2csv", "--progress", "none", po, sheet])
        self.assertEqual(rc, 0, err)
        with open(sheet, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        targets = {"menu.tbl:0": "Bonjour", "menu.tbl:1": "Salut", "menu.tbl:2": "Au revoir"}
        for row in rows[1:]:
            row[2] = targets[row[0]]
        with open(sheet, "w", newline="", encoding="utf-8") as f:
            csv.writer(f, quoting=csv.QUOTE_ALL).writerows(rows)
        back = self.file("back.po")
        rc, _, err = run(["csv2po", "--progress", "none", sheet, back])
        self.assertEqual(rc, 0, err)
        self.assertEqual(read(back)[:3], (["Bonjour", "Salut", "Au revoir"], ["t"] * 3, 0))


HEAD = ('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
        '"Language: fr\\n"\n\n')  # lines 1 to 5

# name, the file after HEAD (which begins at line 6), whether msgfmt --check
# refuses it as well, and the start of the problem's line.
MALFORMED = [
    ("unterminated string", 'msgctxt "0"\nmsgid "abc\nmsgstr ""\n', True,
     "line 7, column 7 (entry 0): a string runs into the end of its line"),
    ("string at the end of the file", 'msgctxt "0"\nmsgid "abc', True,
     "line 7, column 7 (entry 0): a string runs into the end of the file"),
    ("unknown escape", 'msgctxt "0"\nmsgid "a\\qb"\nmsgstr ""\n', True,
     'line 7, column 9 (entry 0): "\\q" is no escape'),
    ("no msgstr", 'msgctxt "0"\nmsgid "abc"\n\nmsgctxt "1"\nmsgid "d"\nmsgstr ""\n', True,
     "line 7 (entry 0): the message has no msgstr"),
    ("comment inside a message", 'msgctxt "0"\nmsgid "a"\n# c\nmsgstr "x"\n', True,
     "line 7 (entry 0): the message has no msgstr"),
    ("msgctxt without msgid", 'msgctxt "0"\nmsgstr ""\n', True,
     "line 6 (entry 0): msgctxt is not followed by msgid"),
    ("keyword without a string", 'msgctxt "0"\nmsgid\nmsgstr "x"\n', True,
     "line 7 (entry 0): msgid is not followed by a string"),
    ("unknown keyword", 'msgctxt "0"\nmsgid "a"\nmsgstr ""\nmsgfoo "x"\n', True,
     'line 9, column 1: "msgfoo" is no keyword'),
    ("same message twice", 'msgctxt "0"\nmsgid "a"\nmsgstr ""\n\nmsgctxt "0"\nmsgid "a"\n'
     'msgstr ""\n', True, "line 10 (entry 0): the message is there twice, the first time at "
     "line 6"),
    ("obsolete copy of a message", '#~ msgctxt "0"\n#~ msgid "a"\n#~ msgstr "x"\n\n'
     'msgctxt "0"\nmsgid "a"\nmsgstr ""\n', True, "line 10 (entry 0): the message is there "
     "twice"),
    ("obsolete in part", '#~ msgctxt "0"\nmsgid "a"\nmsgstr "x"\n', True,
     "line 7 (entry 0): the message is marked obsolete (#~) only in part"),
    ("plural", 'msgctxt "0"\nmsgid "a"\nmsgid_plural "as"\nmsgstr[0] "x"\nmsgstr[1] "y"\n',
     True, "line 8 (entry 0): a plural message"),
    ("not UTF-8", 'msgctxt "0"\nmsgid "ab\udcff"\nmsgstr ""\n', True,
     "line 7, column 10: bytes that are not UTF-8"),
    ("translation loses the final line break", 'msgctxt "0"\nmsgid "abc\\n"\nmsgstr "x"\n',
     True, "line 8 (entry 0): msgid and msgstr do not both end with \\n"),
    ("translation adds a leading line break", 'msgctxt "0"\nmsgid "abc"\nmsgstr "\\nx"\n',
     True, "line 8 (entry 0): msgid and msgstr do not both begin with \\n"),
    ("domain", 'domain "x"\nmsgctxt "0"\nmsgid "a"\nmsgstr ""\n', True,
     "line 6: a domain directive"),
    ("stray character", 'msgctxt "0"\nmsgid "a"\nmsgstr "" }\n', True,
     "line 8, column 11: \"}\" where the PO format does not take it"),
    ("a NUL byte", 'msgctxt "0"\nmsgid "a\0b"\nmsgstr ""\n', False,
     "line 7, column 9 (entry 0): a NUL byte"),
    ("context that is no index", 'msgctxt "menu"\nmsgid "a"\nmsgstr ""\n', False,
     'line 6: msgctxt "menu" tells no entry'),
    ("no index at all", '#: menu.tbl\nmsgid "a"\nmsgstr ""\n', False,
     "line 7: the message has no msgctxt, and no"),
    ("references that disagree", '#: a.tbl:1 b.tbl:2\nmsgid "a"\nmsgstr ""\n', False,
     "line 7: the message has no msgctxt"),
    ("index twice", 'msgctxt "0"\nmsgid "a"\nmsgstr ""\n\nmsgctxt "0"\nmsgid "b"\nmsgstr ""\n',
     False, "line 10 (entry 0): a second message for entry 0; the first is at line 6"),
    ("index missing", 'msgctxt "0"\nmsgid "a"\nmsgstr ""\n\nmsgctxt "2"\nmsgid "b"\n'
     'msgstr ""\n', False, "line 10: there is no message for entry 1: the file holds 2 "
     "messages, and this one is for entry 2"),
    ("another charset", None, False, 'line 1: the header names the charset "ISO-8859-1"'),
    ("byte-order mark", None, True, "line 1, column 1: the file begins with EF BB BF"),
    ("no messages", "", False, "the file holds no message"),
]


class MalformedTest(Work):
    def test_each_fault_is_refused_with_its_line_as_msgfmt_refuses_it(self):
        for name, body, msgfmt_refuses, problem in MALFORMED:
            with self.subTest(name):
                if name == "another charset":
                    data = HEAD.replace("UTF-8", "ISO-8859-1").encode() + b'msgctxt "0"\n' \
                        b'msgid "\xe9"\nmsgstr ""\n'
                elif name == "byte-order mark":
                    data = b"\xef\xbb\xbf" + HEAD.encode() + b'msgctxt "0"\nmsgid ""\nmsgstr ""\n'
                else:
                    data = (HEAD + body).encode("utf-8", "surrogateescape")
                path = self.file("bad.po", data)
                got = read(path)
                self.assertIsNone(got[0], got)
                self.assertTrue(got[1].startswith(problem), got[1])
                rc, _, err = run(["msgfmt", "--check", "-o", os.devnull, path])
                self.assertEqual(rc != 0, msgfmt_refuses, err)


def main():
    global HARNESS
    HARNESS = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=1)


if __name__ == "__main__":
    main()
