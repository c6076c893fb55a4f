"""Destinations that cannot be written: a read-only directory, a read-only
file, a directory in the way. The run fails after the load with the report
and exit code 1, and the destination keeps every byte."""

import errno
import os
import time

from harness import (REPORT, Case, batch_summary, exported, file_entry, imported, lines, loaded,
                     saved, saved_with_error, tbl)

TABLE = tbl(b"one", b"two\r\n")
TEXT = b"one\r\ntwo<13><10>"


class UnwritableTest(Case):
    def setUp(self):
        super().setUp()
        self.tree.write("a.tbl", TABLE)
        self.tree.write("a.txt", TEXT)

    def test_read_only_directory_takes_no_new_file(self):
        os.mkdir(self.p("locked"))
        os.chmod(self.p("locked"), 0o555)
        before = self.tree.snapshot()
        for mode, source, name, line in (("/e", "a.tbl", "a.txt", loaded),
                                         ("/i", "a.txt", "a.tbl", imported)):
            with self.subTest(mode=mode):
                result = self.run_tool(mode, self.p(source), self.p("locked/" + name))
                self.assertFailed(result, lines(line(self.p(source))))
        self.assertTreeIs(before)

    def test_file_modes_the_save_needs(self):
        # A .txt is saved with write access, a .tbl with read and write
        # access: a write-only .tbl cannot be saved, a write-only .txt can.
        cases = [
            ("/e", 0o444, False), ("/i", 0o444, False),
            ("/e", 0o222, True), ("/i", 0o222, False),
        ]
        for mode, bits, writes in cases:
            with self.subTest(mode=mode, bits=oct(bits)):
                source, destination = ("a.tbl", "d.txt") if mode == "/e" else ("a.txt", "d.tbl")
                self.tree.write(destination, b"old bytes", mode=bits)
                before = self.tree.snapshot()
                result = self.run_tool(mode, self.p(source), self.p(destination))
                if not writes:
                    first = loaded if mode == "/e" else imported
                    self.assertFailed(result, lines(first(self.p(source))))
                    self.assertTreeIs(before)
                    continue
                self.assertSucceeded(result, lines(
                    loaded(self.p(source)), exported(self.p(source), self.p(destination))))
                expected = dict(before)
                expected[destination] = file_entry(TEXT, bits)
                self.assertTreeIs(expected)
                os.remove(self.p(destination))

    def test_existing_file_in_a_read_only_directory_is_overwritten_in_place(self):
        self.tree.write("locked/a.tbl", b"a longer old table than the new one")
        os.chmod(self.p("locked"), 0o555)
        before = self.tree.snapshot()
        result = self.run_tool("/i", self.p("a.txt"), self.p("locked/a.tbl"))
        self.assertSucceeded(result, lines(imported(self.p("a.txt")),
                                           saved(self.p("locked/a.tbl"))))
        expected = dict(before)
        expected["locked/a.tbl"] = file_entry(TABLE)
        self.assertTreeIs(expected)

    def test_a_batch_reads_a_file_it_overwrote_in_place_as_it_is_now(self):
        # a.tbl's text goes over a.tbl.txt in place, a table until then; the
        # batch's next source is that file, which no longer reads as one:
        # its offsets, all "AA", do not ascend. a.tbl is long, so that
        # a.tbl.txt is likely read ahead, as it was, meanwhile.
        self.tree.write("locked/a.tbl", tbl(b"A" * 60000))
        self.tree.write("locked/a.tbl.txt", TABLE)
        os.chmod(self.p("locked"), 0o555)
        result = self.run_tool("/e", self.p("locked") + "/*", self.p("locked"))
        self.assertFailed(result, lines(
            loaded(self.p("locked/a.tbl")),
            exported(self.p("locked/a.tbl"), self.p("locked/a.tbl.txt"))))
        self.assertEqual(self.tree.read("locked/a.tbl.txt"), b"A" * 60000)
        self.assertIn(b"(code 2)", result[2])

    def test_directory_in_the_way(self):
        self.tree.write("d.txt/inside", b"kept")
        self.tree.write("d.tbl/inside", b"kept")
        before = self.tree.snapshot()
        for mode, source, destination, line in (("/e", "a.tbl", "d.txt", loaded),
                                                ("/i", "a.txt", "d.tbl", imported)):
            with self.subTest(mode=mode):
                result = self.run_tool(mode, self.p(source), self.p(destination))
                self.assertFailed(result, lines(line(self.p(source))))
        self.assertTreeIs(before)

    def test_directory_in_the_way_stops_a_batch(self):
        for name in ("1", "2", "3"):
            self.tree.write(f"in/{name}.tbl", TABLE)
        os.makedirs(self.p("out/2.tbl.txt"))
        before = self.tree.snapshot()
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"))
        self.assertFailed(result, lines(
            loaded(self.p("in/1.tbl")), exported(self.p("in/1.tbl"), self.p("out/1.tbl.txt")),
            loaded(self.p("in/2.tbl"))))
        expected = dict(before)
        expected["out/1.tbl.txt"] = file_entry(TEXT)
        self.assertTreeIs(expected)

    def assertDiagnosed(self, result, line, summary):
        """The one diagnostic line above the report, then the batch's summary."""
        self.assertEqual(REPORT.match(result[2]).group(1),
                         b"strforge: " + line.encode() + b"\nstrforge: " + summary.encode() +
                         b"\n")

    def test_a_file_in_the_way_of_a_destination_directory(self):
        self.tree.write("in/sub/a.tbl", TABLE)
        self.tree.write("out/sub", b"a file, not a directory")
        before = self.tree.snapshot()
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"))
        self.assertFailed(result, lines(loaded(self.p("in/sub/a.tbl"))))
        self.assertDiagnosed(result, f"{self.p('out/sub/a.tbl.txt')}: cannot create the "
                                     f"directory {self.p('out/sub')}: File exists "
                                     "(system error 17) (code 8)",
                             batch_summary(1, 0, failed=[self.p("in/sub/a.tbl")]))
        self.assertTreeIs(before)

    def test_a_destination_directory_that_may_not_be_created(self):
        # The batch stops at the file that needed the directory, with the
        # code its save raises, naming the directory that could not be made.
        self.tree.write("in/a.tbl", TABLE)
        self.tree.write("in/a.tbl.txt", TEXT)
        os.mkdir(self.p("ro"))
        os.chmod(self.p("ro"), 0o555)
        before = self.tree.snapshot()
        cases = [
            ("/e", "*.tbl", "ro/out/sub/a.tbl.txt", loaded("{}"), 8),
            ("/i", "*.txt", "ro/out/sub/a.tbl", imported("{}"), 6),
        ]
        for mode, mask, destination, line, code in cases:
            with self.subTest(mode=mode):
                source = self.p("in/a.tbl" if mode == "/e" else "in/a.tbl.txt")
                result = self.run_tool(mode, self.p("in") + "/" + mask, self.p("ro/out/sub"))
                self.assertFailed(result, lines(line.format(source)))
                self.assertDiagnosed(result, f"{self.p(destination)}: cannot create the "
                                             f"directory {self.p('ro/out')}: Permission denied "
                                             f"(system error 13) (code {code})",
                                     batch_summary(1, 0, failed=[source]))
                self.assertTreeIs(before)

    def test_the_directory_is_told_at_the_first_file_saved_into_it(self):
        # An empty table is saved with error, touching nothing, and the run
        # goes on: the next file of the same directory is the one that
        # fails with it.
        self.tree.write("in/a.tbl", tbl())
        self.tree.write("in/b.tbl", TABLE)
        os.mkdir(self.p("ro"))
        os.chmod(self.p("ro"), 0o555)
        before = self.tree.snapshot()
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("ro/out"))
        self.assertFailed(result, lines(
            loaded(self.p("in/a.tbl")),
            saved_with_error(self.p("in/a.tbl"), self.p("ro/out/a.tbl.txt")),
            loaded(self.p("in/b.tbl"))))
        # The empty table is counted as failed: it was not written either.
        self.assertDiagnosed(result, f"{self.p('ro/out/b.tbl.txt')}: cannot create the "
                                     f"directory {self.p('ro/out')}: Permission denied "
                                     "(system error 13) (code 8)",
                             batch_summary(2, 0, failed=[self.p("in/a.tbl"),
                                                         self.p("in/b.tbl")]))
        self.assertTreeIs(before)


