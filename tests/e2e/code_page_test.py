"""End-to-end tests of /cp: export and import through the game's code page,
on either build.

Usage: code_page_test.py EXE [--wine WINE_RUN]
"""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import TreeCase, parse_args, tbl  # noqa: E402

TOOL = None

SINGLE_BYTE = [874] + list(range(1250, 1259)) + [437, 737, 775, 850, 852, 855, 857]
SINGLE_BYTE += list(range(860, 867)) + [869, 20866, 21866]
SINGLE_BYTE += [28590 + n for n in range(1, 17) if n != 12]
DOUBLE_BYTE = [932, 936, 949, 950]


def random_tables(rng, double_byte):
    """Tables of random bytes (no "<", so no text reads as an escape): every
    byte value, and for a double-byte page every pair, in some table."""
    every_byte = bytes(range(256)).replace(b"<", b"")
    tables = [tbl(every_byte, b"x", every_byte[::-1])]
    if double_byte:
        pairs = [bytes([lead, trail]) for lead in range(0x80, 0x100) for trail in range(256)
                 if trail != ord("<")]
        for start in range(0, len(pairs), 8000):
            chunk = pairs[start:start + 8000]
            tables.append(tbl(*[b"".join(chunk[i:i + 100]) for i in range(0, len(chunk), 100)]))
    for _ in range(3):
        entries = []
        for _ in range(rng.randrange(1, 40)):
            entry = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200)))
            entries.append(entry.replace(b"<", b"x"))
        tables.append(tbl(*entries))
    return tables


class Case(TreeCase):
    def clean(self, rc, err, msg=None):
        """A run that converted everything without a warning (a batch's
        summary line aside)."""
        self.assertEqual(rc, 0, msg)
        self.assertNotIn(b"warning", err, msg)
        self.assertNotIn(b"(code", err, msg)


class RoundTripTest(Case):
    """Every page: random tables export to UTF-8 and import to the very bytes."""

    def round_trip(self, page, double_byte):
        rng = random.Random(page)
        tables = random_tables(rng, double_byte)
        for k, table in enumerate(tables):
            self.tree.write(f"{page}/in/t{k}.tbl", table)
        name = f"/cp:{page}" if page % 2 or TOOL.wine else f"--codepage={page}"
        rc, out, err = self.run_tool("/e", name, self.p(f"{page}/in/*.tbl"),
                                     self.p(f"{page}/txt"))
        self.clean(rc, err, page)
        for k in range(len(tables)):
            text = self.tree.read(f"{page}/txt/t{k}.tbl.txt")
            self.assertFalse(text.startswith(b"\xef\xbb\xbf"), page)
            decoded = text.decode("utf-8")  # UTF-8 throughout
            controls = [c for c in decoded if ord(c) < 32 or 0x7F <= ord(c) <= 0xA0]
            self.assertEqual(set(controls) - {"\r", "\n"}, set(), page)
        rc, out, err = self.run_tool("/i", self.p(f"{page}/txt/*.tbl.txt"),
                                     self.p(f"{page}/back"), "/cp:" + str(page))
        self.clean(rc, err, page)
        for k, table in enumerate(tables):
            self.assertEqual(self.tree.read(f"{page}/back/t{k}.tbl"), table, f"{page} t{k}")

    def test_single_byte_pages(self):
        for page in SINGLE_BYTE:
            with self.subTest(page=page):
                self.round_trip(page, False)

    def test_double_byte_pages_and_utf8(self):
        for page in DOUBLE_BYTE + [65001]:
            with self.subTest(page=page):
                self.round_trip(page, page != 65001)


class EditTest(Case):
    """A translator's UTF-8 edit becomes the page's bytes."""

    def test_letters_of_the_page_become_its_bytes(self):
        rows = [("1252", "Das Moor – Grüße<13><10>€",
                 b"Das Moor \x96 Gr\xfc\xdfe\r\n\x80"),
                ("866", "Болото", "Болото".encode("cp866")),
                ("koi8-r", "Болото", "Болото".encode("koi8_r")),
                ("iso-8859-7", "Βάλτος", "Βάλτος".encode("iso8859_7")),
                ("gbk", "沼泽", "沼泽".encode("gbk")),
                ("shift_jis", "沼地です", "沼地です".encode("cp932"))]
        for page, text, entry in rows:
            with self.subTest(page=page):
                self.tree.write("e.txt", ("ok\r\n" + text).encode("utf-8"))
                rc, out, err = self.run_tool("/i", "/cp:" + page, "e.txt", "e.tbl")
                self.clean(rc, err)
                self.assertEqual(self.tree.read("e.tbl"), tbl(b"ok", entry))

    def test_a_utf8_mark_is_dropped_and_utf16_with_its_mark_is_read(self):
        text = "Grüße\r\nà"
        for data in (b"\xef\xbb\xbf" + text.encode("utf-8"),
                     b"\xff\xfe" + text.encode("utf-16-le"),
                     b"\xfe\xff" + text.encode("utf-16-be")):
            with self.subTest(data=data[:2]):
                self.tree.write("m.txt", data)
                rc, out, err = self.run_tool("/i", "/cp:latin1", "m.txt", "m.tbl")
                self.clean(rc, err)
                self.assertEqual(self.tree.read("m.tbl"), tbl(b"Gr\xfc\xdfe", b"\xe0"))


