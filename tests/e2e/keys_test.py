"""End-to-end tests of the keys for scripts: /check, /strict, /keep, /quiet,
/version, the exit codes and the batch's summary line, on either build.

Usage: keys_test.py EXE [--wine WINE_RUN]
"""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import (BANNER, INVALID, TreeCase, batch_summary, parse_args, exported,  # noqa: E402
                  imported, lines, loaded, saved, summary, tbl)

TOOL = None


class Case(TreeCase):
    def snapshot(self):
        """Every path below the root with its kind, size, bytes and times of
        the last write and change: what must not move when nothing is
        written."""
        found = {}
        for base, dirs, names in os.walk(self.tree.root):
            for name in dirs + names:
                full = os.path.join(base, name)
                st = os.lstat(full)
                data = b""
                if os.path.isfile(full):
                    with open(full, "rb") as f:
                        data = f.read()
                found[os.path.relpath(full, self.tree.root)] = (
                    st.st_mode, st.st_size, st.st_mtime_ns, st.st_ctime_ns, data)
        st = os.lstat(self.tree.root)
        found["."] = (st.st_mode, st.st_mtime_ns, st.st_ctime_ns)
        return found

    def diagnostics(self, err):
        """The lines of standard error, each without its "strforge: "."""
        got = err.decode("latin-1").split("\n")
        self.assertEqual(got[-1], "", err)
        for line in got[:-1]:
            self.assertTrue(line.startswith("strforge: "), line)
        return [line[len("strforge: "):] for line in got[:-1]]

    def assertReportLast(self, err):
        """The failure report's two lines end standard error; the lines
        above them are returned."""
        got = err.decode("latin-1").split("\n")
        self.assertEqual(got[-3:], [got[-3], "Vexmoor TBL file exception", ""], err)
        self.assertRegex(got[-3], r"\AException Exception in module .+ at [0-9A-F]{8}\.\Z")
        return self.diagnostics("\n".join(got[:-3]).encode("latin-1") + b"\n")


# An export's text of GAME, and the same text damaged in three ways: the
# first two warn on import, the third fails it.
GAME = [b"New game", b"Load", b"Options", b"Quit"]
GAME_TXT = b"\r\n".join(GAME)
LF_ONLY = b"\n".join(GAME)
BOM = b"\xef\xbb\xbf" + GAME_TXT
EMPTY = b""


class VersionTest(Case):
    def test_the_version_line_alone(self):
        end = b"\r\n" if TOOL.wine else b"\n"
        rows = [["/version"], ["/VERSION", "/e", "a.tbl", "b.txt"], ["/quiet", "/version"],
                # Whatever else the line holds, nothing is read or written.
                ["/version", "x", "y", "z"]]
        if not TOOL.wine:
            rows += [["-V"], ["--version"], ["--version", "-e"]]
        self.tree.write("a.tbl", tbl(b"a"))
        for args in rows:
            with self.subTest(args=args):
                self.assertEqual(self.run_tool(*args), (0, b"strforge 1.0" + end, b""))
        self.assertEqual(set(self.tree.files()), {"a.tbl"})


class QuietTest(Case):
    def test_no_banner_and_no_report_lines(self):
        self.tree.write("in/a.tbl", tbl(b"a"))
        self.tree.write("in/b.tbl", tbl(b"<65>"))  # warned about
        keys = ["/quiet"] + ([] if TOOL.wine else ["-q", "--quiet"])
        for key in keys:
            with self.subTest(key=key):
                rc, out, err = self.run_tool("/e", self.p("in/*.tbl"), key, self.p("out"))
                self.assertEqual((rc, out), (0, b""))
                self.assertIn(b"warning: entry 0 (line 1) holds \"<65>\"", err)
                self.assertEqual(self.tree.read("out/a.tbl.txt"), b"a")
                self.assertEqual(self.tree.read("out/b.tbl.txt"), b"<65>")

    def test_what_is_not_a_report_line_stays(self):
        self.assertEqual(self.run_tool("/quiet", "/?")[1][:9], b" H E L P ")
        rc, out, err = self.run_tool("/quiet", "/e", "a.tbl")
        self.assertEqual((out, err, rc), TOOL.invalid(banner=b""))