class MadeDirectoryTest(Case):
    """A batch saves into a directory that it made without a look at each
    name first; what another program puts at a name there meanwhile is met
    as at any save: a hard link is overwritten in place, a file that may not
    be written or a directory in the way stops the batch."""

    def put_during_a_run(self, make):
        # The run stands still at the open of its second source, pinned to
        # one CPU so that no thread reads it early, while `make` puts
        # something at that source's destination.
        for name in ("1", "2", "3"):
            self.tree.write(f"in/{name}.tbl", TABLE)
        go = self.p("go")
        one_cpu = {min(os.sched_getaffinity(0))}
        process = self.start("/e", self.p("in") + "/*.tbl", self.p("out"),
                             env=self.faults(open_path=self.p("in/2.tbl"), wait_for=go),
                             preexec_fn=lambda: os.sched_setaffinity(0, one_cpu))
        deadline = time.monotonic() + 20
        while not os.path.exists(self.p("out/1.tbl.txt")) and time.monotonic() < deadline:
            time.sleep(0.01)
        make(self.p("out/2.tbl.txt"))
        with open(go, "wb"):
            pass
        return self.wait_for_end(process)

    def test_a_hard_link_is_overwritten_in_place(self):
        self.tree.write("other", b"old")
        result = self.put_during_a_run(lambda dest: os.link(self.p("other"), dest))
        self.assertEqual(result[0], 0, result[2])
        self.assertEqual(self.tree.read("other"), TEXT)
        self.assertEqual(os.stat(self.p("other")).st_ino,
                         os.stat(self.p("out/2.tbl.txt")).st_ino)

    def assertStopped(self, result, reason):
        """The batch stops at the second file, which fails as its
        examination finds what stands there, and keeps what it is."""
        self.assertFailed(result, lines(
            loaded(self.p("in/1.tbl")), exported(self.p("in/1.tbl"), self.p("out/1.tbl.txt")),
            loaded(self.p("in/2.tbl"))))
        line = (f"strforge: {self.p('out/2.tbl.txt')}: cannot write the text file: "
                f"{os.strerror(reason)} (system error {reason}) (code 8)")
        self.assertEqual(REPORT.match(result[2]).group(1).split(b"\n")[0], line.encode())
        self.assertFalse(os.path.exists(self.p("out/3.tbl.txt")))

    def test_a_read_only_file_stops_the_batch(self):
        def make(dest):
            with open(dest, "wb") as f:
                f.write(b"old")
            os.chmod(dest, 0o444)
        self.assertStopped(self.put_during_a_run(make), errno.EACCES)
        self.assertEqual(self.tree.read("out/2.tbl.txt"), b"old")

    def test_a_directory_in_the_way_stops_the_batch(self):
        self.assertStopped(self.put_during_a_run(os.mkdir), errno.EISDIR)
        self.assertTrue(os.path.isdir(self.p("out/2.tbl.txt")))
