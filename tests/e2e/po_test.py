"""End-to-end tests of the PO form, /po with /cp:, on either build: a tree of
tables exported to templates, translations started with msginit, filled in,
checked and imported, kept across a patch of the game with msgmerge; and
each malformed file refused with its line, writing nothing.

Usage: po_test.py EXE [--wine WINE_RUN]
"""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import (BANNER, INVALID, TreeCase, batch_summary, parse_args, exported,  # noqa: E402
                  imported, lines, loaded, saved, tbl)

TOOL = None

# Two tables of a release in code page 1252: letters beyond ASCII, a line
# break, a CR, quotes and a backslash, a long line, a text twice.
MENU = [b"New game", b"Load game", b"Options", b"Gr\xfc\xdfe \x96 sch\xf6n",
        b"Two\nlines\n", b"Press any key\r\n", b'Say "hi" \\ back', b"Quit", b"Quit",
        b"The moor stretches out before you, grey and silent, and the path is lost in the "
        b"mist; only the crows know the way."]
ITEMS = [b"Sword", b"Shield", b"\x80 100", b"Potion of healing"]

FRENCH = {"New game": "Nouvelle partie", "Load game": "Charger une partie",
          "Options": "Options", "Quit": "Quitter", "Sword": "\u00c9p\u00e9e",
          "Shield": "Bouclier", "Two\nlines\n": "Deux\nlignes\n"}


def run(args, **kw):
    done = subprocess.run(args, capture_output=True, timeout=120, **kw)
    return done.returncode, done.stdout, done.stderr


def fill(po, translations):
    """The PO text with the msgstr of each message whose msgid (one line)
    `translations` knows filled in."""
    def escape(text):
        return text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")

    def one(block):
        m = re.search(r'^msgid ((?:".*"\n)+)msgstr ""\n?\Z', block + "\n", re.M)
        if not m:
            return block
        msgid = "".join(re.findall(r'^"(.*)"$', m.group(1), re.M))
        for original, translation in translations.items():
            if escape(original) == msgid:
                return block[:block.rindex('msgstr ""')] + f'msgstr "{escape(translation)}"'
        return block
    return "\n\n".join(one(b) for b in po.rstrip("\n").split("\n\n")) + "\n"


class Case(TreeCase):
    def run_tool(self, *args):
        """The tool, with the "/" of relative paths as its separator."""
        args = [a if a.startswith("/") or a.startswith("-") else a.replace("/", TOOL.sep)
                for a in args]
        return TOOL.run(args, cwd=self.tree.root)

    def text(self, rel):
        return self.tree.read(rel).decode("utf-8")

    def diagnostics(self, err):
        got = err.decode("utf-8").split("\n")
        self.assertEqual(got[-1], "", err)
        return [line[len("strforge: "):] for line in got[:-1]]

    def quiet(self, *command, says=""):
        """Runs a gettext tool, which must say nothing else at all."""
        rc, _, err = run(list(command), cwd=self.tree.root)
        self.assertEqual((rc, err.decode()), (0, says), command)


