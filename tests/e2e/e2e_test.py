"""End-to-end tests: the built executable in temporary trees, standard
output compared byte for byte, exit codes and every file left behind.

Usage: e2e_test.py EXE [--wine WINE_RUN]
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import (BANNER, INVALID, Tree, batch_summary, parse_args, exported,  # noqa: E402
                  imported, lines, loaded, missing, saved, summary, tbl)

TOOL = None

HELP_LINES = [
    b"using : strforge.exe [keys] [source] [destination]",
    b'keys  : "/e"  : load source *.tbl file and _e_xport to destination *.txt file',
    b'        "/i"  : _i_mport source *.txt file and save to destination *.tbl file',
    b'        "/?"  : view this help screen',
    b'note  : a) source filename support wildcards ["?","*"] {only in last filename},',
    b"           in that case destination filename construed as destination directory",
    b"           name; all destination filenames were been generated automatically",
    b"           from source filenames",
    b'           ! THIS FORM IS NOT SUPPORTED: "c:\\vm\\language*\\*.tbl"',
    b'           ! INSTEAD USE THIS ONE: "c:\\vm\\*.tbl"',
    b"        b) if full path had not been recognised in source/destination fields",
    b"           then work directory were been used",
    b'        c) with export all not printable chars converted to "<char idx>" form;',
    b"           inverse operation available for all chars",
    b'        c) "<0>" char interpretated as "Substring End"',
    b'strforge.exe /e "c:\\vm\\rez\\uitext.tbl" "uitext.txt"',
    b'# export "c:\\vm\\rez\\uitext.tbl" to work dir with name "uitext.txt"',
    b'strforge.exe /i "uitext.txt" "c:\\uitextUUUU.tbl"',
    b'# import "uitext.txt" from work dir and save it with name "c:\\uitextUUUU.tbl"',
    b'strforge.exe /i "tbl\\*.tbl.txt" "rez-test"',
    b'# import all "tbl\\*.tbl.txt" from work dir and save it with dir name "rez-test"',
    b"# to work dir",
]
HELP = (b" H E L P " + b"".join(line + b"\r\n" for line in HELP_LINES[:15]) +
        b" E X A M P L E S " + b"".join(line + b"\r\n" for line in HELP_LINES[15:]))

REPORT = re.compile(
    r"^Exception Exception in module (.+) at ([0-9A-F]{8})\.\n(.*)\n\Z", re.S)








class Case(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)

    def p(self, rel=""):
        """The tool's spelling of a path in the tree."""
        return TOOL.path(self.tree.at(rel) if rel else self.tree.root)

    def run_tool(self, *args, cwd=None):
        return TOOL.run(args, cwd=cwd or self.tree.root)

    def assertRun(self, args, stdout, code=0, cwd=None, warns=False, batch=None):
        """Standard output and the exit code; standard error empty, or only
        warnings when `warns`, and for a batch its summary line `batch` last."""
        rc, out, err = self.run_tool(*args, cwd=cwd)
        self.assertEqual(out, stdout)
        self.assertEqual(rc, code, err)
        if batch is not None:
            end = b"strforge: " + batch.encode("latin-1") + b"\n"
            self.assertTrue(err.endswith(end), err)
            self.assertRegex(err[:-len(end)], rb"\A(strforge: [^\n]*warning: [^\n]*\n)+\Z"
                             if warns else rb"\A\Z")
            return err
        if code == 0 and not warns:
            self.assertEqual(err, b"")
        if warns:
            self.assertRegex(err, rb"\A(strforge: [^\n]*warning: [^\n]*\n)+"
                                  rb"strforge: [0-9,]+ warnings? about [^\n]*\n\Z")
        return err

    def assertFailureReport(self, stderr, message=b"Vexmoor TBL file exception"):
        # Diagnostic lines ("strforge: ...") may stand above the report.
        text = stderr.decode("latin-1")
        while text.startswith("strforge: ") and "\n" in text:
            text = text.split("\n", 1)[1]
        match = REPORT.match(text)
        self.assertTrue(match, stderr)
        self.assertTrue(match.group(1).lower().endswith(
            "strforge.exe" if TOOL.wine else "strforge"), match.group(1))
        self.assertEqual(match.group(3).encode("latin-1"), message)
        return match.group(2)


