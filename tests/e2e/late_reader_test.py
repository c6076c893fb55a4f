"""Output into a pipe left non-blocking by the process that made it (as some
runtimes and terminal multiplexers leave theirs), whose reader starts a
second late: every byte still arrives, in order, and the run ends as it
would on a blocking pipe.

Usage: late_reader_test.py EXE [--wine WINE_RUN]
"""

import fcntl
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import (BANNER, Tree, batch_summary, exported, lines, loaded,  # noqa: E402
                  parse_args, summary, tbl)

TOOL = None
TABLES = 1000
LATE = 1.0  # seconds before the reader starts
PIPE_SIZE = 65536  # bytes the pipe holds, where its size can be set


class LateReaderTest(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)

    def p(self, rel):
        return TOOL.path(self.tree.at(rel))

    def run_late(self, args, stream, pipe_size=PIPE_SIZE):
        """Runs the tool with `stream` ("out" or "err") a non-blocking pipe
        read only after LATE seconds; the other stream goes to a file.
        Returns the exit code, the pipe's bytes and the file's bytes."""
        command = ([TOOL.wine] if TOOL.wine else []) + [TOOL.exe] + list(args)
        read_end, write_end = os.pipe()
        if hasattr(fcntl, "F_SETPIPE_SZ"):
            fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, pipe_size)
        os.set_blocking(write_end, False)
        with tempfile.TemporaryFile() as other:
            try:
                process = subprocess.Popen(
                    command, cwd=self.tree.root, stdin=subprocess.DEVNULL,
                    stdout=write_end if stream == "out" else other,
                    stderr=write_end if stream == "err" else other)
            finally:
                os.close(write_end)
            try:
                time.sleep(LATE)
                with os.fdopen(read_end, "rb") as pipe:
                    read_end = None
                    piped = pipe.read()
                code = process.wait(timeout=120)
            finally:
                if read_end is not None:
                    os.close(read_end)
                if process.poll() is None:
                    process.kill()
                    process.wait()
            other.seek(0)
            return code, piped, other.read()

    def make_batch(self, *entries):
        names = [f"in/t{k:04}.tbl" for k in range(TABLES)]
        for name in names:
            self.tree.write(name, tbl(*entries))
        return names

    def report_lines(self, names):
        done = []
        for name in names:
            source = self.p(name)
            done += [loaded(source), exported(source, self.p("out/" + name[3:] + ".txt"))]
        return done

    def test_a_batch_writes_every_report_line_to_standard_output(self):
        names = self.make_batch(b"plain")
        code, out, err = self.run_late(["/e", self.p("in/*.tbl"), self.p("out")], "out")
        self.assertEqual((code, err),
                         (0, b"strforge: " + batch_summary(TABLES, TABLES).encode() + b"\n"))
        self.assertTrue(out.startswith(BANNER), out[:100])
        got = out[len(BANNER):].split(b"\r\n")
        self.assertEqual(got[-1], b"")
        self.assertEqual(sorted(got[:-1]), sorted(t.encode() for t in self.report_lines(names)))
        self.assertEqual(len(os.listdir(self.tree.at("out"))), TABLES)

    def test_every_warning_arrives_whole_on_standard_error(self):
        # The warnings about the first ten files are written, four lines
        # each, more than the smallest pipe holds; the rest are counted.
        names = self.make_batch(b"<1>", b"<1>", b"<1>", b"<1>")
        code, err, out = self.run_late(["/e", self.p("in/*.tbl"), self.p("out")], "err",
                                       pipe_size=4096)
        self.assertEqual(code, 0, err[-300:])
        got = err.split(b"\n")
        self.assertEqual(got[-1], b"")
        self.assertGreater(len(err), 4096)
        shown = sorted({line.split(b": warning: ")[0] for line in got[:-3]})
        self.assertEqual(len(shown), 10)
        warnings = []
        for path in shown:
            warnings += [path + f': warning: entry {i} (line {i + 1}) holds "<1>", which an '
                         "import turns into a byte".encode() for i in range(3)]
            warnings.append(path + b": warning: 1 more entry like these, up to entry 3 (line 4)")
        self.assertEqual(sorted(got[:-3]), sorted(warnings))
        self.assertTrue(all(p[len(b"strforge: "):].decode() in map(self.p, names) for p in shown))
        self.assertEqual(got[-3], b"strforge: warning: and 990 more files with text that an "
                                  b"import turns into a byte")
        self.assertEqual(got[-2], b"strforge: " + batch_summary(
            TABLES, TABLES, warnings=summary(4 * TABLES, files=TABLES)).encode())
        self.assertEqual(len(out.split(b"\r\n")), 2 * TABLES + 1)

    def test_an_export_to_standard_output_writes_its_text_and_its_report_line(self):
        if TOOL.wine:
            self.skipTest("no /dev/stdout on Windows")
        # The text leaves one byte of the pipe free: the text itself goes in
        # without a wait, and the report line after it finds the pipe full.
        source = self.p("big.tbl")
        before = BANNER + lines(loaded(source))
        free = PIPE_SIZE - len(before) - 1
        entry = b"x" * (free % 3) + b"\x01" * (free // 3)  # each byte becomes "<1>"
        text = entry[:free % 3] + b"<1>" * (free // 3)
        self.tree.write("big.tbl", tbl(entry))
        code, out, err = self.run_late(["/e", "big.tbl", "/dev/stdout"], "out")
        self.assertEqual((code, err), (0, b""))
        self.assertEqual(out, before + text + lines(exported(source, "/dev/stdout")))

def main():
    global TOOL
    TOOL, rest = parse_args(sys.argv[1:])
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
