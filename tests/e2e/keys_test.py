"""End-to-end tests of the keys for scripts: /check, /strict, /keep, /quiet,
/version, the exit codes and the batch's summary line, on either build.

Usage: keys_test.py EXE [--wine WINE_RUN]
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import (BANNER, INVALID, Tree, parse_args, exported, lines, loaded,  # noqa: E402
                  tbl)

TOOL = None


class Case(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)

    def p(self, rel=""):
        return TOOL.path(self.tree.at(rel) if rel else self.tree.root)

    def run_tool(self, *args):
        return TOOL.run(args, cwd=self.tree.root)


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
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