class CommandLineTest(Case):
    def assertInvalid(self, args):
        rc, out, err = self.run_tool(*args)
        self.assertEqual((out, err, rc), TOOL.invalid())

    def test_empty_command_line(self):
        self.assertInvalid([])

    def test_help(self):
        self.assertRun(["/?"], BANNER + HELP)

    def test_help_with_a_path_is_invalid(self):
        self.assertInvalid(["/?", "x"])

    def test_invalid_lines(self):
        # More than two paths: ShellHabitsTest.
        for args in (["/e", "a.tbl"], ["/i", "a.txt"], ["a.tbl", "/e", "b.txt"], ["/e"]):
            with self.subTest(args=args):
                self.assertInvalid(args)
        self.assertEqual(self.tree.files(), {})

    def test_an_argument_that_looks_like_a_key(self):
        # Said on standard error first, whatever the line then does.
        keys = (KEYS_WINDOWS if TOOL.wine else KEYS_POSIX)
        note = b"strforge: /x is not a key (the keys are " + keys + b"); it was read as a path\n"
        rc, out, err = self.run_tool("/x")
        invalid_out, invalid_err, invalid_rc = TOOL.invalid()
        self.assertEqual((out, err, rc), (invalid_out, note + invalid_err, invalid_rc))
        rc, out, err = self.run_tool("/e", "/x", "out.txt")
        source = self.p("/x") if TOOL.wine else "/x"
        self.assertEqual(out, BANNER + lines(missing(self.p("") + TOOL.sep + "/x" if TOOL.wine
                                                     else source)))
        self.assertTrue(err.startswith(note), err)

    def test_last_key_wins(self):
        self.assertRun(["/e", "a.tbl", "b.txt", "/?"], BANNER + HELP)

    def test_keys_ignore_case_and_quotes_of_keys(self):
        # A third path, ignored on Windows, refused on POSIX: ShellHabitsTest.
        self.tree.write("a.tbl", tbl(b"x"))
        for key in ("/E", "/e"):
            with self.subTest(key=key):
                self.assertRun([key, "a.tbl", "a.txt"], BANNER + lines(
                    loaded(self.p("a.tbl")), exported(self.p("a.tbl"), self.p("a.txt"))))
                self.assertEqual(self.tree.read("a.txt"), b"x")

    def test_export_then_import_mode_overwrites_the_tbl_path(self):
        # "/e a /i b": b is the second path, read under /i, so it is the
        # .tbl destination; the .txt source is empty: the work directory.
        err = self.assertRun(["/e", "a", "/i", "b"], BANNER + lines(missing(self.p("") + TOOL.sep)),
                             code=TOOL.code(False), warns=True)
        self.assertIn(b": warning: this is a directory, not a file, so nothing was converted", err)

    def test_wildcard_in_a_directory_finds_nothing(self):
        self.tree.write("ab/b.tbl", tbl(b"x"))
        err = self.assertRun(["/e", "a?" + TOOL.sep + "b.tbl"], BANNER, warns=True,
                             code=TOOL.code(False), batch=batch_summary(0, 0, warnings=summary(
                                 2, directories=1)))
        self.assertIn(b"a wildcard works only in the last part of the source", err)