class CheckTest(Case):
    """/check: every conversion in full, nothing written."""

    def test_a_tree_with_three_damaged_files_among_300(self):
        names = [f"tr/{'sub/' if i % 7 == 0 else ''}t{i:03}.tbl.txt" for i in range(300)]
        damaged = {names[17]: LF_ONLY, names[150]: BOM, names[299]: EMPTY}
        for name in names:
            self.tree.write(name, damaged.get(name, GAME_TXT))
        before = self.snapshot()
        mask = "tr" + TOOL.sep + "*.tbl.txt"
        rc, out, err = self.run_tool("/i", "/check", "/strict", mask)
        self.assertEqual(rc, 1, err[-500:])
        self.assertEqual(self.snapshot(), before)
        got = self.diagnostics(err)
        failed = [self.p(n) for n in names if n in damaged]
        end = got[-1]
        self.assertTrue(end.startswith("300 files: 297 checked, 3 failed, 0 missing; "
                                       "2 warnings about 2 files; failed: "), end)
        self.assertEqual(sorted(end.split("; failed: ")[1].split(", ")),
                         sorted(f'"{f}"' for f in failed))
        codes = sorted(line.rsplit(" (code ", 1)[1] for line in got if "(code " in line)
        self.assertEqual(codes, ["11)", "11)", "7)"])
        # Each file is reported: what it read, and what it would write; a
        # file that fails has no line after its failing step.
        text = out.decode("latin-1")
        self.assertEqual(text.count(" was successful imported."), 297)
        self.assertEqual(text.count(" would be saved (33 bytes)."), 297)
        self.assertNotIn(" was successful saved.", text)
        # Mended, the same line finds nothing to say against them.
        for name in damaged:
            self.tree.write(name, GAME_TXT)
        before = self.snapshot()
        rc, out, err = self.run_tool("/i", "/check", "/strict", mask)
        self.assertEqual((rc, self.diagnostics(err)),
                         (0, ["300 files: 300 checked, 0 failed, 0 missing"]))
        self.assertEqual(self.snapshot(), before)

    def test_what_would_be_written_and_nothing_is(self):
        self.tree.write("in/a.tbl", tbl(b"Hello", b"<1>"))
        self.tree.write("in/empty.tbl", b"\x00\x00")
        self.tree.write("in/bad.tbl", b"\x01\x00\x09\x00")
        self.tree.write("one.txt", b"x\r\ny")
        self.tree.write("far.txt", b"x" * 70000)  # beyond the format's last entry
        before = self.snapshot()
        a, empty, bad = (self.p(f"in/{n}.tbl") for n in ("a", "empty", "bad"))
        # A single file: its report, the summary, the exit code; no report
        # of the failure.
        rows = [
            (["/e", "/check", a, "a.txt"], [
                loaded(a), f'File "{a}" would be exported to "{self.p("a.txt")}" (10 bytes).'],
             [a + ': warning: entry 1 (line 2) holds "<1>", which an import turns into a byte',
              batch_summary(1, 1, warnings=summary(1, files=1), checked=True)], 0),
            (["/check", "/i", "one.txt", "one.tbl"], [
                imported(self.p("one.txt")),
                f'File "{self.p("one.tbl")}" would be saved (8 bytes).'],
             [batch_summary(1, 1, checked=True)], 0),
            (["/e", empty, "e.txt", "/check"], [
                loaded(empty),
                f'File "{empty}" has no entries: nothing would be exported to '
                f'"{self.p("e.txt")}".'],
             [batch_summary(1, 0, failed=[empty], checked=True)], 1),
            (["/e", bad, "b.txt", "/check"], [],
             [f"{bad}: offset 0 (9) is not smaller than the file size (4); the file is damaged "
              "(code 3)", batch_summary(1, 0, failed=[bad], checked=True)], 1),
            (["/i", "far.txt", "far.tbl", "/check"], [imported(self.p("far.txt"))],
             [f"{self.p('far.tbl')}: entry 0 (line 1), the last, is 70,000 bytes long, more "
              "than the 65,535 that the format holds in its last entry; nothing was written "
              "(code 9)", batch_summary(1, 0, failed=[self.p("far.txt")], checked=True)], 1),
        ]
        for args, stdout, stderr, code in rows:
            with self.subTest(args=args):
                rc, out, err = self.run_tool(*args)
                self.assertEqual(out, BANNER + lines(*stdout))
                self.assertEqual(self.diagnostics(err), stderr)
                self.assertEqual(rc, code)
        # A batch makes no directory either, and goes on past a failure.
        rc, out, err = self.run_tool("/e", "/check", self.p("in") + TOOL.sep + "*.tbl",
                                     self.p("new/out"))
        self.assertEqual(rc, 1)
        got = self.diagnostics(err)
        self.assertIn(f"{bad}: offset 0 (9) is not smaller than the file size (4); the file is "
                      "damaged (code 3)", got)
        self.assertTrue(got[-1].startswith("3 files: 1 checked, 2 failed, 0 missing; "
                                           "1 warning about 1 file; failed: "), got[-1])
        self.assertEqual(out.count(b'" would be exported to "'), 1)
        self.assertEqual(self.snapshot(), before)

    def test_quiet_leaves_the_summary(self):
        self.tree.write("in/a.tbl", tbl(b"a"))
        rc, out, err = self.run_tool("/quiet", "/check", "/e", self.p("in") + TOOL.sep + "*")
        self.assertEqual((rc, out, self.diagnostics(err)),
                         (0, b"", [batch_summary(1, 1, checked=True)]))


