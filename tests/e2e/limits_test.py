"""The limits a user's machine sets on a process: the size of a file it may
write (ulimit -f). A run under them fails as a run on a full disk does, or
goes through; it is never killed without a report, and leaves nothing
behind. A batch that fits in a number of descriptors or an amount of
memory when it converts in order fits in it on several CPUs too, whatever
its threads that prefetch could not have. And the memory that an import
takes of a file of many lines.

Usage: limits_test.py EXE [--wine WINE_RUN]
"""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import (BANNER, TreeCase, parse_args, exported, imported, lines, loaded,  # noqa: E402
                  saved, tbl)

TOOL = None

# 40,000 bytes in each form: past a file-size limit of 20 KiB.
ENTRIES = [bytes([65 + i % 26]) * 1000 for i in range(40)]
TABLE = tbl(*ENTRIES)
TEXT = b"\r\n".join(ENTRIES)
LIMIT = 20 << 10


def sanitized():
    """Whether the tool was built with a sanitizer's runtime."""
    with open(TOOL.exe, "rb") as f:
        return b"__sanitizer_" in f.read()


class Case(TreeCase):
    def run_limited(self, args, limits, stdout=subprocess.PIPE):
        """Runs the tool under the given resource limits: (exit code,
        standard output, standard error)."""
        def limit():
            for which, value in limits.items():
                resource.setrlimit(which, (value, value))
            if TOOL.wine and resource.RLIMIT_FSIZE in limits:
                # Wine is a POSIX process, and dies of the signal whatever
                # the Windows program in it does; ignored, the write fails
                # as it fails on Windows, and the program's own handling of
                # a failed write shows.
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        if TOOL.wine:
            # The first run starts Wine's server, which would keep the
            # limits for as long as it lives.
            TOOL.run(["/?"])
        command = ([TOOL.wine] if TOOL.wine else []) + [TOOL.exe] + list(args)
        done = subprocess.run(command, cwd=self.tree.root, stdin=subprocess.DEVNULL,
                              stdout=stdout, stderr=subprocess.PIPE, timeout=120,
                              preexec_fn=limit)
        return done.returncode, done.stdout or b"", done.stderr

    def too_large(self, code):
        if TOOL.wine:
            return f"(code {code})\n".encode()
        return f"File too large (system error 27) (code {code})\n".encode()


class FileSizeLimitTest(Case):
    def test_a_save_past_the_limit_fails_with_its_reason_and_leaves_nothing(self):
        cases = [
            # (mode, source, destination, first report line, failure code)
            ("/e", "a.tbl", "out/a.txt", loaded, 8),
            ("/i", "a.txt", "out/a.tbl", imported, 6),
        ]
        for mode, source, destination, line, code in cases:
            for existing in (None, b"the old contents"):
                with self.subTest(mode=mode, existing=existing):
                    self.tree.write("a.tbl", TABLE)
                    self.tree.write("a.txt", TEXT)
                    self.tree.write("out/keep", b"")
                    if existing:
                        self.tree.write(destination, existing)
                    before = self.tree.files()
                    rc, out, err = self.run_limited(
                        [mode, self.p(source), self.p(destination)],
                        {resource.RLIMIT_FSIZE: LIMIT})
                    self.assertEqual(rc, 1, err)
                    self.assertEqual(out, BANNER + lines(line(self.p(source))))
                    what = "text file" if code == 8 else "file"
                    self.assertTrue(err.startswith(
                        f"strforge: {self.p(destination)}: cannot write the {what}: ".encode()),
                        err)
                    self.assertIn(self.too_large(code), err)
                    self.assertEqual(self.tree.files(), before)

    def test_a_batch_stops_at_the_first_file_past_the_limit(self):
        self.tree.write("in/1.tbl", tbl(b"small"))
        self.tree.write("in/2.tbl", TABLE)
        self.tree.write("in/3.tbl", tbl(b"never reached"))
        before = self.tree.files()
        sep = TOOL.sep
        rc, out, err = self.run_limited(
            ["/e", self.p("in") + sep + "*.tbl", self.p("out")], {resource.RLIMIT_FSIZE: LIMIT})
        self.assertEqual(rc, 1, err)
        self.assertEqual(out, BANNER + lines(
            loaded(self.p("in/1.tbl")),
            exported(self.p("in/1.tbl"), self.p("out") + sep + "1.tbl.txt"),
            loaded(self.p("in/2.tbl"))))
        self.assertIn(self.too_large(8), err)
        self.assertEqual(self.tree.files(), dict(before, **{"out/1.tbl.txt": b"small"}))

    def test_a_save_within_the_limit_goes_through(self):
        self.tree.write("a.txt", TEXT)
        rc, out, err = self.run_limited(["/i", self.p("a.txt"), self.p("a.tbl")],
                                        {resource.RLIMIT_FSIZE: len(TABLE)})
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, BANNER + lines(imported(self.p("a.txt")), saved(self.p("a.tbl"))))
        self.assertEqual(self.tree.read("a.tbl"), TABLE)

    def test_standard_output_past_the_limit_is_an_output_failure(self):
        if TOOL.wine:
            self.skipTest("a file as standard output of Wine is written by its console")
        self.tree.write("a.tbl", TABLE)
        with open(self.tree.at("out.txt"), "wb") as stdout:
            rc, _, err = self.run_limited(["/e", self.p("a.tbl"), "/dev/stdout"],
                                          {resource.RLIMIT_FSIZE: LIMIT}, stdout=stdout)
        self.assertEqual(rc, 1, err)
        self.assertIn(self.too_large(8), err)
        self.assertEqual(self.tree.read("out.txt"),
                         (BANNER + lines(loaded(self.p("a.tbl"))) + TEXT)[:LIMIT])


