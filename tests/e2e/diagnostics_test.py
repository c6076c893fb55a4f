"""End-to-end tests of the diagnostics on standard error: the line that
explains each failure code, and the warnings about what a round trip would
lose. Standard output, standard error and the files left behind are each
compared byte for byte, and separately: the two streams are buffered
differently, so their interleaving is not a thing to test.

Usage: diagnostics_test.py EXE [--wine WINE_RUN]
"""

import contextlib
import errno
import os
import re
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import (BANNER, Tree, batch_summary, parse_args, exported, imported,  # noqa: E402
                  lines, loaded, missing, saved, saved_with_error, summary, tbl)

TOOL = None

REPORT = re.compile(r"Exception Exception in module .+ at [0-9A-F]{8}\.\Z")
MESSAGE = "Vexmoor TBL file exception"

# Holds a file open for writing until a second file appears, after it has
# made a first one to say that it holds it. Wine keeps the share modes of
# all its processes, so the tool's open for reading then fails.
HOLD_JS = b"""
var fso = new ActiveXObject("Scripting.FileSystemObject");
var held = fso.OpenTextFile(WScript.Arguments(0), 8);
fso.CreateTextFile(WScript.Arguments(1)).Close();
var start = new Date().getTime();
while (!fso.FileExists(WScript.Arguments(2)) && new Date().getTime() - start < 60000) {}
held.Close();
"""







def system_reason(kind):
    """The system's words for the failures these tests provoke."""
    if TOOL.wine:
        return {"busy": "Sharing violation (system error 32)",
                "long name": "File not found (system error 2)",  # too long a name for POSIX
                "no directory": "Path not found (system error 3)",
                "wildcard directory": "Invalid name (system error 123)"}[kind]
    number = {"busy": errno.ENXIO, "long name": errno.ENAMETOOLONG, "no directory": errno.ENOENT,
              "wildcard directory": errno.ENOENT}[kind]
    return f"{os.strerror(number)} (system error {number})"


def path_limit():
    """The longest path the build's file calls take."""
    return 259 if TOOL.wine else 4095


def head(count, *offsets):
    data = count.to_bytes(2, "little")
    for offset in offsets:
        data += offset.to_bytes(2, "little")
    return data