class SingleFileTest(Case):
    def test_export_and_import_back(self):
        data = tbl(b"Hello\r\nWorld\x00", b"\x09tab", b"<>")
        self.tree.write("a.tbl", data)
        self.assertRun(["/e", self.p("a.tbl"), self.p("a.txt")], BANNER + lines(
            loaded(self.p("a.tbl")), exported(self.p("a.tbl"), self.p("a.txt"))))
        self.assertEqual(self.tree.read("a.txt"), b"Hello<13><10>World<0>\r\n<9>tab\r\n<>")
        self.assertRun(["/i", "a.txt", "b.tbl"], BANNER + lines(
            imported(self.p("a.txt")), saved(self.p("b.tbl"))))
        self.assertEqual(self.tree.read("b.tbl"), data)

    def test_missing_source_and_directory_source(self):
        # The report line says "not exist"; standard error says why.
        os.mkdir(self.tree.at("d.tbl"))
        os.mkdir(self.tree.at("d"))
        for mode, name, why in (
                ("/e", "none.tbl", rb"there is no file to convert here: [^\n]+ \(system error 2\), "
                                   rb"so nothing was converted"),
                ("/i", "none.txt", rb"there is no file to convert here: [^\n]+ \(system error 2\), "
                                   rb"so nothing was converted"),
                ("/e", "d.tbl", rb"this is a directory, not a file, so nothing was converted; a "
                                rb"mask converts the files below it, as in \"" +
                                re.escape(self.p("d.tbl" + TOOL.sep + "*.tbl").encode()) + rb'"'),
                ("/i", "d", rb"this is a directory, not a file, so nothing was converted; a "
                            rb"mask converts the files below it, as in \"" +
                            re.escape(self.p("d" + TOOL.sep + "*.tbl.txt").encode()) + rb'"')):
            with self.subTest(name=name):
                err = self.assertRun([mode, name, "out"], BANNER + lines(missing(self.p(name))),
                                     code=TOOL.code(False), warns=True)
                self.assertRegex(err, rb"\Astrforge: " + re.escape(self.p(name).encode()) +
                                 rb": warning: " + why + rb"\nstrforge: 1 warning about 1 file\n\Z")
        self.assertEqual(self.tree.files(), {})

    def test_a_new_destination_without_a_dot_is_written_as_a_file(self):
        # "/e *.tbl out2" that the shell made "/e a.tbl out2": a file out2.
        self.tree.write("a.tbl", tbl(b"x"))
        self.tree.write("a.txt", b"x")
        example = (b'strforge.exe /e "dir\\*.tbl" destination' if TOOL.wine
                   else b"strforge /e 'dir/*.tbl' destination")
        quotes = b"" if TOOL.wine else b", in quotes"
        for args, warned in ((["/e", "a.tbl", "out2"], "out2"), (["/i", "a.txt", "b"], "b"),
                             (["/e", "a.tbl", "c.txt"], None), (["/e", "a.tbl", "out2"], None)):
            with self.subTest(args=args):
                rc, out, err = self.run_tool(*args)
                self.assertEqual(rc, 0, err)
                if warned is None:  # a name with a ".", or one that is there now
                    self.assertEqual(err, b"")
                    continue
                line = (b"strforge: " + self.p(warned).encode() + b": warning: nothing is there "
                        b"by this name, and it has no \".\", so it is written as a file of this "
                        b"name, not a directory; to convert a tree into a directory, give a mask "
                        b"as the source" + quotes + b", as in: " +
                        (example if args[0] == "/e" else example.replace(b"/e", b"/i").replace(
                            b"*.tbl", b"*.tbl.txt")) + b"\n")
                self.assertEqual(err, line + b"strforge: 1 warning about 1 file\n")
                self.assertTrue(os.path.isfile(self.tree.at(warned)))

    def test_empty_table_saves_with_error(self):
        self.tree.write("e.tbl", b"\x00\x00")
        self.assertRun(["/e", "e.tbl", "e.txt"], BANNER + lines(
            loaded(self.p("e.tbl")),
            f'File "{self.p("e.tbl")}" was saved with error to "{self.p("e.txt")}".'),
            code=TOOL.code(False))
        self.assertFalse(os.path.exists(self.tree.at("e.txt")))

    def test_percent_in_a_path_is_printed_unchanged(self):
        self.tree.write("a%sb%d.tbl", tbl(b"x"))
        self.assertRun(["/e", "a%sb%d.tbl", "%s.txt"], BANNER + lines(
            loaded(self.p("a%sb%d.tbl")), exported(self.p("a%sb%d.tbl"), self.p("%s.txt"))))

    def test_long_paths_are_reported_whole(self):
        if TOOL.wine:
            self.skipTest("the ANSI file calls of Windows stop at 260 bytes")
        name = "n" * 200
        deep = "/".join([name] * 6)
        self.tree.write(deep + "/a.tbl", tbl(b"x"))
        arg = deep.replace("/", TOOL.sep)
        self.assertRun(["/e", arg + TOOL.sep + "a.tbl", arg + TOOL.sep + "a.txt"], BANNER + lines(
            loaded(self.p(deep + "/a.tbl")),
            exported(self.p(deep + "/a.tbl"), self.p(deep + "/a.txt"))))

    def test_damaged_tbl_ends_the_run(self):
        self.tree.write("bad.tbl", b"\x05\x00\x01")
        err = self.assertRun(["/e", "bad.tbl", "bad.txt"], BANNER, code=1)
        first = self.assertFailureReport(err)
        self.assertEqual(sorted(self.tree.files()), ["bad.tbl"])
        # Every string-table failure is reported at one address.
        self.tree.write("empty.txt", b"")
        err = self.assertRun(["/i", "empty.txt", "x.tbl"], BANNER, code=1)
        self.assertEqual(self.assertFailureReport(err), first)

    def test_missing_destination_directory_fails_after_the_load(self):
        self.tree.write("a.tbl", tbl(b"x"))
        err = self.assertRun(["/e", "a.tbl", "no/a.txt"], BANNER + lines(loaded(self.p("a.tbl"))),
                             code=1)
        self.assertFailureReport(err)
        self.assertFalse(os.path.exists(self.tree.at("no")))

    def test_existing_destination_is_replaced(self):
        self.tree.write("a.txt", b"one\r\ntwo")
        self.tree.write("a.tbl", b"old bytes that are longer than the new table")
        self.assertRun(["/i", "a.txt", "a.tbl"], BANNER + lines(
            imported(self.p("a.txt")), saved(self.p("a.tbl"))))
        self.assertEqual(self.tree.read("a.tbl"), tbl(b"one", b"two"))