class StrictTest(Case):
    """/strict: a warning fails its file, with code 11, before any of it is
    written."""

    def test_a_warned_file_fails_and_nothing_of_it_is_written(self):
        self.tree.write("lf.tbl.txt", LF_ONLY)
        self.tree.write("clean.tbl.txt", GAME_TXT)
        self.tree.write("old.tbl", b"old")
        lf = self.p("lf.tbl.txt")
        for key in ["/strict"] + ([] if TOOL.wine else ["--strict"]):
            with self.subTest(key=key):
                rc, out, err = self.run_tool("/i", key, "lf.tbl.txt", "old.tbl")
                self.assertEqual((rc, out), (1, BANNER))
                got = self.assertReportLast(err)
                self.assertEqual(len(got), 2, got)
                self.assertTrue(got[0].startswith(lf + ": warning: the file holds line feeds"))
                self.assertEqual(got[1], f"{lf}: 1 warning about this file above, and /strict "
                                         "fails a file that gets a warning; nothing was "
                                         "written (code 11)")
                self.assertEqual(self.tree.read("old.tbl"), b"old")
        # A file without warnings converts as ever.
        rc, out, err = self.run_tool("/i", "/strict", "clean.tbl.txt", "clean.tbl")
        self.assertEqual((rc, out, err), (0, BANNER + lines(
            imported(self.p("clean.tbl.txt")), saved(self.p("clean.tbl"))), b""))
        self.assertEqual(self.tree.read("clean.tbl"), tbl(*GAME))

    def test_a_batch_stops_at_a_warned_name(self):
        # The batch's own warning about a name counts as well.
        self.tree.write("in/a.tbl.txt", GAME_TXT)
        self.tree.write("in/b.txt", GAME_TXT)
        before = set(self.tree.files())
        rc, out, err = self.run_tool("/i", "/strict", "/keep", self.p("in") + TOOL.sep + "*",
                                     self.p("out"))
        self.assertEqual(rc, 1)
        got = self.assertReportLast(err)
        b = self.p("in/b.txt")
        self.assertIn(f"{b}: 1 warning about this file above, and /strict fails a file that "
                      "gets a warning; nothing was written (code 11)", got)
        self.assertEqual(set(self.tree.files()) - before, {os.path.join("out", "a.tbl")})