class ImportMemoryTest(Case):
    # Before the lines past what a table takes were only counted, these
    # took 250 and 500 MB; before the rest of the file was read in pieces,
    # 1.7 times the file's size. Now a file of any size takes what a file
    # of a few lines takes, and a few MiB more.
    MORE_MB = 8

    def setUp(self):
        super().setUp()
        if sanitized():
            # Their runtime's own memory grows with what the run touches,
            # more on a machine of few CPUs: 29 MiB against 20 for a
            # two-line import under ThreadSanitizer on three.
            self.MORE_MB = 24
        self.tree.write("small.txt", b"ab\r\ncd")
        _, self.small_peak = self.run_measured(["/i", self.p("small.txt"), self.p("small.tbl")])

    def run_measured(self, args):
        """(exit code, standard output, standard error), and the peak
        memory of the run's process in MiB."""
        command = ([TOOL.wine] if TOOL.wine else []) + [TOOL.exe] + list(args)
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen(command, cwd=self.tree.root, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=err)
            _, status, usage = os.wait4(process.pid, 0)
            out.seek(0)
            err.seek(0)
            return ((os.waitstatus_to_exitcode(status), out.read(), err.read()),
                    usage.ru_maxrss / 1024)

    def write_lines(self, name, line, size):
        """A file of `size` bytes of `line` CR LF, written a piece at a
        time, so that the test's own memory stays small."""
        piece = (line + b"\r\n") * ((1 << 20) // (len(line) + 2))
        with open(self.tree.at(name), "wb") as f:
            for _ in range(size // len(piece)):
                f.write(piece)
        return size // len(piece) * len(piece) // (len(line) + 2)

    def test_20_mb_of_short_lines_fail_with_code_9_in_bounded_memory(self):
        size = 20 << 20
        empty = "strforge: {}: warning: entry {} (line {}) is empty: offsets {} and {} of the " \
                ".tbl come out equal, which the tool refuses to read back (code 2)"
        # Through a code page, each piece goes through it as it comes.
        for name, line, options in (("empty", b"", []), ("short", b"ab", []),
                                    ("page", "é".encode(), ["/cp:1252"])):
            with self.subTest(name):
                count = self.write_lines(name + ".txt", line, size)
                (rc, out, err), peak = self.run_measured(
                    options + ["/i", self.p(name + ".txt"), self.p(name + ".tbl")])
                self.assertEqual(rc, 1, err)
                self.assertEqual(out, BANNER + lines(imported(self.p(name + ".txt"))))
                said = err.decode("latin-1").split("\n")
                warnings = []
                if not line:
                    txt = self.p(name + ".txt")
                    warnings = [empty.format(txt, i, i + 1, i, i + 1) for i in range(3)] + [
                        f"strforge: {txt}: warning: {count - 4:,} more entries like these, up to "
                        f"entry {count - 2:,} (line {count - 1:,})",
                        f"strforge: {txt}: warning: entry {count - 1:,} (line {count:,}), the "
                        f"last, is empty: offset {count - 1:,} of the .tbl comes out equal to its "
                        "size, which the tool refuses to read back (code 3)"]
                self.assertEqual(said[:len(warnings) + 1], warnings + [
                    f"strforge: {self.p(name + '.tbl')}: entry 0 (line 1) of {count:,} would "
                    f"begin at byte {2 + 2 * count:,}, past byte 65,535, the last that a 16-bit "
                    "offset can name; nothing was written (code 9)"])
                self.assertLess(peak, self.small_peak + self.MORE_MB)
                os.unlink(self.tree.at(name + ".txt"))
        self.assertEqual(set(self.tree.files()), {"small.txt", "small.tbl"})

    def test_200_mb_through_a_pipe_in_bounded_memory(self):
        if TOOL.wine:
            self.skipTest("a pipe into the native build")
        # LF-only lines: the stream is copied aside, since a CR may still
        # come and have it read again with CR line ends.
        for line, options in ((b"ab\r\n", []), ("é\r\n".encode(), ["/cp:1252"]), (b"ab\n", [])):
            with self.subTest(options=options):
                self.check_pipe(line, options)

    def run_piped(self, options, pieces):
        """Imports the pieces through a pipe: the exit code, the lines of
        standard error and the peak memory in MiB."""
        command = [TOOL.exe, *options, "/i", "/dev/stdin", self.p("pipe.tbl")]
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            process = subprocess.Popen(command, cwd=self.tree.root, stdin=subprocess.PIPE,
                                       stdout=out, stderr=err)
            for piece in pieces:
                process.stdin.write(piece)
            process.stdin.close()
            _, status, usage = os.wait4(process.pid, 0)
            err.seek(0)
            said = err.read().decode("latin-1").split("\n")
        return os.waitstatus_to_exitcode(status), said, usage.ru_maxrss / 1024

    def check_pipe(self, line, options):
        piece = line * ((1 << 20) // len(line))
        count = 200 * len(piece) // len(line)
        code, said, peak = self.run_piped(options, [piece] * 200)
        self.assertEqual(code, 1)
        expected = []
        if b"\r" not in line:
            expected.append(
                "strforge: /dev/stdin: warning: the file holds line feeds (LF) but not a single "
                "CR: its line ends were turned into LF, so it is read with LF line ends, and the "
                f"table gets {count:,} entries, one a line; give it back CR LF line ends, which "
                "an export writes between entries and other tools keep")
        expected.append(f"strforge: {self.p('pipe.tbl')}: entry 0 (line 1) of {count:,} "
                        f"would begin at byte {2 + 2 * count:,}, past byte 65,535, the last that "
                        "a 16-bit offset can name; nothing was written (code 9)")
        self.assertEqual(said[:len(expected)], expected)
        self.assertLess(peak, self.small_peak + self.MORE_MB)

    def test_a_line_longer_than_any_table_in_bounded_memory(self):
        # Of such a line the load keeps the length the save gives it and
        # what the warnings show of it, from a file and through a pipe, and
        # where its lines seemed to end at LF until a CR came at the end.
        head = b"x<<60>49>"
        mib = b"a" * (1 << 20)
        tbl = self.p("long.tbl")
        still = ('strforge: {}: warning: entry 0 (line 1) still holds "<49>" after decoding, and '
                 'the .tbl gets the byte it names instead: "x<<49>aaaaaaaaaaaaaaaaaaaa..."')
        lone_lf = ("strforge: {}: warning: entry 0 (line 1) holds a line feed (LF) that does not "
                   "follow a CR: the entry keeps the LF and the text after it, up to the next "
                   "CR; lines end with CR LF, and an LF that belongs in an entry is written <10>")
        too_long = ("strforge: {}: entry 0 (line 1), the last, is {:,} bytes long, more than the "
                    "65,535 that the format holds in its last entry; nothing was written (code 9)")
        with open(self.tree.at("long.txt"), "wb") as f:
            f.write(head)
            for _ in range(200):
                f.write(mib)
        (code, out, err), peak = self.run_measured(["/i", self.p("long.txt"), tbl])
        self.assertEqual(code, 1, err)
        self.assertEqual(out, BANNER + lines(imported(self.p("long.txt"))))
        self.assertEqual(err.decode("latin-1").split("\n")[:2], [
            still.format(self.p("long.txt")), too_long.format(tbl, 3 + 200 * len(mib))])
        self.assertLess(peak, self.small_peak + self.MORE_MB)
        os.unlink(self.tree.at("long.txt"))
        if TOOL.wine:
            return
        lf_lines = b"ab\n" * ((1 << 20) // 3)
        letters = "é".encode() * (1 << 19)
        for name, options, pieces, expected in (
                ("no line break", [], [head] + [mib] * 200,
                 [still.format("/dev/stdin"),
                  too_long.format(self.p("pipe.tbl"), 3 + 200 * len(mib))]),
                ("a CR at the end of LF lines", [], [lf_lines] * 200 + [b"\r"],
                 [lone_lf.format("/dev/stdin"),
                  too_long.format(self.p("pipe.tbl"), 200 * len(lf_lines))]),
                ("through a code page", ["/cp:1252"], [letters] * 200,
                 [too_long.format(self.p("pipe.tbl"), 200 * len(letters) // 2)])):
            with self.subTest(name):
                code, said, peak = self.run_piped(options, pieces)
                self.assertEqual(code, 1)
                self.assertEqual(said[:len(expected)], expected)
                self.assertLess(peak, self.small_peak + self.MORE_MB)

    def test_many_lines_that_each_fit_a_table_in_bounded_memory(self):
        # Lines of 10 KB, each of which a table holds: a few of them take
        # every byte an offset can name, and of the rest the load keeps
        # only what the failure and the warnings tell, the escape text of
        # the last one too. From a file, through a code page, through a
        # pipe, and with LF line ends.
        size = 200 << 20
        tail = b"<<60>49>"
        still = ('strforge: {}: warning: entry {:,} (line {:,}) still holds "<49>" after '
                 'decoding, and the .tbl gets the byte it names instead: "...{}<<49>"')
        past = ("strforge: {}: entry {:,} (line {:,}) of {:,} would begin at byte {:,}, past "
                "byte 65,535, the last that a 16-bit offset can name; nothing was written "
                "(code 9)")
        lf = ("strforge: {}: warning: the file holds line feeds (LF) but not a single CR: its "
              "line ends were turned into LF, so it is read with LF line ends, and the table "
              "gets {:,} entries, one a line; give it back CR LF line ends, which an export "
              "writes between entries and other tools keep")

        def expected(txt, count, saved, letter, lf_ends):
            """The warnings and the failure for `count` lines, each of which
            the save gives `saved` bytes, the last ending in escape text."""
            first = next(i for i in range(count) if 2 + 2 * count + saved * i > 65535)
            said = [lf.format(txt, count)] if lf_ends else []
            return said + [still.format(txt, count - 1, count, letter * 19),
                           past.format(self.p("many.tbl"), first, first + 1, count,
                                       2 + 2 * count + saved * first)]

        cases = [("a", b"a" * 9998, [], b"\r\n"),
                 ("é", "é".encode() * 4999, ["/cp:1252"], b"\r\n")]
        if not TOOL.wine:
            cases.append(("a", b"a" * 9998, [], b"\n"))
        for letter, line, options, end in cases:
            with self.subTest(options=options, end=end):
                piece = (line + end) * ((1 << 20) // (len(line) + len(end)))
                last = piece[:-len(end) - len(tail)] + tail + end
                count = size // len(piece) * len(piece) // (len(line) + len(end))
                saved = len(line) // 2 if options else len(line)
                txt = self.p("many.txt")
                if end == b"\r\n":
                    with open(self.tree.at("many.txt"), "wb") as f:
                        for _ in range(size // len(piece) - 1):
                            f.write(piece)
                        f.write(last)
                    (code, out, err), peak = self.run_measured(
                        options + ["/i", txt, self.p("many.tbl")])
                    self.assertEqual(code, 1, err)
                    self.assertEqual(out, BANNER + lines(imported(txt)))
                    said = err.decode("latin-1").split("\n")
                    self.assertEqual(said[:2], expected(txt, count, saved, letter, False))
                    self.assertLess(peak, self.small_peak + self.MORE_MB)
                    os.unlink(self.tree.at("many.txt"))
                if TOOL.wine:
                    continue
                pieces = [piece] * (size // len(piece) - 1) + [last]
                code, said, peak = self.run_piped(options, pieces)
                self.assertEqual(code, 1)
                want = expected("/dev/stdin", count, saved, letter, end == b"\n")
                self.assertEqual(said[:len(want)], [w.replace(self.p("many.tbl"),
                                                              self.p("pipe.tbl")) for w in want])
                self.assertLess(peak, self.small_peak + self.MORE_MB)

    def test_utf16_through_a_code_page_in_bounded_memory(self):
        # UTF-16 after its mark goes through UTF-8 and the page as it comes,
        # to its end: one line of 100 million letters, and 30 million LF
        # lines, from a file and through a pipe; without the mark, it is
        # refused as it comes.
        refused = ("strforge: {}: the text file is UTF-16 little-endian text (line 1 has a NUL "
                   "in every other byte), and the tool reads 8-bit bytes as they stand, so "
                   "nothing was imported; save the file in the game's 8-bit code page, as it was "
                   "exported (code 7)")
        mark = b"\xff\xfe"
        letters = "ab".encode("utf-16-le") * (1 << 18)
        lf_lines = "ab\n".encode("utf-16-le") * (1 << 18)
        too_long = ("strforge: {}: entry 0 (line 1), the last, is {:,} bytes long, more than the "
                    "65,535 that the format holds in its last entry; nothing was written (code 9)")
        lf = ("strforge: {}: warning: the file holds line feeds (LF) but not a single CR: its "
              "line ends were turned into LF, so it is read with LF line ends, and the table "
              "gets {:,} entries, one a line; give it back CR LF line ends, which an export "
              "writes between entries and other tools keep")
        past = ("strforge: {}: entry 0 (line 1) of {:,} would begin at byte {:,}, past byte "
                "65,535, the last that a 16-bit offset can name; nothing was written (code 9)")
        count = 200 * len(lf_lines) // 6
        for name, mark, piece, imports, expected in (
                ("one line", mark, letters, True,
                 lambda txt, tbl: [too_long.format(tbl, 200 * len(letters) // 2)]),
                ("LF lines", mark, lf_lines, True,
                 lambda txt, tbl: [lf.format(txt, count), past.format(tbl, count, 2 + 2 * count)]),
                ("no mark", b"", letters, False, lambda txt, tbl: [refused.format(txt)])):
            with self.subTest(name):
                txt, tbl = self.p("wide.txt"), self.p("wide.tbl")
                with open(self.tree.at("wide.txt"), "wb") as f:
                    f.write(mark)
                    for _ in range(200):
                        f.write(piece)
                (code, out, err), peak = self.run_measured(["/cp:1252", "/i", txt, tbl])
                self.assertEqual(code, 1, err)
                self.assertEqual(out, BANNER + (lines(imported(txt)) if imports else b""))
                want = expected(txt, tbl)
                self.assertEqual(err.decode("latin-1").split("\n")[:len(want)], want)
                self.assertLess(peak, self.small_peak + self.MORE_MB)
                os.unlink(self.tree.at("wide.txt"))
                if TOOL.wine:
                    continue
                code, said, peak = self.run_piped(["/cp:1252"], [mark] + [piece] * 200)
                self.assertEqual(code, 1)
                want = expected("/dev/stdin", self.p("pipe.tbl"))
                self.assertEqual(said[:len(want)], want)
                self.assertLess(peak, self.small_peak + self.MORE_MB)

    def test_an_lf_text_that_a_nul_ends_early_in_bounded_memory(self):
        # The rest after the NUL still decides whether a CR comes, and the
        # count of bytes not read: it is looked at as it comes. (Not named
        # "nul.txt": on Windows that is the null device.)
        head = b"ab\n" * 100 + b"\0"
        mib = b"zz\n" * ((1 << 20) // 3)
        size = len(head) + 200 * len(mib)
        lf = ("strforge: {}: warning: the file holds line feeds (LF) but not a single CR: its "
              "line ends were turned into LF, so it is read with LF line ends, and the table "
              "gets 100 entries, one a line; give it back CR LF line ends, which an export "
              "writes between entries and other tools keep")
        nul = ("strforge: {}: warning: line 101 begins with a NUL byte, which ends the text: "
               "the table gets 100 entries, and the {:,} bytes after the NUL are not read; "
               "remove the NUL, or write <0> where an entry needs that byte")
        with open(self.tree.at("ended.txt"), "wb") as f:
            f.write(head)
            for _ in range(200):
                f.write(mib)
        txt, tbl = self.p("ended.txt"), self.p("ended.tbl")
        (code, out, err), peak = self.run_measured(["/i", txt, tbl])
        self.assertEqual(code, TOOL.code(True), err)
        self.assertEqual(out, BANNER + lines(imported(txt), saved(tbl)))
        self.assertEqual(err.decode("latin-1").split("\n")[:2],
                         [lf.format(txt), nul.format(txt, size - len(head))])
        self.assertLess(peak, self.small_peak + self.MORE_MB)
        os.unlink(self.tree.at("ended.txt"))
        if TOOL.wine:
            return
        code, said, peak = self.run_piped([], [head] + [mib] * 200)
        self.assertEqual(code, 0)
        self.assertEqual(said[:2], [lf.format("/dev/stdin"),
                                    nul.format("/dev/stdin", size - len(head))])
        self.assertLess(peak, self.small_peak + self.MORE_MB)


@unittest.skipIf(not hasattr(os, "sched_setaffinity"), "CPUs are narrowed with taskset")
class BatchWithinLimitsTest(Case):
    """The lowest limit at which the batch goes through on one CPU (in
    order: no thread reads ahead there) is found first; on four CPUs, where
    three threads prefetch, it must go through the same at that limit,
    every time."""

    CPUS = 4
    RUNS = 3

    def setUp(self):
        super().setUp()
        if TOOL.wine:
            self.skipTest("Wine's own descriptors and memory are counted in these limits")
        if not shutil.which("taskset"):
            self.skipTest("taskset is not installed")
        cpus = sorted(os.sched_getaffinity(0))
        if len(cpus) < self.CPUS:
            self.skipTest(f"fewer than {self.CPUS} CPUs to run on")
        self.cpus = cpus[:self.CPUS]
        for k in range(40):
            entries = [b"entry %d of file %d \x01" % (i, k) * 20 for i in range(60)]
            self.tree.write(f"in/d{k % 4}/{k}.tbl", tbl(*entries))
            self.tree.write(f"text/d{k % 4}/{k}.tbl.txt", b"\r\n".join(
                e.replace(b"\x01", b"<1>") for e in entries))

    def batch(self, mode, cpus, limit, value):
        """One batch run, on the given CPUs, under one limit."""
        source = "in/*.tbl" if mode == "/e" else "text/*.tbl.txt"
        out = self.tree.at("out")
        shutil.rmtree(out, ignore_errors=True)
        args = ["taskset", "-c", ",".join(map(str, cpus)), TOOL.exe, mode,
                self.tree.at(source), out]
        done = subprocess.run(args, cwd=self.tree.root, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120,
                              preexec_fn=lambda: resource.setrlimit(limit, (value, value)))
        written = {name: data for name, data in self.tree.files().items()
                   if name.startswith("out/")}
        return done.returncode, done.stdout, done.stderr, written

    def lowest(self, mode, limit, low, high, step):
        """The lowest value of the limit, in steps, at which the batch goes
        through in order, with what it then gives."""
        def in_order(value):
            return self.batch(mode, self.cpus[:1], limit, value * step)
        if in_order(high)[0] != 0:
            self.skipTest(f"this build does not run within {high * step:,} (a sanitizer's own)")
        while low < high:
            middle = (low + high) // 2
            if in_order(middle)[0] == 0:
                high = middle
            else:
                low = middle + 1
        return low * step, in_order(low)

    def check_limit(self, limit, low, high, step, span):
        """From the lowest limit at which the batch goes through in order up
        to `span` steps above it, where the threads that prefetch begin to
        fit too, the batch goes through on several CPUs as it does in order."""
        for mode in ("/e", "/i"):
            lowest, in_order = self.lowest(mode, limit, low // step, high // step, step)
            self.assertEqual(in_order[0], 0, in_order[2])
            for value in range(lowest, lowest + span * step + 1, step):
                with self.subTest(mode=mode, limit=value):
                    for run in range(self.RUNS):
                        got = self.batch(mode, self.cpus, limit, value)
                        self.assertEqual(got[:3], in_order[:3], f"run {run}")
                        self.assertEqual(got[3], in_order[3], f"run {run}")

    def test_descriptors(self):
        if sanitized():
            # Their runtime's own checks need descriptors too, and at the
            # limit report sound objects as having an invalid vptr.
            self.skipTest("a sanitizer's runtime counts in this limit")
        self.check_limit(resource.RLIMIT_NOFILE, 3, 64, 1, 32)

    def test_memory(self):
        # In steps of 512 KiB, to 24 MiB above the lowest: a thread takes
        # 8 MiB of address space for its stack, and three of them fit there.
        self.check_limit(resource.RLIMIT_AS, 1 << 20, 64 << 20, 512 << 10, 48)


def main():
    global TOOL
    TOOL, rest = parse_args(sys.argv[1:])
    TreeCase.tool = TOOL
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
