"""Sources that cannot be read, that vanish while the run goes on, and that
are FIFOs or devices. A source that is there but cannot be read stops the
run with the report; a FIFO or a device reads as empty, never waits."""

import os

from harness import (Case, exported, file_entry, imported, lines, loaded, missing,
                     tbl)

TABLE = tbl(b"x")


class UnreadableTest(Case):
    def test_a_source_without_read_permission(self):
        self.tree.write("a.tbl", TABLE, mode=0o000)
        self.tree.write("a.txt", b"x", mode=0o000)
        before = self.tree.snapshot()
        for mode, source, destination in (("/e", "a.tbl", "b.txt"), ("/i", "a.txt", "b.tbl")):
            with self.subTest(mode=mode):
                result = self.run_tool(mode, self.p(source), self.p(destination))
                self.assertFailed(result, lines())
        self.assertTreeIs(before)

    def test_an_unreadable_source_stops_a_batch(self):
        for name in ("1", "2", "3"):
            self.tree.write(f"in/{name}.tbl", TABLE, mode=0o000 if name == "2" else 0o644)
        before = self.tree.snapshot()
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"))
        self.assertFailed(result, lines(
            loaded(self.p("in/1.tbl")), exported(self.p("in/1.tbl"), self.p("out/1.tbl.txt"))))
        expected = dict(before)
        expected["out"] = ("dir", "0o755")
        expected["out/1.tbl.txt"] = file_entry(b"x")
        self.assertTreeIs(expected)

    def test_a_directory_that_cannot_be_listed_adds_nothing(self):
        self.tree.write("in/a.tbl", TABLE)
        self.tree.write("in/closed/b.tbl", TABLE)
        os.chmod(self.p("in/closed"), 0o000)
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"))
        self.assertSucceeded(result, lines(
            loaded(self.p("in/a.tbl")), exported(self.p("in/a.tbl"), self.p("out/a.tbl.txt"))))


class VanishingTest(Case):
    def test_a_file_gone_after_the_search(self):
        # The second file is removed while the first is converted: it is
        # reported missing and the run goes on.
        for name in ("1", "2", "3"):
            self.tree.write(f"in/{name}.tbl", TABLE)
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"), env=self.faults(
            open_path=self.p("in/1.tbl"), unlink=self.p("in/2.tbl")))
        self.assertSucceeded(result, lines(
            loaded(self.p("in/1.tbl")), exported(self.p("in/1.tbl"), self.p("out/1.tbl.txt")),
            missing(self.p("in/2.tbl")),
            loaded(self.p("in/3.tbl")), exported(self.p("in/3.tbl"), self.p("out/3.tbl.txt"))))
        self.assertEqual(sorted(os.listdir(self.p("out"))), ["1.tbl.txt", "3.tbl.txt"])

    def test_a_file_gone_between_its_test_and_its_open(self):
        # It existed when tested and is gone when opened: it cannot be read.
        for mode, source, destination in (("/e", "a.tbl", "b.txt"), ("/i", "a.txt", "b.tbl")):
            with self.subTest(mode=mode):
                self.tree.write(source, TABLE)
                result = self.run_tool(mode, self.p(source), self.p(destination), env=self.faults(
                    open_path=self.p(source), unlink=self.p(source)))
                self.assertFailed(result, lines())
                self.assertTreeIs({})


class SpecialFileTest(Case):
    def test_fifos_and_devices_read_as_empty(self):
        os.mkfifo(self.p("fifo.tbl"))
        os.mkfifo(self.p("fifo.txt"))
        # A FIFO with a writer that keeps it open and has written: still
        # nothing to wait for.
        os.mkfifo(self.p("fed.tbl"))
        feeder = os.open(self.p("fed.tbl"), os.O_RDWR | os.O_NONBLOCK)
        self.addCleanup(os.close, feeder)
        os.write(feeder, TABLE)
        before = self.tree.snapshot()
        # An empty .tbl is too short; an empty .txt has no lines.
        for mode, source in (("/e", self.p("fifo.tbl")), ("/i", self.p("fifo.txt")),
                             ("/e", self.p("fed.tbl")),
                             ("/e", "/dev/null"), ("/i", "/dev/null"),
                             ("/e", "/dev/zero"), ("/i", "/dev/zero"),
                             ("/i", "/dev/urandom")):
            with self.subTest(mode=mode, source=source):
                result = self.run_tool(mode, source, self.p("out"), timeout=10)
                self.assertFailed(result, lines())
        self.assertTreeIs(before)

    def test_a_fifo_found_by_a_batch_stops_it(self):
        self.tree.write("in/1.tbl", TABLE)
        os.mkfifo(self.p("in/2.tbl"))
        self.tree.write("in/3.tbl", TABLE)
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"), timeout=10)
        self.assertFailed(result, lines(
            loaded(self.p("in/1.tbl")), exported(self.p("in/1.tbl"), self.p("out/1.tbl.txt"))))
        self.assertEqual(os.listdir(self.p("out")), ["1.tbl.txt"])

    def test_a_fifo_destination_without_a_reader(self):
        self.tree.write("a.tbl", TABLE)
        os.mkfifo(self.p("out.txt"))
        before = self.tree.snapshot()
        result = self.run_tool("/e", self.p("a.tbl"), self.p("out.txt"), timeout=10)
        self.assertFailed(result, lines(loaded(self.p("a.tbl"))))
        self.assertTreeIs(before)

    def test_a_fifo_destination_is_written_in_place(self):
        self.tree.write("a.txt", b"x")
        os.mkfifo(self.p("out.tbl"))
        reader = os.open(self.p("out.tbl"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        before = self.tree.snapshot()
        result = self.run_tool("/i", self.p("a.txt"), self.p("out.tbl"), timeout=10)
        self.assertSucceeded(result, lines(imported(self.p("a.txt")),
                                           f'File "{self.p("out.tbl")}" was successful saved.'))
        self.assertEqual(os.read(reader, 100), TABLE)
        self.assertTreeIs(before)