class DestinationKindTest(Case):
    """What stands at the destination decides how the new bytes get there."""

    def conversions(self):
        """(mode, source, destination, the bytes saved, report lines) for
        both directions."""
        self.tree.write("a.tbl", tbl(b"one", b"two"))
        self.tree.write("a.txt", b"one\r\ntwo")
        return [
            ("/e", "a.tbl", "d.txt", b"one\r\ntwo",
             lambda d: lines(loaded(self.p("a.tbl")), exported(self.p("a.tbl"), d))),
            ("/i", "a.txt", "d.tbl", tbl(b"one", b"two"),
             lambda d: lines(imported(self.p("a.txt")), saved(d))),
        ]

    def test_a_file_with_other_names_gets_the_bytes_under_every_name(self):
        # As a mod manager deploys its files into the game's folder.
        os.mkdir(self.tree.at("game"))
        for mode, source, destination, new, report in self.conversions():
            for old in (b"old " * 100, b"o"):
                with self.subTest(mode=mode, old=len(old)):
                    self.tree.write(destination, old)
                    other = self.tree.at("game/" + destination)
                    os.link(self.tree.at(destination), other)
                    self.assertRun([mode, source, destination],
                                   BANNER + report(self.p(destination)))
                    self.assertEqual(self.tree.read("game/" + destination), new)
                    self.assertEqual(os.stat(other).st_nlink, 2)
                    self.assertTrue(os.path.samefile(other, self.tree.at(destination)))
                    os.remove(other)

    def test_a_symbolic_link(self):
        # Linux saves to the file the link leads to and keeps the link; the
        # Windows build replaces the link itself with the new file.
        os.mkdir(self.tree.at("real"))
        for mode, source, destination, new, report in self.conversions():
            with self.subTest(mode=mode):
                target = "real/" + destination
                self.tree.write(target, b"old")
                link = self.tree.at(destination)
                os.symlink(os.path.join("real", destination), link)
                self.assertRun([mode, source, destination], BANNER + report(self.p(destination)))
                self.assertEqual(self.tree.read(destination), new)
                if TOOL.wine:
                    self.assertFalse(os.path.islink(link))
                    self.assertEqual(self.tree.read(target), b"old")
                else:
                    self.assertTrue(os.path.islink(link))
                    self.assertEqual(self.tree.read(target), new)


class OwnDescriptorTest(Case):
    """/dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name the
    run's own descriptors: the bytes go through them, where they stand, in
    order with the run's own lines, and the file behind them is neither
    replaced nor cut."""

    def setUp(self):
        super().setUp()
        if TOOL.wine:
            self.skipTest("no descriptors to name on Windows")

    def test_logs_opened_to_append_keep_their_lines(self):
        self.tree.write("a.tbl", tbl(b"one", b"two"))
        self.tree.write("a.txt", b"one\r\ntwo")
        old = b"an earlier line\nand another\n"
        text, table = b"one\r\ntwo", tbl(b"one", b"two")
        cases = [
            # mode, destination ({n}: the log's own descriptor), and what
            # the log is to the run: its standard output, its standard
            # error, or descriptor n alone.
            ("/e", "/dev/stdout", "out"), ("/i", "/dev/stdout", "out"),
            ("/e", "/dev/stderr", "err"), ("/i", "/dev/stderr", "err"),
            ("/e", "/dev/fd/{n}", "n"), ("/e", "/proc/self/fd/{n}", "n"),
            ("/i", "/dev/fd/{n}", "n"),
        ]
        for mode, destination, stream in cases:
            with self.subTest(mode=mode, destination=destination):
                log = self.tree.write("log", old)
                with open(log, "ab") as f:
                    name = destination.format(n=f.fileno())
                    source = "a.tbl" if mode == "/e" else "a.txt"
                    done = subprocess.run(
                        [TOOL.exe, mode, source, name], cwd=self.tree.root,
                        stdin=subprocess.DEVNULL,
                        stdout=f if stream == "out" else subprocess.PIPE,
                        stderr=f if stream == "err" else subprocess.PIPE,
                        pass_fds=(f.fileno(),), timeout=60)
                first, then = ((loaded(self.p("a.tbl")), exported(self.p("a.tbl"), name))
                               if mode == "/e" else (imported(self.p("a.txt")), saved(name)))
                new = text if mode == "/e" else table
                self.assertEqual(done.returncode, 0, done.stderr)
                if stream == "out":
                    self.assertEqual(self.tree.read("log"),
                                     old + BANNER + lines(first) + new + lines(then))
                    self.assertEqual(done.stderr, b"")
                else:
                    self.assertEqual(self.tree.read("log"), old + new)
                    self.assertEqual(done.stdout, BANNER + lines(first, then))
                    if stream == "n":
                        self.assertEqual(done.stderr, b"")

    def test_a_pipe_takes_the_bytes_in_order_with_the_lines(self):
        self.tree.write("a.tbl", tbl(b"one", b"two"))
        self.assertRun(["/e", "a.tbl", "/dev/stdout"], BANNER + lines(loaded(self.p("a.tbl"))) +
                       b"one\r\ntwo" + lines(exported(self.p("a.tbl"), "/dev/stdout")))