class TranslationTest(Case):
    def export_game(self, out):
        rc, out_lines, err = self.run_tool("/e", "/po", "/cp:1252", "game/*.tbl", out)
        self.assertEqual(rc, 0, err)
        return out_lines, err

    def test_a_translation_from_templates_to_tables_and_across_a_patch(self):
        self.tree.write("game/menu.tbl", tbl(*MENU))
        self.tree.write("game/sub/items.tbl", tbl(*ITEMS))
        out, err = self.export_game("tr")
        self.assertEqual(out, BANNER + lines(
            loaded(self.p("game/menu.tbl")),
            exported(self.p("game/menu.tbl"), self.p("tr/menu.tbl.pot")),
            loaded(self.p("game/sub/items.tbl")),
            exported(self.p("game/sub/items.tbl"), self.p("tr/sub/items.tbl.pot"))))
        pot = self.text("tr/menu.tbl.pot")
        self.assertIn('"Project-Id-Version: menu.tbl\\n"', pot)
        self.assertIn('"X-Code-Page: windows-1252\\n"', pot)
        self.assertIn('"X-Generator: strforge ', pot)
        self.assertIn('#: menu.tbl:3\nmsgctxt "3"\nmsgid "Gr\u00fc\u00dfe \u2013 sch\u00f6n"\n'
                      'msgstr ""\n', pot)
        self.assertIn('msgid "Press any key<13>\\n"', pot)
        for name in ("menu.tbl.pot", "sub/items.tbl.pot"):
            path = self.tree.at("tr/" + name)
            # msgcat gives the template back byte for byte, and msgfmt
            # warns only of the placeholders a translator fills in.
            rc, cat, err = run(["msgcat", path])
            self.assertEqual((rc, err), (0, b""))
            self.assertEqual(cat, self.tree.read("tr/" + name))
            rc, _, err = run(["msgfmt", "--check", "-o", os.devnull, path])
            self.assertEqual(rc, 0, err)
            for line in err.decode().splitlines():
                self.assertIn("still has the initial default value", line)

        # The templates themselves import as the very bytes of the tables.
        rc, out, err = self.run_tool("/i", "/po", "/cp:1252", "tr/*.tbl.pot", "back")
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.tree.read("back/menu.tbl"), tbl(*MENU))
        self.assertEqual(self.tree.read("back/sub/items.tbl"), tbl(*ITEMS))
        self.assertEqual(self.diagnostics(err), [
            f"{self.p('tr/menu.tbl.pot')}: 10 of 10 entries untranslated, 0 of them fuzzy: "
            "the original text kept",
            f"{self.p('tr/sub/items.tbl.pot')}: 4 of 4 entries untranslated, 0 of them fuzzy: "
            "the original text kept",
            # Information, not warnings: none is counted.
            batch_summary(2, 2)])

        # A translation begins with msginit, which msgfmt then takes without
        # a word; it is filled in, checked and imported.
        for name in ("menu.tbl", "sub/items.tbl"):
            os.makedirs(os.path.dirname(self.tree.at("fr/" + name)), exist_ok=True)
            self.quiet("msginit", "--no-translator", "-l", "fr_FR", "-i", f"tr/{name}.pot",
                       "-o", f"fr/{name}.po", says=f"Created fr/{name}.po.\n")
            self.quiet("msgfmt", "--check", "-o", os.devnull, f"fr/{name}.po")
            self.tree.write(f"fr/{name}.po",
                            fill(self.text(f"fr/{name}.po"), FRENCH).encode("utf-8"))
            self.quiet("msgfmt", "--check", "-o", os.devnull, f"fr/{name}.po")
        before = self.tree.files()
        rc, out, err = self.run_tool("/i", "/po", "/cp:1252", "/check", "/strict", "fr/*.tbl.po",
                                     "game-fr")
        self.assertEqual(self.tree.files(), before)
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.diagnostics(err)[-1], batch_summary(2, 2, checked=True))
        rc, out, err = self.run_tool("/i", "/po", "/cp:1252", "fr/*.tbl.po", "game-fr")
        self.assertEqual(rc, 0, err)
        self.assertEqual(self.diagnostics(err), [
            f"{self.p('fr/menu.tbl.po')}: 4 of 10 entries untranslated, 0 of them fuzzy: "
            "the original text kept",
            f"{self.p('fr/sub/items.tbl.po')}: 2 of 4 entries untranslated, 0 of them fuzzy: "
            "the original text kept",
            batch_summary(2, 2)])
        self.assertEqual(self.tree.read("game-fr/menu.tbl"), tbl(
            b"Nouvelle partie", b"Charger une partie", b"Options", MENU[3], b"Deux\nlignes\n",
            MENU[5], MENU[6], b"Quitter", b"Quitter", MENU[9]))
        self.assertEqual(self.tree.read("game-fr/sub/items.tbl"),
                         tbl(b"\xc9p\xe9e", b"Bouclier", ITEMS[2], ITEMS[3]))

        # A patch of the game changes two texts in place and appends two.
        patched = list(MENU)
        patched[1] = b"Load saved game"
        patched[7] = b"Quit to desktop"
        patched += [b"Credits", b"New game"]
        self.tree.write("game/menu.tbl", tbl(*patched))
        self.export_game("tr")
        self.quiet("msgmerge", "--quiet", "-U", "--backup=off", "fr/menu.tbl.po",
                   "tr/menu.tbl.pot")
        self.quiet("msgfmt", "--check", "-o", os.devnull, "fr/menu.tbl.po")
        rc, out, err = self.run_tool("/i", "/po", "/cp:1252", "/strict", "fr/menu.tbl.po",
                                     "game-fr/menu.tbl")
        self.assertEqual(rc, 0, err)
        got = self.tree.read("game-fr/menu.tbl")
        self.assertEqual(got, tbl(
            b"Nouvelle partie", b"Load saved game", b"Options", MENU[3], b"Deux\nlignes\n",
            MENU[5], MENU[6], b"Quit to desktop", b"Quitter", MENU[9], b"Credits",
            # A new message with an old text is matched as fuzzy.
            b"New game"))
        # The changed originals' old translations came back as fuzzy ones.
        note = self.diagnostics(err)
        self.assertEqual(len(note), 1, note)
        self.assertRegex(note[0], r": 8 of 12 entries untranslated, [1-9] of them fuzzy: "
                                  r"the original text kept\Z")