class RefusedTest(Case):
    def test_a_character_outside_the_page_fails_and_writes_nothing(self):
        self.tree.write("a.txt", "first\r\nDas Moor → Grüße".encode("utf-8"))
        rc, out, err = self.run_tool("/i", "/cp:1252", "a.txt", "a.tbl")
        self.assertEqual(rc, 1)
        first = err.split(b"\n")[0].decode("utf-8")
        self.assertEqual(
            first, "strforge: " + self.p("a.txt") + ": line 2, column 10: the character U+2192 (→) "
            "is not in code page 1252 (windows-1252), so no byte of the table can stand for it, "
            "and nothing was imported; write the byte it stands for as <n>, or import with /cp: "
            "naming the code page that the game's release uses (code 10)")
        self.assertNotIn("a.tbl", self.tree.files())

    def test_bytes_that_are_no_utf8_fail(self):
        self.tree.write("a.txt", b"Gr\xfc\xdfe")
        rc, out, err = self.run_tool("/i", "/cp:1252", "a.txt", "a.tbl")
        self.assertEqual(rc, 1)
        self.assertIn(b": line 1, column 3: the byte FC is not UTF-8", err)
        self.assertNotIn("a.tbl", self.tree.files())

    def test_an_unknown_name_is_named_with_the_names_taken(self):
        self.tree.write("a.tbl", tbl(b"a"))
        rc, out, err = self.run_tool("/e", "a.tbl", "a.txt", "/cp:klingon")
        want_out, want_err, want_rc = TOOL.invalid("x")
        self.assertEqual((out, rc), (want_out, want_rc))
        said = err.split(b"\n")[0]
        self.assertTrue(said.startswith(b'strforge: "klingon" is no code page this tool knows; '
                                        b"it takes 874 and 1250 to 1258"), said)
        self.assertEqual(err.endswith(b"; and ansi, the system's ANSI code page\n"),
                         bool(TOOL.wine))
        self.assertEqual(set(self.tree.files()), {"a.tbl"})

    def test_ansi_is_the_systems_page_on_windows_only(self):
        self.tree.write("a.tbl", tbl(b"caf\xe9 \x80"))
        rc, out, err = self.run_tool("/e", "a.tbl", "a.txt", "/cp:ansi")
        if not TOOL.wine:
            self.assertEqual((out, err, rc), TOOL.invalid(
                "/cp:ansi names the system's ANSI code page, which only Windows has; name the "
                "game's code page instead, as in /cp:1252"))
            return
        self.clean(rc, err)
        by_ansi = self.tree.read("a.txt")
        same = []
        for page in DOUBLE_BYTE + [874] + list(range(1250, 1259)):
            self.run_tool("/e", "a.tbl", "b.txt", f"/cp:{page}")
            if self.tree.read("b.txt") == by_ansi:
                same.append(page)
        self.assertNotEqual(same, [])


class MarkWarningTest(Case):
    SAVED = b"is UTF-8 throughout: it was saved as UTF-8"

    def test_never_on_a_clean_export(self):
        rng = random.Random(5)
        for k, table in enumerate(random_tables(rng, False)):
            self.tree.write(f"in/t{k}.tbl", table)
        self.tree.write("in/mark.tbl", tbl(b"\xef\xbb\xbfNew G\xe4me", b"b"))
        rc, out, err = self.run_tool("/e", self.p("in/*.tbl"), self.p("txt"))
        self.assertEqual(rc, 0)
        rc, out, err = self.run_tool("/i", self.p("txt/*.tbl.txt"), self.p("back"))
        self.assertEqual(rc, 0)
        self.assertNotIn(self.SAVED, err)
        self.assertIn(b"harmless if the game's own text begins so", err)

    def test_a_file_saved_as_utf8_is_told_to_import_with_the_page(self):
        self.tree.write("u.txt", "\ufeffGrüße\r\nok".encode("utf-8"))
        rc, out, err = self.run_tool("/i", "u.txt", "u.tbl")
        self.assertEqual(rc, 0)
        self.assertIn(self.SAVED, err)
        self.assertIn(b'import it with /cp: naming the game\'s code page (such as /cp:1252), or '
                      b'save it in that code page ("ANSI" in Notepad)', err)


def main():
    global TOOL
    TOOL, rest = parse_args(sys.argv[1:])
    TreeCase.tool = TOOL
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