class BatchTest(Case):
    def make_tree(self):
        self.tree.write("in/a.tbl", tbl(b"a"))
        self.tree.write("in/sub/b.tbl", tbl(b"b", b"\x00"))
        self.tree.write("in/sub/deeper/c.TBL", tbl(b"c"))
        self.tree.write("in/readme.doc", b"not a table")

    def test_export_tree_and_import_it_back(self):
        self.make_tree()
        rc, out, err = self.run_tool("/e", "in" + TOOL.sep + "*.tbl", "out")
        three = b"strforge: " + batch_summary(3, 3).encode() + b"\n"
        self.assertEqual((rc, err), (0, three))
        pairs = [("in/a.tbl", "out/a.tbl.txt"), ("in/sub/b.tbl", "out/sub/b.tbl.txt"),
                 ("in/sub/deeper/c.TBL", "out/sub/deeper/c.TBL.txt")]
        expected = b"".join(lines(loaded(self.p(s)), exported(self.p(s), self.p(d)))
                            for s, d in pairs)
        if TOOL.wine:
            self.assertEqual(sorted(out[len(BANNER):].split(b"\r\n")),
                             sorted((expected).split(b"\r\n")))
        else:
            self.assertEqual(out, BANNER + expected)
        self.assertEqual(self.tree.read("out/sub/b.tbl.txt"), b"b\r\n<0>")
        rc, out, err = self.run_tool("/i", "out" + TOOL.sep + "*.txt", "back" + TOOL.sep)
        self.assertEqual((rc, err), (0, three))
        for s, _ in pairs:
            self.assertEqual(self.tree.read("back/" + s[3:]), self.tree.read(s))

    def test_destination_names(self):
        self.tree.write("in/a.tbl.txt", b"a")
        self.tree.write("in/sub/c.txt", b"c")
        self.tree.write("in/D.TXT", b"d")
        self.tree.write("in/B.TBL.txt", b"b")  # a table's name in any case
        rc, out, err = self.run_tool("/i", self.p("in") + TOOL.sep + "*.txt", self.p("out"))
        self.assertEqual(rc, 0)
        # The two names without .tbl are told, whatever order the system lists them in.
        not_tables = [f"strforge: {self.p(s)}: warning: it is written as \"{self.p(d)}\", a "
                      "name that does not end in .tbl, so it is probably not a string "
                      "table's text; a mask such as \"*.tbl.txt\" leaves such files out"
                      for s, d in (("in/D.TXT", "out/D.TXT"), ("in/sub/c.txt", "out/sub/c"))]
        got = err.decode("latin-1").split("\n")
        self.assertEqual(sorted(got[:-2]), sorted(not_tables))
        self.assertEqual(got[-2:], ["strforge: " + batch_summary(
            4, 4, warnings=summary(2, files=2)), ""])
        self.assertEqual(sorted(f for f in self.tree.files() if f.startswith("out")),
                         sorted(os.path.join("out", f) for f in ("a.tbl", "B.TBL", "D.TXT",
                                                                 os.path.join("sub", "c"))))

    def test_destination_with_or_without_separator_and_empty(self):
        self.tree.write("in/a.tbl", tbl(b"a"))
        for destination, where in (("o1", "o1/a.tbl.txt"), ("o2" + TOOL.sep, "o2/a.tbl.txt")):
            with self.subTest(destination=destination):
                self.assertRun(["/e", "in" + TOOL.sep + "*.tbl", destination], BANNER + lines(
                    loaded(self.p("in/a.tbl")), exported(self.p("in/a.tbl"), self.p(where))),
                    batch=batch_summary(1, 1))
        # A wildcard source alone rebuilds the tree in the work directory.
        os.mkdir(self.tree.at("work"))
        self.assertRun(["/e", self.p("in") + TOOL.sep + "*.tbl"], BANNER + lines(
            loaded(self.p("in/a.tbl")), exported(self.p("in/a.tbl"), self.p("work/a.tbl.txt"))),
            cwd=self.tree.at("work"), batch=batch_summary(1, 1))

    def test_masks_match_whole_paths(self):
        self.make_tree()
        for mask in ("ab*.tbl", "x*" + TOOL.sep + "*.tbl", "*.none"):
            with self.subTest(mask=mask):
                rc, out, err = self.run_tool("/e", "in" + TOOL.sep + mask, "out")
                self.assertEqual((rc, out), (TOOL.code(False), BANNER))
                self.assertRegex(err, rb"\A(strforge: [^\n]*warning: [^\n]*\n)+strforge: "
                                      rb"0 files: 0 converted, 0 failed, 0 missing; "
                                      rb"[0-9]+ warnings? about 1 directory\n\Z")
        self.assertFalse(os.path.exists(self.tree.at("out")))
        # A mask may match the directory part: every path below in/ holding "sub".
        rc, out, _ = self.run_tool("/e", "in" + TOOL.sep + "*sub*.tbl", "out")
        self.assertEqual(rc, 0)
        self.assertIn(loaded(self.p("in/sub/b.tbl")).encode(), out)
        self.assertNotIn(loaded(self.p("in/a.tbl")).encode(), out)

    def test_a_mask_that_matches_directories(self):
        self.tree.write("in/sub/b.tbl", tbl(b"b"))
        self.assertRun(["/e", "in" + TOOL.sep + "*", "out"], BANNER + lines(
            loaded(self.p("in/sub/b.tbl")),
            exported(self.p("in/sub/b.tbl"), self.p("out/sub/b.tbl.txt")),
            missing(self.p("in/sub/"))), code=TOOL.code(False),
            batch=batch_summary(2, 1, missing=1))
        self.assertTrue(os.path.isdir(self.tree.at("out/sub")))

    def test_destination_inside_the_source_tree(self):
        self.tree.write("in/a.tbl", tbl(b"a"))
        rc, out, err = self.run_tool("/e", "in" + TOOL.sep + "*", "in" + TOOL.sep + "out")
        self.assertEqual((rc, err), (0, b"strforge: " + batch_summary(1, 1).encode() + b"\n"))
        self.assertEqual(out, BANNER + lines(
            loaded(self.p("in/a.tbl")), exported(self.p("in/a.tbl"), self.p("in/out/a.tbl.txt"))))

    def test_a_source_saved_over_earlier_in_the_run_is_read_as_it_is_now(self):
        # a.tbl's text replaces a.tbl.txt, a table until then; the next
        # source is that file, which no longer reads as a table: its
        # offsets, all "AA", do not ascend (code 2). a.tbl is long, so that
        # a.tbl.txt is likely read ahead, as it was, meanwhile.
        if TOOL.wine:
            self.skipTest("the order of a directory's files is the system's")
        self.tree.write("in/a.tbl", tbl(b"A" * 60000))
        self.tree.write("in/a.tbl.txt", tbl(b"old"))
        rc, out, err = self.run_tool("/e", "in" + TOOL.sep + "*", "in")
        self.assertEqual(rc, 1)
        self.assertEqual(out, BANNER + lines(
            loaded(self.p("in/a.tbl")), exported(self.p("in/a.tbl"), self.p("in/a.tbl.txt"))))
        self.assertIn(b"(code 2)", err)
        self.assertFailureReport(err)
        self.assertEqual(self.tree.read("in/a.tbl.txt"), b"A" * 60000)
        self.assertFalse(os.path.exists(self.tree.at("in/a.tbl.txt.txt")))

    def test_a_source_overwritten_under_a_second_name_is_read_as_it_is_now(self):
        # out/a.tbl.txt is a second name of in/b.tbl: a.tbl's text goes into
        # that one file, and b.tbl, likely read ahead as a table meanwhile,
        # no longer reads as one (its offsets, all "AA", do not ascend).
        if TOOL.wine:
            self.skipTest("the order of a directory's files is the system's")
        self.tree.write("in/a.tbl", tbl(b"A" * 60000))
        self.tree.write("in/b.tbl", tbl(b"old"))
        os.mkdir(self.tree.at("out"))
        os.link(self.tree.at("in/b.tbl"), self.tree.at("out/a.tbl.txt"))
        rc, out, err = self.run_tool("/e", "in" + TOOL.sep + "*.tbl", "out")
        self.assertEqual(rc, 1)
        self.assertEqual(out, BANNER + lines(
            loaded(self.p("in/a.tbl")), exported(self.p("in/a.tbl"), self.p("out/a.tbl.txt"))))
        self.assertIn(b"(code 2)", err)
        self.assertFailureReport(err)
        self.assertEqual(self.tree.read("in/b.tbl"), b"A" * 60000)

    def test_damaged_third_of_five_stops_the_batch(self):
        for i in range(1, 6):
            self.tree.write(f"in/{i}.tbl", tbl(b"ok") if i != 3 else b"\x01\x00\x09\x00")
        rc, out, err = self.run_tool("/e", "in" + TOOL.sep + "*.tbl", "out")
        self.assertEqual(rc, 1)
        self.assertFailureReport(err)
        done = sorted(os.listdir(self.tree.at("out")))
        if not TOOL.wine:
            self.assertEqual(done, ["1.tbl.txt", "2.tbl.txt"])
        self.assertEqual(len(done), 2)
        self.assertNotIn("3.tbl.txt", done)
        self.assertEqual(out, BANNER + b"".join(
            lines(loaded(self.p("in/" + f[:-4])), exported(self.p("in/" + f[:-4]),
                                                           self.p("out/" + f)))
            for f in done))