class KeepTest(Case):
    """/keep: a failed file does not stop the batch."""

    def test_every_good_file_converts_and_the_first_failure_is_reported_last(self):
        names = [f"in/{n}.tbl" for n in ("a", "b", "c", "d", "e", "f")]
        bad = {"in/c.tbl": b"\x01\x00\x09\x00", "in/e.tbl": b"\x01"}
        for name in names:
            self.tree.write(name, bad.get(name, tbl(name.encode())))
        for key in ["/keep"] + ([] if TOOL.wine else ["--keep-going"]):
            with self.subTest(key=key):
                shutil.rmtree(self.tree.at("out"), ignore_errors=True)
                rc, out, err = self.run_tool("/e", key, self.p("in") + TOOL.sep + "*.tbl",
                                             self.p("out"))
                self.assertEqual(rc, 1)
                got = self.assertReportLast(err)
                failed = [self.p(n) for n in names if n in bad]
                self.assertEqual(sorted(got[:-1]), sorted([
                    f"{failed[0]}: offset 0 (9) is not smaller than the file size (4); the "
                    "file is damaged (code 3)",
                    f"{failed[1]}: the file is 1 byte long, too short to hold the count of "
                    "entries (2 bytes); the file is damaged (code 4)"]))
                self.assertTrue(got[-1].startswith("6 files: 4 converted, 2 failed, 0 missing; "
                                                   "failed: "), got[-1])
                # Every good file, whole; nothing of a bad one, no temporary.
                written = {n: d for n, d in self.tree.files().items() if n.startswith("out")}
                self.assertEqual(written, {
                    os.path.join("out", n[3:] + ".txt"): n.encode()
                    for n in names if n not in bad})
                self.assertEqual(out.count(b" was successful exported to "), 4)

    def test_the_summary_names_the_first_three(self):
        for i in range(5):
            self.tree.write(f"in/{i}.tbl.txt", b"")
        rc, out, err = self.run_tool("/i", "/keep", self.p("in") + TOOL.sep + "*", self.p("out"))
        got = self.assertReportLast(err)
        self.assertEqual(rc, 1)
        self.assertRegex(got[-1], r'\A5 files: 0 converted, 5 failed, 0 missing; failed: '
                                  r'"[^"]+", "[^"]+", "[^"]+" and 2 more\Z')
        self.assertFalse(os.path.exists(self.tree.at("out")) and os.listdir(self.tree.at("out")))

    def test_a_missing_file_without_a_failure_exits_1(self):
        # Where /keep asks for the codes that tell, a source reported
        # missing (a mask that matches a directory) gives 1, and no report.
        self.tree.write("in/sub/a.tbl", tbl(b"a"))
        rc, out, err = self.run_tool("/keep", "/e", self.p("in") + TOOL.sep + "*", self.p("out"))
        self.assertEqual(rc, 1)
        self.assertEqual(self.diagnostics(err), [batch_summary(2, 1, missing=1)])


class InvalidLineTest(Case):
    def test_the_invalid_line_and_its_exit_code(self):
        # On Windows /check, /strict and /keep ask for the exit codes that
        # tell; the line stays on standard output there.
        for key, code in (("/check", 2), ("/strict", 2), ("/keep", 2), ("/quiet", None)):
            with self.subTest(key=key):
                rc, out, err = self.run_tool("/e", "a.tbl", key)
                banner = b"" if key == "/quiet" else BANNER
                want_out, want_err, want_rc = TOOL.invalid(banner=banner)
                self.assertEqual((out, err), (want_out, want_err))
                self.assertEqual(rc, code if code is not None and TOOL.wine else want_rc)


def main():
    global TOOL
    TOOL, rest = parse_args(sys.argv[1:])
    TreeCase.tool = TOOL
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