class FormTest(Case):
    def test_without_a_code_page_the_line_is_refused_with_the_reason(self):
        self.tree.write("a.tbl", tbl(b"x"))
        rc, out, err = self.run_tool("/e", "/po", "a.tbl", "a.tbl.pot")
        self.assertEqual(rc, 2 if not TOOL.wine else 0)
        self.assertEqual(set(self.tree.files()), {"a.tbl"})
        self.assertIn(b"/po needs /cp:NAME, the game's code page", err)
        self.assertIn(INVALID, out + err)

    def test_a_batch_import_takes_the_suffixes_off_and_warns_of_other_names(self):
        self.tree.write("a.tbl", tbl(b"Alpha"))
        rc, _, err = self.run_tool("/e", "/po", "/cp:utf-8", "a.tbl", "a.tbl.pot")
        self.assertEqual(rc, 0, err)
        pot = self.tree.read("a.tbl.pot")
        self.tree.write("in/a.tbl.pot", pot)
        self.tree.write("in/b.tbl.po", pot)
        self.tree.write("in/notes.po", pot)
        rc, out, err = self.run_tool("/i", "--po" if not TOOL.wine else "/po", "/cp:utf-8",
                                     "in/*.po*", "out")
        self.assertEqual(rc, 0, err)
        self.assertEqual({k for k in self.tree.files() if k.startswith("out")},
                         {os.path.join("out", n) for n in ("a.tbl", "b.tbl", "notes")})
        self.assertIn(f'{self.p("in/notes.po")}: warning: it is written as '
                      f'"{self.p("out/notes")}", a name that does not end in .tbl, so it is '
                      'probably not a string table\'s text; a mask such as "*.tbl.po" leaves '
                      "such files out", err.decode())

    def test_the_count_of_entries_that_kept_their_original(self):
        head = 'msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'
        rows = [('msgctxt "0"\nmsgid "a"\nmsgstr "A"\n\nmsgctxt "1"\nmsgid "b"\nmsgstr ""\n',
                 "1 of 2 entries untranslated, 0 of them fuzzy"),
                ('#, fuzzy\nmsgctxt "0"\nmsgid "a"\nmsgstr "A"\n', "1 of 1 entry untranslated, "
                 "1 of them fuzzy"),
                ('msgctxt "0"\nmsgid "a"\nmsgstr "A"\n', None)]
        for body, note in rows:
            with self.subTest(note):
                self.tree.write("t.tbl.po", (head + body).encode())
                rc, _, err = self.run_tool("/i", "/po", "/cp:1252", "/strict", "t.tbl.po", "t.tbl")
                self.assertEqual(rc, 0, err)
                want = [f"{self.p('t.tbl.po')}: {note}: the original text kept"] if note else []
                self.assertEqual(self.diagnostics(err), want)

    def test_an_export_warns_of_text_that_reads_as_an_escape(self):
        self.tree.write("a.tbl", tbl(b"Press <65>", b"Fine"))
        rc, _, err = self.run_tool("/e", "/po", "/cp:1252", "a.tbl", "a.pot")
        self.assertEqual(rc, 0, err)
        self.assertIn(f'{self.p("a.tbl")}: warning: entry 0 holds "<65>", which an import '
                      'turns into a byte: "Press <65>"', err.decode())


HEAD = ('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n'
        'msgctxt "0"\nmsgid "Quit"\nmsgstr "Quitter"\n\n')  # lines 1 to 8

MALFORMED = [
    ('msgctxt "1"\nmsgid "Load\nmsgstr ""\n', 12,
     "line 10, column 7 (entry 1): a string runs into the end of its line"),
    ('msgctxt "1"\nmsgid "Load"\nmsgid_plural "Loads"\nmsgstr[0] ""\n', 12,
     "line 11 (entry 1): a plural message"),
    ('msgctxt "0"\nmsgid "Again"\nmsgstr ""\n', 12,
     "line 9 (entry 0): a second message for entry 0; the first is at line 5"),
    ('msgctxt "2"\nmsgid "Far"\nmsgstr ""\n', 12,
     "line 9: there is no message for entry 1: the file holds 2 messages"),
    ('msgctxt "1"\nmsgid "Arrow"\nmsgstr "\u2192 Pfeil"\n', 10,
     "line 11, column 9 (entry 1): the character U+2192 (\u2192) is not in code page 1252 "
     "(windows-1252)"),
]


class MalformedTest(Case):
    def test_each_fault_fails_with_its_line_and_writes_nothing(self):
        for body, code, problem in MALFORMED:
            with self.subTest(problem):
                self.tree.write("bad.tbl.po", (HEAD + body).encode("utf-8"))
                self.tree.write("old.tbl", b"old")
                before = self.tree.files()
                rc, out, err = self.run_tool("/i", "/po", "/cp:1252", "bad.tbl.po", "old.tbl")
                self.assertEqual(rc, 1)
                self.assertEqual(out, BANNER)
                self.assertEqual(self.tree.files(), before)
                got = err.decode("utf-8").split("\n")
                self.assertEqual(got[-2], "Vexmoor TBL file exception")
                self.assertTrue(got[0].startswith(f"strforge: {self.p('bad.tbl.po')}: {problem}"),
                                got[0])
                self.assertTrue(got[0].endswith(f"(code {code})"), got[0])


def main():
    global TOOL
    TOOL, rest = parse_args(sys.argv[1:])
    TreeCase.tool = TOOL
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