class StreamSourceTest(Case):
    """A source that is no regular file is read to its end, never by its
    size: a pipe on standard input (POSIX), the NUL device (Windows, where
    the tests can make no pipe that Wine takes for a file)."""

    def test_a_pipe_is_read_to_its_end(self):
        if TOOL.wine:
            self.skipTest("no pipe under Wine names a file")
        text = b"New Game\r\nQuit"
        for mode, data, out, expected in (("/i", text, "out.tbl", tbl(b"New Game", b"Quit")),
                                          ("/e", tbl(b"a", b"b"), "out.txt", b"a\r\nb")):
            with self.subTest(mode=mode):
                command = [TOOL.exe, mode, "/dev/stdin", out]
                done = subprocess.run(command, cwd=self.tree.root, input=data,
                                      capture_output=True, timeout=60)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(self.tree.read(out), expected)

    def test_a_device_at_its_end_at_once(self):
        device = "NUL" if TOOL.wine else "/dev/null"
        rc, out, err = self.run_tool("/i", device, "out.tbl")
        self.assertEqual((rc, out), (1, BANNER))
        self.assertIn(b": the text file is empty; there is nothing to import (code 7)\n", err)
        self.assertEqual(self.tree.files(), {})


class EditingRecipeTest(Case):
    """The sed command that the README gives for editing every line of an
    export keeps its CR LF line ends and reaches the last line, which has
    none: the import gives back every entry, edited, and no warning."""

    def readme_recipe(self):
        readme = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")
        with open(readme, encoding="utf-8") as f:
            found = re.findall(r"^ +sed '([^']*)' uitext\.txt > uitext-mod\.txt$", f.read(), re.M)
        self.assertEqual(len(found), 1, "the README's sed recipe")
        return found[0]

    def test_the_sed_recipe(self):
        if not shutil.which("sed"):
            self.skipTest("no sed")
        script = self.readme_recipe()
        for entries in ([b"Start", b"Quit<13><10>", b"End"], [b"one"]):
            with self.subTest(entries=entries):
                self.tree.write("a.tbl", tbl(*(e.replace(b"<13><10>", b"\r\n") for e in entries)))
                self.assertEqual(self.run_tool("/e", "a.tbl", "a.txt")[0], 0)
                with open(self.tree.at("a.txt"), "rb") as source, \
                        open(self.tree.at("mod.txt"), "wb") as edited:
                    subprocess.run(["sed", script], stdin=source, stdout=edited, check=True)
                self.assertRun(("/i", "mod.txt", "mod.tbl"),
                               BANNER + lines(imported(self.p("mod.txt")),
                                              saved(self.p("mod.tbl"))))
                self.assertEqual(self.tree.read("mod.tbl"), tbl(*(
                    e.replace(b"<13><10>", b"\r\n") + b" (mod)" for e in entries)))