class Case(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)

    def reset(self):
        """Empties the tree for the next case of a table."""
        for name in os.listdir(self.tree.root):
            path = self.tree.at(name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)

    def p(self, rel):
        """The tool's spelling of a path in the tree."""
        return TOOL.path(self.tree.at(rel))

    def rel(self, rel):
        """A relative path as typed on the tool's command line."""
        return rel.replace("/", TOOL.sep)

    def run_tool(self, *args):
        return TOOL.run(args, cwd=self.tree.root)

    def diagnostics(self, stderr, code, report=None):
        """The diagnostic lines of standard error, without their prefix;
        below them the report's two lines unchanged when the run failed
        (`report`, by default for exit code 1), and nothing else."""
        got = stderr.decode("latin-1").split("\n")
        self.assertEqual(got[-1], "", stderr)  # every line ends with LF
        got = got[:-1]
        if code == 1 if report is None else report:
            self.assertGreaterEqual(len(got), 2, stderr)
            self.assertRegex(got[-2], REPORT)
            self.assertEqual(got[-1], MESSAGE)
            got = got[:-2]
        for line in got:
            self.assertTrue(line.startswith("strforge: "), line)
            self.assertFalse(re.search(r"[\x00-\x1f\x7f]", line), line)
        return [line[len("strforge: "):] for line in got]

    def check(self, args, stdout, stderr, code, files=None, report=None):
        rc, out, err = self.run_tool(*args)
        self.assertEqual(out, BANNER + lines(*stdout))
        self.assertEqual(rc, code, err)
        self.assertEqual(self.diagnostics(err, code, report), stderr)
        if files is not None:
            self.assertEqual(self.tree.files(), files)

    @contextlib.contextmanager
    def unopenable(self, rel, data):
        """A file that exists but cannot be opened for reading: a socket on
        POSIX; under Wine a file that another process holds open for
        writing."""
        if not TOOL.wine:
            with socket.socket(socket.AF_UNIX) as s:
                s.bind(self.tree.at(rel))
            yield
            return
        self.tree.write(rel, data)
        helper = Tree()
        self.addCleanup(helper.close)
        script = helper.write("hold.js", HOLD_JS)
        held, release = helper.at("held"), helper.at("release")
        holder = subprocess.Popen(
            [TOOL.wine, "cscript", "//nologo", TOOL.path(script), self.p(rel),
             TOOL.path(held), TOOL.path(release)],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            while not os.path.exists(held):
                self.assertIsNone(holder.poll(), "the holder ended early")
                self.assertLess(time.monotonic(), deadline, "the holder never held the file")
                time.sleep(0.05)
            yield
        finally:
            with open(release, "wb"):
                pass
            holder.wait(timeout=60)


class FailureLineTest(Case):
    """One line above the report for every failure code."""

    def test_damaged_and_unwritable(self):
        big = "a" * 70000
        cases = [
            # name, source files, arguments, report lines, diagnostic line
            ("2: offsets not rising", {"a.tbl": head(2, 6, 6) + b"ab"},
             ["/e", "a.tbl", "a.txt"], [],
             "{a.tbl}: offset 1 (6) is not greater than offset 0 (6); the file is damaged "
             "(code 2)"),
            ("3: offset at the file size", {"a.tbl": head(13, *range(28, 40), 2048) +
                                            b"x" * 2020},
             ["/e", "a.tbl", "a.txt"], [],
             "{a.tbl}: offset 12 (2,048) is not smaller than the file size (2,048); the file "
             "is damaged (code 3)"),
            ("4: one byte", {"a.tbl": b"\x05"}, ["/e", "a.tbl", "a.txt"], [],
             "{a.tbl}: the file is 1 byte long, too short to hold the count of entries "
             "(2 bytes); the file is damaged (code 4)"),
            ("4: shorter than its offsets", {"a.tbl": head(3000) + b"x" * 1998},
             ["/e", "a.tbl", "a.txt"], [],
             "{a.tbl}: the file is 2,000 bytes long, shorter than the 6,002 bytes that its "
             "count (3,000 entries) and offsets take; the file is damaged (code 4)"),
            ("6: no directory for the .tbl", {"a.txt": b"x"}, ["/i", "a.txt", "no/a.tbl"],
             [imported("{a.txt}")],
             "{no/a.tbl}: cannot write the file: " + system_reason("no directory") +
             " (code 6)"),
            ("7: an empty text file", {"a.txt": b""}, ["/i", "a.txt", "a.tbl"], [],
             "{a.txt}: the text file is empty; there is nothing to import (code 7)"),
            ("7: a text file that begins with NUL", {"a.txt": b"\x00a\r\nb"},
             ["/i", "a.txt", "a.tbl"], [],
             "{a.txt}: the text file begins with a NUL byte, so it holds no lines; there is "
             "nothing to import (code 7)"),
            ("7: UTF-16 big-endian without a byte-order mark",
             {"a.txt": "New Game\r\nQuit".encode("utf-16-be")}, ["/i", "a.txt", "a.tbl"], [],
             "{a.txt}: the text file begins with a NUL byte, so it holds no lines: it looks like "
             "UTF-16 big-endian text (a NUL in every other byte), and the tool reads 8-bit bytes "
             "as they stand; save the file in the game's 8-bit code page, as it was exported "
             "(code 7)"),
            # What Notepad saves as "Unicode" and Windows PowerShell 5's ">" writes.
            ("7: UTF-16 little-endian with its byte-order mark",
             {"a.txt": utf16_with_mark(GAME_TXT)}, ["/i", "a.txt", "a.tbl"], [],
             "{a.txt}: the text file is UTF-16 little-endian text (it begins with the byte-order "
             "mark FF FE and line 1 has a NUL in every other byte), and the tool reads 8-bit "
             "bytes as they stand, so nothing was imported; save the file in the game's 8-bit "
             "code page, as it was exported (code 7)"),
            ("7: UTF-16 little-endian without a byte-order mark",
             {"a.txt": "New Game\r\nQuit".encode("utf-16-le")}, ["/i", "a.txt", "a.tbl"], [],
             "{a.txt}: the text file is UTF-16 little-endian text (line 1 has a NUL in every "
             "other byte), and the tool reads 8-bit bytes as they stand, so nothing was "
             "imported; save the file in the game's 8-bit code page, as it was exported "
             "(code 7)"),
            ("7: UTF-16 big-endian with its byte-order mark",
             {"a.txt": "\ufeffNew Game\r\nQuit".encode("utf-16-be")}, ["/i", "a.txt", "a.tbl"],
             [],
             "{a.txt}: the text file is UTF-16 big-endian text (it begins with the byte-order "
             "mark FE FF and line 1 has a NUL in every other byte), and the tool reads 8-bit "
             "bytes as they stand, so nothing was imported; save the file in the game's 8-bit "
             "code page, as it was exported (code 7)"),
            ("8: no directory for the .txt", {"a.tbl": tbl(b"x")}, ["/e", "a.tbl", "no/a.txt"],
             [loaded("{a.tbl}")],
             "{no/a.txt}: cannot write the text file: " + system_reason("no directory") +
             " (code 8)"),
            ("9: an entry past 16-bit offsets",
             {"a.txt": (big + "\r\nb").encode()}, ["/i", "a.txt", "a.tbl"],
             [imported("{a.txt}")],
             "{a.tbl}: entry 1 (line 2) of 2 would begin at byte 70,006, past byte 65,535, "
             "the last that a 16-bit offset can name; nothing was written (code 9)"),
            ("9: a last entry too long",
             {"a.txt": b"a\r\n" + b"b" * 65536}, ["/i", "a.txt", "a.tbl"],
             [imported("{a.txt}")],
             "{a.tbl}: entry 1 (line 2), the last, is 65,536 bytes long, more than the 65,535 "
             "that the format holds in its last entry; nothing was written (code 9)"),
        ]
        def fill(text):
            return re.sub(r"\{([^}]+)\}", lambda m: self.p(m.group(1)), text)

        for name, sources, args, stdout, line in cases:
            with self.subTest(name):
                self.reset()
                for rel, data in sources.items():
                    self.tree.write(rel, data)
                self.check([args[0]] + [self.rel(a) for a in args[1:]],
                           [fill(s) for s in stdout], [fill(line)], 1, files=sources)

    def test_sources_that_cannot_be_opened(self):
        # LoadTbl's own code 1 (no file at all) cannot happen here: the
        # driver reports a missing source before it loads.
        cases = [
            ("1: a text file", "a.txt", b"x", ["/i", "a.txt", "a.tbl"],
             "cannot open the text file for reading: {} (code 1)"),
            ("5: a .tbl file", "a.tbl", tbl(b"x"), ["/e", "a.tbl", "a.txt"],
             "cannot open the file for reading: {} (code 5)"),
        ]
        for name, source, data, args, words in cases:
            with self.subTest(name):
                self.reset()
                with self.unopenable(source, data):
                    self.check(args, [],
                               [self.p(source) + ": " + words.format(system_reason("busy"))], 1)
                self.assertEqual(os.listdir(self.tree.root), [source])

    def test_control_bytes_in_a_name_are_escaped(self):
        if TOOL.wine:
            self.skipTest("Windows names hold no control bytes")
        self.tree.write("a\n\x1b[2Jb.tbl", b"\x05")
        self.check(["/e", "a\n\x1b[2Jb.tbl", "a.txt"], [],
                   [self.p("a<10><27>[2Jb.tbl") + ": the file is 1 byte long, too short to "
                    "hold the count of entries (2 bytes); the file is damaged (code 4)"], 1)


IS_SOURCE = ("{}: the destination is the source file itself (\"{}\"), which the save would "
             "destroy; nothing was written (code {})")
WRITTEN_BEFORE = ("{}: this run has already written this file, converted from \"{}\"; "
                  "converting \"{}\" over it would lose that, so nothing was written (code {})")


class RefusedSaveTest(Case):
    """A save over the file being converted, or over one the batch wrote
    already, fails as a save that cannot write: nothing written, nothing
    after it converted."""

    def link(self, rel, target, hard=False):
        os.makedirs(os.path.dirname(self.tree.at(rel)), exist_ok=True)
        if hard:
            os.link(self.tree.at(target), self.tree.at(rel))
        else:
            os.symlink(target, self.tree.at(rel))

    def test_the_destination_is_the_source(self):
        t = tbl(b"x", b"y")
        cases = [
            # name, files, links (name, target, hard), arguments, the
            # refused destination and its source, report lines, code
            ("a hard link", {"a.tbl": t}, [("hard.txt", "a.tbl", True)],
             ["/e", "a.tbl", "hard.txt"], "hard.txt", "a.tbl", [loaded("{a.tbl}")], 8),
            ("another spelling", {"b": b"x"}, [], ["/i", "b", "d/../b"], "d/../b", "b",
             [imported("{b}")], 6),
            ("a symbolic link", {"a.tbl": t}, [("link.txt", "a.tbl", False)],
             ["/e", "a.tbl", "link.txt"], "link.txt", "a.tbl", [loaded("{a.tbl}")], 8),
            ("a batch into its own directory", {"in/b": b"x", "in/c": b"y"}, [],
             ["/i", "in/*", "in"], "in/b", "in/b", [imported("{in/b}")], 6),
            ("a batch with a link to its source", {"in/a.tbl": t},
             [("out/a.tbl.txt", "../in/a.tbl", False)], ["/e", "in/*.tbl", "out"],
             "out/a.tbl.txt", "in/a.tbl", [loaded("{in/a.tbl}")], 8),
        ]
        if TOOL.wine:
            # No guard of the command line stands before these on Windows,
            # whose names ignore case and a trailing dot.
            cases += [
                ("the same name", {"a.tbl": t}, [], ["/e", "a.tbl", "a.tbl"], "a.tbl", "a.tbl",
                 [loaded("{a.tbl}")], 8),
                ("another case and a dot", {"a.tbl": t}, [], ["/e", "a.tbl", "A.TBL."],
                 "A.TBL.", "a.tbl", [loaded("{a.tbl}")], 8),
            ]
        d = os.path.join(self.tree.root, "d")
        for name, files, links, args, refused, source, stdout, code in cases:
            with self.subTest(name):
                self.reset()
                os.mkdir(d)
                for rel, data in files.items():
                    self.tree.write(rel, data)
                for rel, target, hard in links:
                    self.link(rel, target, hard)
                before = self.tree.files()
                stderr = [IS_SOURCE.format(self.p(refused), self.p(source), code)]
                if name == "a batch into its own directory":
                    stderr.insert(0, self.p("in/b") + ': warning: it is written as "' +
                                  self.p("in/b") + '", a name that does not end in .tbl, so it '
                                  'is probably not a string table\'s text; a mask such as '
                                  '"*.tbl.txt" leaves such files out')
                    # The summary stands between the failure's line and its report.
                    stderr.append(batch_summary(2, 0, failed=[self.p(source)], not_tried=1,
                                                warnings=summary(1, files=1)))
                elif name.startswith("a batch"):
                    stderr.append(batch_summary(1, 0, failed=[self.p(source)]))
                self.check([args[0]] + [self.rel(a) for a in args[1:]],
                           [re.sub(r"\{([^}]+)\}", lambda m: self.p(m.group(1)), line)
                            for line in stdout], stderr, 1, files=before)

    def test_a_batch_never_writes_one_file_twice(self):
        if TOOL.wine:
            # Names that differ only in case are one file to Windows; Wine
            # finds an existing name in any case, as Windows does.
            names = ["Menu.tbl", "menu.tbl", "MENU.TBL"]
            for name in names:
                self.tree.write("in/" + name, tbl(name.encode()))
            rc, out, err = self.run_tool("/e", self.rel("in/*.tbl"), "out")
            first = next(n for n in names if loaded(self.p("in/" + n)).encode() + b"\r\n" ==
                         out[len(BANNER):][:len(loaded(self.p("in/" + n))) + 2])
            second = [n for n in names if n != first]
            got = out[len(BANNER):].decode("latin-1").split("\r\n")[2]
            second = next(n for n in second if got == loaded(self.p("in/" + n)))
            self.assertEqual(out, BANNER + lines(
                loaded(self.p("in/" + first)),
                exported(self.p("in/" + first), self.p("out/" + first + ".txt")),
                loaded(self.p("in/" + second))))
            self.assertEqual(rc, 1, err)
            self.assertEqual(self.diagnostics(err, rc), [WRITTEN_BEFORE.format(
                self.p("out/" + second + ".txt"), self.p("in/" + first), self.p("in/" + second),
                8), batch_summary(len(names), 1, failed=[self.p("in/" + second)],
                                  not_tried=len(names) - 2)])
            self.assertEqual(os.listdir(self.tree.at("out")), [first + ".txt"])
            self.assertEqual(self.tree.read("out/" + first + ".txt"), first.encode())
            return
        # A link in the destination tree leads to the name that the batch
        # gives the file before it.
        cases = [
            ("/e", "in/*.tbl", {"in/a.tbl": tbl(b"a"), "in/b.tbl": tbl(b"b"),
                                "in/c.tbl": tbl(b"c")},
             "a.tbl.txt", "b.tbl.txt", [loaded, exported, loaded], 8, b"a"),
            ("/i", "in/*.txt", {"in/a.tbl.txt": b"a", "in/b.tbl.txt": b"b",
                                "in/c.tbl.txt": b"c"},
             "a.tbl", "b.tbl", [imported, saved, imported], 6, tbl(b"a")),
        ]
        for key, mask, files, first, second, report, code, written in cases:
            with self.subTest(key):
                self.reset()
                for rel, data in files.items():
                    self.tree.write(rel, data)
                self.link("out/" + second, first)
                a, b = sorted(files)[:2]
                stdout = [report[0](self.p(a)),
                          report[1](self.p(a), self.p("out/" + first)) if key == "/e"
                          else report[1](self.p("out/" + first)),
                          report[2](self.p(b))]
                expected = dict(files)
                expected["out/" + first] = written
                expected["out/" + second] = written
                self.check([key, self.rel(mask), "out"], stdout,
                           [WRITTEN_BEFORE.format(self.p("out/" + second), self.p(a), self.p(b),
                                                  code),
                            batch_summary(3, 1, failed=[self.p(b)], not_tried=1)],
                           1, files=expected)
                self.assertTrue(os.path.islink(self.tree.at("out/" + second)))

    def one_name_twice(self, make_out, others=()):
        # in/sub/a.tbl and in/sub/a.tbl.txt both import to out/sub/a.tbl:
        # the second is refused, whether threads prepared either one early
        # or not (a few runs), and every other file is written.
        self.tree.write("in/sub/a.tbl", b"a")
        self.tree.write("in/sub/a.tbl.txt", b"b")
        refused = WRITTEN_BEFORE.format(self.p("out/sub/a.tbl"), self.p("in/sub/a.tbl"),
                                        self.p("in/sub/a.tbl.txt"), 6)
        for attempt in range(5):
            with self.subTest(attempt=attempt):
                shutil.rmtree(self.tree.at("out"), ignore_errors=True)
                make_out()
                rc, out, err = self.run_tool("/i", self.rel("in/*"), "out")
                self.assertEqual(rc, 1, err)
                self.assertIn(refused, self.diagnostics(err, rc))
                self.assertEqual(sorted(os.listdir(self.tree.at("out/sub"))),
                                 sorted(["a.tbl", *others]))
                self.assertEqual(self.tree.read("out/sub/a.tbl"), tbl(b"a"))

    def test_one_name_twice_in_a_tree_the_run_makes(self):
        # The directories are new, made by the run itself: the second save
        # to a name still finds the file that the first one put there.
        self.one_name_twice(lambda: None)

    def test_one_name_twice_over_a_file_that_is_there(self):
        # The first save replaces the old file, and the second finds the
        # file that the first one made, among many other old files.
        others = [f"o{k:03}.tbl" for k in range(60)]
        for name in others:
            self.tree.write("in/sub/" + name, b"o")

        def make_out():
            for name in ["a.tbl", *others]:
                self.tree.write("out/sub/" + name, b"old")
        self.one_name_twice(make_out, others)


class WarningTest(Case):
    """Warnings change nothing else: the same report lines, the same files,
    exit code 0."""

    def test_export_warnings(self):
        empty_last = head(2, 6, 7) + b"a" + b"\x00" * 65536
        only_empty = head(1, 4) + b"\x00" * 65536
        cases = [
            # name, .tbl bytes, .txt written, warnings
            ("escape text", tbl(b"Press <65> to go on", b"ok"), b"Press <65> to go on\r\nok",
             ['entry 0 (line 1) holds "<65>", which an import turns into a byte: '
              '"Press <65> to go on"']),
            ("control bytes around it", tbl(b"\x1b[2J and <7>"), b"<27>[2J and <7>",
             ['entry 0 (line 1) holds "<7>", which an import turns into a byte: '
              '"<27>[2J and <7>"']),
            ("a few lines, then a count",
             tbl(*[b"<%d>" % i for i in range(1, 7)]),
             b"\r\n".join(b"<%d>" % i for i in range(1, 7)),
             [f'entry {i} (line {i + 1}) holds "<{i + 1}>", which an import turns into a byte'
              for i in range(3)] + ["3 more entries like these, up to entry 5 (line 6)"]),
            ("empty last entry", empty_last, b"a\r\n",
             ["entry 1 (line 2), the last, is empty: its line vanishes, and an import gives "
              "back 1 entry, not 2"]),
            ("empty only entry", only_empty, b"",
             ["entry 0 (line 1), the only one, is empty: the .txt is written empty, and an "
              "import refuses it (code 7)"]),
        ]
        for name, data, txt, warnings in cases:
            with self.subTest(name):
                self.reset()
                self.tree.write("a.tbl", data)
                tbl_path, txt_path = self.p("a.tbl"), self.p("a.txt")
                self.check(["/e", "a.tbl", "a.txt"],
                           [loaded(tbl_path), exported(tbl_path, txt_path)],
                           [f"{tbl_path}: warning: {w}" for w in warnings] +
                           [summary(len(warnings), files=1)], 0,
                           files={"a.tbl": data, "a.txt": txt})

    def test_import_warnings(self):
        cases = [
            # name, .txt bytes, .tbl written, warnings
            ("text decoded a second time", b"<1<48>>\r\nok", tbl(b"\n", b"ok"),
             ['entry 0 (line 1) still holds "<10>" after decoding, and the .tbl gets the byte '
              'it names instead']),
            ("empty entry before the last", b"a\r\n\r\nb", tbl(b"a", b"", b"b"),
             ["entry 1 (line 2) is empty: offsets 1 and 2 of the .tbl come out equal, which "
              "the tool refuses to read back (code 2)"]),
            ("empty last entry", b"a\r\n\r\n", tbl(b"a", b""),
             ["entry 1 (line 2), the last, is empty: offset 1 of the .tbl comes out equal to "
              "its size, which the tool refuses to read back (code 3)"]),
            ("many empty lines stay few lines", b"a" + b"\r\n" * 1500 + b"b",
             tbl(b"a", *[b""] * 1499, b"b"),
             [f"entry {i} (line {i + 1}) is empty: offsets {i} and {i + 1} of the .tbl come "
              "out equal, which the tool refuses to read back (code 2)" for i in (1, 2, 3)] +
             ["1,496 more entries like these, up to entry 1,499 (line 1,500)"]),
        ]
        for name, data, written, warnings in cases:
            with self.subTest(name):
                self.reset()
                self.tree.write("a.txt", data)
                tbl_path, txt_path = self.p("a.tbl"), self.p("a.txt")
                self.check(["/i", "a.txt", "a.tbl"], [imported(txt_path), saved(tbl_path)],
                           [f"{txt_path}: warning: {w}" for w in warnings] +
                           [summary(len(warnings), files=1)], 0,
                           files={"a.txt": data, "a.tbl": written})

    def test_the_tool_refuses_what_the_warning_foretold(self):
        # The import warns and writes; the export of that .tbl then stops
        # with the code that the warning named.
        self.tree.write("a.txt", b"a\r\n\r\nb")
        rc, _, err = self.run_tool("/i", "a.txt", "a.tbl")
        self.assertEqual(rc, 0)
        self.assertIn(b"(code 2)", err)
        rc, _, err = self.run_tool("/e", "a.tbl", "b.txt")
        self.assertEqual(self.diagnostics(err, rc), [
            self.p("a.tbl") + ": offset 2 (9) is not greater than offset 1 (9); the file is "
            "damaged (code 2)"])

    def test_each_file_of_a_batch_names_itself(self):
        self.tree.write("in/a.tbl", tbl(b"<1>"))
        self.tree.write("in/clean.tbl", tbl(b"ok"))
        self.tree.write("in/sub/b.tbl", tbl(b"ok", b"x<2>"))
        rc, out, err = self.run_tool("/e", self.rel("in/*.tbl"), "out")
        self.assertEqual(rc, 0)
        pairs = [("in/a.tbl", "out/a.tbl.txt"), ("in/clean.tbl", "out/clean.tbl.txt"),
                 ("in/sub/b.tbl", "out/sub/b.tbl.txt")]
        stdout = [line for s, d in pairs
                  for line in (loaded(self.p(s)), exported(self.p(s), self.p(d)))]
        stderr = [self.p("in/a.tbl") + ': warning: entry 0 (line 1) holds "<1>", which an '
                  'import turns into a byte',
                  self.p("in/sub/b.tbl") + ': warning: entry 1 (line 2) holds "<2>", which an '
                  'import turns into a byte: "x<2>"']
        end = [batch_summary(3, 3, warnings=summary(2, files=2))]
        got_out = out[len(BANNER):].decode("latin-1").split("\r\n")
        self.assertEqual(out[:len(BANNER)], BANNER)
        self.assertEqual(got_out[-1], "")
        got_err = self.diagnostics(err, rc)
        self.assertEqual(got_err[-1:], end)
        got_err = got_err[:-1]
        if TOOL.wine:  # the system's enumeration order
            self.assertEqual(sorted(got_out[:-1]), sorted(stdout))
            self.assertEqual(sorted(got_err), sorted(stderr))
        else:
            self.assertEqual(got_out[:-1], stdout)
            self.assertEqual(got_err, stderr)
        self.assertEqual(self.tree.read("out/sub/b.tbl.txt"), b"ok\r\nx<2>")


class RunWarningTest(Case):
    """What a run did that was probably not meant: told, counted at the
    end, and nothing else changed."""

    def test_a_search_that_finds_nothing(self):
        self.tree.write("in/a.tbl", tbl(b"a"))
        found_nothing = ('warning: no path in this directory or below it matches "{}", so '
                         "nothing was converted")
        cases = [
            # mask as typed, the directory searched, what the warning adds
            ("in/*.tbx", "in", "*.tbx", ""),
            ("in/a*.tbl", "in", "a*.tbl",
             '; the mask is matched against the whole path, so begin it with "*"'),
        ]
        for typed, dir, mask, hint in cases:
            with self.subTest(typed):
                self.check(["/e", self.rel(typed), "out"], [],
                           [self.p(dir) + TOOL.sep + ": " + found_nothing.format(mask) + hint,
                            batch_summary(0, 0, warnings=summary(1, directories=1))],
                           TOOL.code(False), report=False)
        self.assertEqual(self.tree.files(), {"in/a.tbl": tbl(b"a")})

    def test_a_slash_in_a_windows_source(self):
        # "\\" separates the parts of a path there: "in/*.tbl" is one name,
        # which the search matches against whole paths.
        if not TOOL.wine:
            self.skipTest("\"/\" separates on POSIX")
        self.tree.write("in/a.tbl", tbl(b"a"))
        self.check(["/e", "in/*.tbl", "out"], [],
                   [self.p("") + ': warning: no path in this directory or below it '
                    'matches "in/*.tbl", so nothing was converted; this build separates the '
                    'parts of a path with "\\", and a "/" is part of a name: write the source '
                    'with "\\", as in "game\\data\\*.tbl"',
                    batch_summary(0, 0, warnings=summary(1, directories=1))], 0)

    def test_a_kind_of_warning_is_written_for_ten_files(self):
        # A git checkout that turned every CR LF into LF: ten files' lines,
        # then one that counts the rest, per kind; the summary counts all.
        for k in range(13):
            self.tree.write(f"in/{k:02}.tbl.txt", b"a\nb")
        for k in range(11):
            self.tree.write(f"in/bom{k:02}.tbl.txt", b"\xef\xbb\xbfa\r\nb")
        rc, out, err = self.run_tool("/i", self.rel("in/*.tbl.txt"), "out")
        self.assertEqual(rc, 0, err)
        got = self.diagnostics(err, rc)
        lf = [line for line in got if "but not a single CR" in line]
        bom = [line for line in got if "the byte-order mark of UTF-8" in line]
        self.assertEqual((len(lf), len(bom)), (10, 10))
        self.assertEqual(got[-3:], ["warning: and 3 more files with LF line ends",
                                    "warning: and 1 more file that begins with a byte-order mark",
                                    batch_summary(24, 24, warnings=summary(24, files=24))])
        self.assertEqual(len(got), 23)
        self.assertEqual(self.tree.read("out/00.tbl"), tbl(b"a", b"b"))

    def test_a_directory_that_is_not_there(self):
        # A wildcard in a directory part leaves a name that is no directory.
        dir = self.p("i?") + TOOL.sep
        reason = system_reason("wildcard directory")
        self.check(["/e", self.rel("i?/*.tbl"), "out"], [],
                   [f"{dir}: warning: cannot list this directory: {reason}, so nothing in it "
                    "or below it is converted",
                    f'{dir}: warning: no path in this directory or below it matches "*.tbl", '
                    "so nothing was converted; a wildcard works only in the last part of the "
                    "source",
                    batch_summary(0, 0, warnings=summary(2, directories=1))],
                   TOOL.code(False), report=False)

    def test_a_source_whose_path_is_too_long(self):
        # A path as long as the build can open is only missing; one byte
        # more is also too long.
        for extra in (0, 1, 10):
            name = self.p("n" * (path_limit() + extra - len(self.p("n.tbl")) + 1) + ".tbl")
            self.assertEqual(len(name), path_limit() + extra)
            warnings = [
                # (its last part is longer than a POSIX name may be)
                f"{name}: warning: there is no file to convert here: {system_reason('long name')}, "
                "so nothing was converted" if extra == 0 else
                f"{name}: warning: the path is {len(name):,} bytes long, longer than the "
                f"{path_limit():,} bytes this build can open", summary(1, files=1)]
            for mode in ("/e", "/i"):
                with self.subTest(mode=mode, extra=extra):
                    self.check([mode, name, "out"], [missing(name)], warnings,
                               TOOL.code(False), report=False)

    def test_a_file_that_a_path_too_long_names(self):
        # Directories of short names, a file at the end whose whole path is
        # past the limit: the file exists and is still out of reach, even
        # where its directory alone can be opened.
        if TOOL.wine:
            self.skipTest("Windows paths are shorter than any directory of this test")
        for extra in (1, 10):
            with self.subTest(extra=extra):
                self.reset()
                dir = self.p("")
                while len(dir) + 100 < path_limit():
                    dir = os.path.join(dir, "d" * 99)
                os.makedirs(dir)
                name = os.path.join(dir, "n" * (path_limit() + extra - len(dir) - 5) + ".tbl")
                self.assertEqual(len(name), path_limit() + extra)
                fd = os.open(dir, os.O_RDONLY)
                try:
                    out = os.open(os.path.basename(name), os.O_WRONLY | os.O_CREAT, dir_fd=fd)
                    os.write(out, tbl(b"x"))
                    os.close(out)
                finally:
                    os.close(fd)
                warnings = [f"{name}: warning: the path is {len(name):,} bytes long, longer than "
                            f"the {path_limit():,} bytes this build can open",
                            summary(1, files=1)]
                self.check(["/e", name, "out"], [missing(name)], warnings, TOOL.code(False),
                           report=False)

    def test_both_streams_in_one_pipe_keep_the_order_of_events(self):
        self.tree.write("in/a.tbl", tbl(b"plain"))
        self.tree.write("in/b.tbl", tbl(b"<1>"))
        self.tree.write("in/c.tbl", tbl(b"plain"))
        command = ([TOOL.wine] if TOOL.wine else []) + [TOOL.exe, "/e", self.rel("in/*.tbl"),
                                                         "out"]
        done = subprocess.run(command, cwd=self.tree.root, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(done.returncode, 0)
        a, b, c = (self.p(f"in/{n}.tbl") for n in "abc")
        warning = (f'strforge: {b}: warning: entry 0 (line 1) holds "<1>", which an import '
                   "turns into a byte\n").encode("latin-1")
        events = [lines(loaded(a), exported(a, self.p("out/a.tbl.txt"))),
                  warning + lines(loaded(b), exported(b, self.p("out/b.tbl.txt"))),
                  lines(loaded(c), exported(c, self.p("out/c.tbl.txt")))]
        if not TOOL.wine:  # elsewhere, the system's enumeration order
            self.assertEqual(done.stdout, BANNER + b"".join(events) + b"strforge: " +
                             batch_summary(3, 3, warnings=summary(1, files=1)).encode() + b"\n")
        else:
            self.assertIn(b"".join(events[1:2]), done.stdout)


# A small game table, and its text as an export writes it: one entry a
# line, CR LF between the lines, control bytes as escapes.
GAME = [b"New Game", b"Load Game", b"Options", b"Quit",
        b"Welcome to the valley.\r\nPress any key to begin.", b"Gold:\t%d", b"Health\x00",
        b"The gate is locked.", b"Caf\xe9 du Port", b"Are you sure? <Y/N>"]
GAME_TXT = (b"New Game\r\nLoad Game\r\nOptions\r\nQuit\r\n"
            b"Welcome to the valley.<13><10>Press any key to begin.\r\nGold:<9>%d\r\n"
            b"Health<0>\r\nThe gate is locked.\r\nCaf\xe9 du Port\r\nAre you sure? <Y/N>")

LONE_LF = ("holds a line feed (LF) that does not follow a CR: the entry keeps the LF and the text "
           "after it, up to the next CR; lines end with CR LF, and an LF that belongs in an entry "
           "is written <10>")


LF_ENDS = ("the file holds line feeds (LF) but not a single CR: its line ends were turned into "
           "LF, so it is read with LF line ends, and the table gets {} entries, one a line; give "
           "it back CR LF line ends, which an export writes between entries and other tools keep")


def each_line(data, edit):
    """What a line-by-line tool such as sed makes of the file: lines end at
    LF, and the last one keeps having none."""
    return b"\n".join(edit(line) for line in data.split(b"\n"))


def utf16_with_mark(data):
    """What Windows PowerShell 5 writes for `Get-Content a.txt > b.txt`: the
    lines read in the system's 8-bit code page, written as UTF-16 with its
    byte-order mark, each with CR LF."""
    text = data.decode("latin-1")
    return ("\ufeff" + "".join(line + "\r\n" for line in text.split("\r\n"))).encode("utf-16-le")


def nul_at_line(data, n):
    parts = data.split(b"\r\n")
    parts[n] = b"\x00" + parts[n]
    return b"\r\n".join(parts)


class EditTest(Case):
    """The everyday edits that damage a .txt: each gets its warning, and the
    import writes, reports and exits as it always did."""

    def test_edits(self):
        edited_nul = nul_at_line(GAME_TXT, 4)
        unread = len(edited_nul) - edited_nul.index(b"\x00") - 1
        cases = [
            # name, the edit, the entries the table gets, warnings
            # Read with LF line ends: the table it was exported from.
            ("sed -i 's/\\r$//'", each_line(GAME_TXT, lambda l: l.removesuffix(b"\r")), GAME,
             [LF_ENDS.format(10)]),
            ("sed -i 's/$/ (mod)/'", each_line(GAME_TXT, lambda l: l + b" (mod)"),
             GAME[:1] + [b" (mod)\n" + e for e in GAME[1:-1]] +
             [b" (mod)\n" + GAME[-1] + b" (mod)"],
             [f"entry {i} (line {i + 1}) {LONE_LF}" for i in (1, 2, 3)] +
             ["6 more entries like these, up to entry 9 (line 10)"]),
            ("echo Extra >>", GAME_TXT + b"Extra\n", GAME[:-1] + [GAME[-1] + b"Extra\n"],
             [f"entry 9 (line 10) {LONE_LF}"]),
            ("a NUL inside a line", GAME_TXT.replace(b"Options", b"Opt\x00ions"),
             GAME[:2] + [b"Opt"] + GAME[3:],
             ["entry 2 (line 3) holds a NUL byte, which ends the entry: the last 5 bytes of its "
              "line, from the NUL on, are dropped; remove the NUL, or write <0> where the entry "
              "needs that byte"]),
            ("a NUL at the start of a line", edited_nul, GAME[:4],
             [f"line 5 begins with a NUL byte, which ends the text: the table gets 4 entries, and "
              f"the {unread} bytes after the NUL are not read; remove the NUL, or write <0> where "
              "an entry needs that byte"]),
            ("a UTF-8 byte-order mark", b"\xef\xbb\xbf" + GAME_TXT,
             [b"\xef\xbb\xbf" + GAME[0]] + GAME[1:],
             ["the file begins with EF BB BF, the byte-order mark of UTF-8, and the tool reads "
              "8-bit bytes as they stand: entry 0 (line 1) gets these 3 bytes in front of its "
              "text; harmless if the game's own text begins so, otherwise save the file without a "
              "byte-order mark"]),
            ("accented letters replaced by U+FFFD", GAME_TXT.replace(b"\xe9", b"\xef\xbf\xbd"),
             GAME[:8] + [b"Caf\xef\xbf\xbd du Port"] + GAME[9:],
             ["entry 8 (line 9) holds EF BF BD, the UTF-8 form of U+FFFD, the replacement "
              "character: an editor writes it for bytes it could not read, and the .tbl gets "
              "these 3 bytes instead of what stood there; harmless if the game's own text holds "
              "them, otherwise make the edit again on a fresh export, in an editor set to the "
              "game's 8-bit code page"]),
        ]
        for name, data, entries, warnings in cases:
            with self.subTest(name):
                self.reset()
                self.tree.write("a.txt", data)
                txt_path, tbl_path = self.p("a.txt"), self.p("a.tbl")
                self.check(["/i", "a.txt", "a.tbl"], [imported(txt_path), saved(tbl_path)],
                           [f"{txt_path}: warning: {w}" for w in warnings] +
                           [summary(len(warnings), files=1)], 0,
                           files={"a.txt": data, "a.tbl": tbl(*entries)})

    def test_a_batch_warns_about_each_file(self):
        # The files a batch reads ahead warn as the others do.
        edited = {"in/a.tbl.txt": GAME_TXT.replace(b"\r\n", b"\n"),
                  "in/b.tbl.txt": GAME_TXT,
                  "in/sub/c.tbl.txt": b"\xef\xbb\xbf" + GAME_TXT}
        for rel, data in edited.items():
            self.tree.write(rel, data)
        rc, out, err = self.run_tool("/i", self.rel("in/*.txt"), "out")
        self.assertEqual(rc, 0)
        got = self.diagnostics(err, rc)
        self.assertEqual(got[-1], batch_summary(3, 3, warnings=summary(2, files=2)))
        self.assertEqual(sorted(got[:-1]), [
            self.p("in/a.tbl.txt") + ": warning: " + LF_ENDS.format(10),
            self.p("in/sub/c.tbl.txt") + ": warning: the file begins with EF BB BF, the "
            "byte-order mark of UTF-8, and the tool reads 8-bit bytes as they stand: entry 0 "
            "(line 1) gets these 3 bytes in front of its text; harmless if the game's own text "
            "begins so, otherwise save the file without a byte-order mark"])
        self.assertEqual(self.tree.read("out/a.tbl"), tbl(*GAME))
        self.assertEqual(self.tree.read("out/b.tbl"), tbl(*GAME))

    def test_a_clean_round_trip_warns_of_nothing(self):
        every_byte = bytes(range(256))
        tables = {
            "game/uitext.tbl": tbl(*GAME),
            "game/sub/every.tbl": tbl(every_byte, b"x", every_byte[::-1]),
            "game/sub/utf8.TBL": tbl("Caf\u00e9, na\u00efve, \u20ac 5, \u65e5\u672c".encode(),
                                     b"\x00\r\n\n\t"),
        }
        for rel, data in tables.items():
            self.tree.write(rel, data)
        for args in (["/e", self.rel("game/*.tbl"), "txt"], ["/i", self.rel("txt/*.txt"), "back"]):
            rc, _, err = self.run_tool(*args)
            self.assertEqual((rc, err), (0, b"strforge: " + batch_summary(3, 3).encode() + b"\n"),
                             args)
        self.assertEqual(self.tree.read("txt/uitext.tbl.txt"), GAME_TXT)
        for rel, data in tables.items():
            self.assertEqual(self.tree.read("back/" + rel[len("game/"):]), data)


def main():
    global TOOL
    TOOL, rest = parse_args(sys.argv[1:])
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