# The keys that "is not a key" lists.
KEYS_POSIX = (b"/e, /i, /?, -e, -i, -?, -h, /check, --check, /strict, --strict, /keep, "
              b"--keep-going, /quiet, -q, --quiet, /version, -V, --version, /cp:NAME, "
              b"--codepage=NAME, /po, --po, --help")
KEYS_WINDOWS = b"/e, /i, /?, /check, /strict, /keep, /quiet, /version, /cp:NAME, /po"


# What a refusal says on standard error, after "strforge: ".
HINT_E = "quote it, as in: strforge /e 'dir/*.tbl' destination"
HINT_I = "quote it, as in: strforge /i 'dir/*.tbl.txt' destination"


def too_many(n, hint=HINT_E):
    return (f"{n} paths on the command line, but it takes at most 2 (a source and a "
            f"destination): the shell probably expanded an unquoted mask; {hint}")


def over_tbl(path):
    return (f"{path}: refused: the export would overwrite this existing .tbl file with text; "
            f"if the shell expanded an unquoted mask, {HINT_E}")


def over_txt(path):
    return (f"{path}: refused: the import would overwrite this existing .txt file with a "
            f"table; if the shell expanded an unquoted mask, {HINT_I}")


class ShellHabitsTest(Case):
    """A POSIX shell expands an unquoted mask before the tool starts, and its
    tools take keys that begin with "-". The POSIX build refuses the command
    lines that an expanded mask makes and takes those keys; the Windows
    build, whose command line holds the mask itself, reads the same lines as
    it always has."""

    FILES = {"a.tbl": tbl(b"a"), "b.tbl": tbl(b"b"), "c.TBL": tbl(b"c"),
             "a.txt": b"x", "b.TXT": b"y"}

    def outcomes(self):
        """Each command line, then what it gives on POSIX and on Windows:
        ("refused", diagnostic), ("invalid",), ("help",), or
        ("ran", report lines, the files it leaves changed or new)."""
        p = self.p
        invalid = ("invalid",)
        help_screen = ("help",)
        long_help = ("long help",)

        def export_to(dest):
            return ("ran", [loaded(p("a.tbl")), exported(p("a.tbl"), p(dest))], {dest: b"a"})

        def import_to(dest):
            return ("ran", [imported(p("a.txt")), saved(p(dest))], {dest: tbl(b"x")})

        rows = [
            # "/e *.tbl out", "/i *.txt out" and "/e *.tbl" with two matches.
            (["/e", "a.tbl", "b.tbl", "c.TBL", "out"], ("refused", too_many(4)),
             export_to("b.tbl")),
            (["/i", "a.txt", "b.TXT", "out"], ("refused", too_many(3, HINT_I)),
             import_to("b.TXT")),
            (["/e", "a.tbl", "b.tbl"], ("refused", over_tbl(p("b.tbl"))), export_to("b.tbl")),
            (["/e", "a.tbl", "c.TBL"], ("refused", over_tbl(p("c.TBL"))), export_to("c.TBL")),
            (["/i", "a.txt", "b.TXT"], ("refused", over_txt(p("b.TXT"))), import_to("b.TXT")),
            # Three paths whatever the mode; the count runs across keys.
            (["/e", "a.tbl", "a.txt", "c.txt"], ("refused", too_many(3)), export_to("a.txt")),
            (["a.tbl", "/e", "b.txt", "c.txt"], ("refused", too_many(3)), invalid),
            (["/?", "a", "b", "c"], ("refused", too_many(3)), invalid),
            # A destination that does not exist yet, or a wildcard source.
            (["/e", "a.tbl", "new.tbl"], export_to("new.tbl"), export_to("new.tbl")),
            (["/e", "*.none", "b.tbl"], ("ran", [], {}, "finds nothing"),
             ("ran", [], {}, "finds nothing")),
            # The keys of a POSIX tool, folded like the others.
            (["-e", "a.tbl", "new.txt"], export_to("new.txt"), invalid),
            (["-I", "a.txt", "new.tbl"], import_to("new.tbl"), invalid),
            (["-E", "a.tbl", "b.tbl"], ("refused", over_tbl(p("b.tbl"))), invalid),
            (["-?"], help_screen, invalid),
            (["-h"], help_screen, invalid),
            (["--HELP"], long_help, invalid),
            (["-e", "a.tbl", "new.txt", "--help"], long_help, invalid),
            (["/e", "a.tbl", "new.txt", "-i"], ("ran", [missing(p("new.txt"))], {}, "missing"),
             export_to("new.txt")),
            # Any other argument that begins with "-" is a path; one that
            # looks like a key is said not to be one.
            (["-x", "a.tbl"], ("invalid", "-x"), invalid),
            (["-help"], ("invalid", "-help"), invalid),
            (["--"], invalid, invalid),
            (["/e", "-x", "out.txt"], ("ran", [missing(p("-x"))], {}, "missing", "-x"),
             ("ran", [missing(p("-x"))], {}, "missing")),
        ]
        return [(args, win if TOOL.wine else posix) for args, posix, win in rows]

    def test_command_lines(self):
        for args, outcome in self.outcomes():
            with self.subTest(args=args):
                shutil.rmtree(self.tree.root)  # the same fresh tree for each line
                os.mkdir(self.tree.root)
                for rel, data in self.FILES.items():
                    self.tree.write(rel, data)
                rc, out, err = self.run_tool(*args)
                expected = dict(self.FILES)
                kind = outcome[0]
                code = 0
                if kind == "refused":
                    self.assertEqual((out, err, rc), TOOL.invalid(outcome[1]))
                    code = rc
                elif kind == "invalid":
                    note = (outcome[1] + " is not a key (the keys are " + KEYS_POSIX.decode() +
                            "); it was read as a path") if len(outcome) > 1 else ""
                    self.assertEqual((out, err, rc), TOOL.invalid(note))
                    code = rc
                elif kind == "help":
                    self.assertEqual((out, err), (BANNER + HELP, b""))
                elif kind == "long help":
                    self.assertEqual((out[:len(BANNER + HELP)], err), (BANNER + HELP, b""))
                    self.assertIn(b" K E Y S ", out)
                else:
                    self.assertEqual(out, BANNER + lines(*outcome[1]))
                    if len(outcome) > 4:  # the argument that looks like a key, first
                        self.assertTrue(err.startswith(
                            b"strforge: " + outcome[4].encode() + b" is not a key"), err)
                    if len(outcome) > 3 and outcome[3] == "missing":  # why, then the count
                        self.assertIn(b": warning: there is no file to convert here: ", err)
                        self.assertTrue(err.endswith(b"1 warning about 1 file\n"), err)
                    elif len(outcome) > 3:  # the search's warning, then the summary
                        self.assertIn(b"so nothing was converted\n", err)
                        self.assertTrue(err.endswith(b"0 files: 0 converted, 0 failed, 0 missing; "
                                                     b"1 warning about 1 directory\n"), err)
                    else:
                        self.assertEqual(err, b"")
                    expected.update(outcome[2])
                    code = TOOL.code(len(outcome) <= 3 and not any(
                        line.endswith(" not exist.") for line in outcome[1]))
                self.assertEqual(rc, code)
                self.assertEqual(self.tree.files(), expected)


def main():
    global TOOL
    TOOL, rest = parse_args(sys.argv[1:])
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
