"""A destination that runs out of space: /dev/full, and a disk that fills
up in the middle of a save. The run fails with the report and exit code 1,
an existing destination keeps every byte, and nothing is left beside it."""

import os

from harness import (REPORT, Case, batch_summary, exported, file_entry, imported, lines, loaded,
                     saved, tbl)

# Large enough that a save takes many blocks: the disk fills in its middle.
ENTRIES = [bytes([65 + i % 26]) * 1000 + b"\r\n" for i in range(40)]
TABLE = tbl(*ENTRIES)
TEXT = b"\r\n".join(e.replace(b"\r\n", b"<13><10>") for e in ENTRIES)


class DevFullTest(Case):
    def test_saves_to_dev_full_fail(self):
        self.tree.write("a.tbl", TABLE)
        self.tree.write("a.txt", TEXT)
        before = self.tree.snapshot()
        for mode, source, line in (("/e", "a.tbl", loaded), ("/i", "a.txt", imported)):
            with self.subTest(mode=mode):
                result = self.run_tool(mode, self.p(source), "/dev/full")
                self.assertFailed(result, lines(line(self.p(source))))
        self.assertTreeIs(before)


class DiskFillsTest(Case):
    def fill_after(self, limit):
        """The disk of out/ has `limit` bytes free."""
        return self.faults(write_path=self.p("out") + "/*", write_limit=limit)

    def test_a_save_that_fills_the_disk_leaves_the_destination_alone(self):
        self.tree.write("a.tbl", TABLE)
        self.tree.write("a.txt", TEXT)
        cases = [
            # (mode, source, destination, first report line)
            ("/e", "a.tbl", "out/a.txt", loaded),
            ("/i", "a.txt", "out/a.tbl", imported),
        ]
        for mode, source, destination, line in cases:
            for existing in (None, b"the old contents"):
                with self.subTest(mode=mode, existing=existing):
                    if existing:
                        self.tree.write(destination, existing)
                    else:
                        self.tree.write("out/keep", b"")
                    before = self.tree.snapshot()
                    result = self.run_tool(mode, self.p(source), self.p(destination),
                                           env=self.fill_after(len(TABLE) // 2))
                    self.assertFailed(result, lines(line(self.p(source))))
                    self.assertTreeIs(before)

    def test_a_save_that_just_fits(self):
        self.tree.write("a.tbl", TABLE)
        self.tree.write("out/a.txt", b"old")
        result = self.run_tool("/e", self.p("a.tbl"), self.p("out/a.txt"),
                               env=self.fill_after(len(TEXT)))
        self.assertSucceeded(result, lines(loaded(self.p("a.tbl")),
                                           exported(self.p("a.tbl"), self.p("out/a.txt"))))
        self.assertEqual(self.tree.read("out/a.txt"), TEXT)

    def test_the_third_of_five_fills_the_disk(self):
        # Room for two files: the third fails, the run stops, the last two
        # stay as they were and the first two are complete.
        for i in range(1, 6):
            self.tree.write(f"in/{i}.tbl", TABLE)
        self.tree.write("out/3.tbl.txt", b"an older export")
        self.tree.write("out/4.tbl.txt", b"another")
        before = self.tree.snapshot()
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"),
                               env=self.fill_after(2 * len(TEXT) + len(TEXT) // 3))
        done = [(self.p(f"in/{i}.tbl"), self.p(f"out/{i}.tbl.txt")) for i in (1, 2)]
        self.assertFailed(result, lines(
            *[t for s, d in done for t in (loaded(s), exported(s, d))],
            loaded(self.p("in/3.tbl"))))
        expected = dict(before)
        expected["out/1.tbl.txt"] = expected["out/2.tbl.txt"] = file_entry(TEXT)
        self.assertTreeIs(expected)

    def test_with_keep_going_every_file_that_does_not_fit_fails_alone(self):
        # The same disk with /keep: each file that finds no room fails with
        # its line, leaves its old bytes and no temporary file, and the
        # batch goes on; the report of the first failure comes last.
        for i in range(1, 6):
            self.tree.write(f"in/{i}.tbl", TABLE)
        self.tree.write("out/3.tbl.txt", b"an older export")
        self.tree.write("out/4.tbl.txt", b"another")
        before = self.tree.snapshot()
        result = self.run_tool("/e", "/keep", self.p("in") + "/*.tbl", self.p("out"),
                               env=self.fill_after(2 * len(TEXT) + len(TEXT) // 3))
        pairs = [(self.p(f"in/{i}.tbl"), self.p(f"out/{i}.tbl.txt")) for i in range(1, 6)]
        self.assertFailed(result, lines(
            *[t for s, d in pairs[:2] for t in (loaded(s), exported(s, d))],
            *[loaded(s) for s, _ in pairs[2:]]))
        self.assertEqual(REPORT.match(result[2]).group(1), b"".join(
            b"strforge: " + line.encode() + b"\n" for line in
            [f"{d}: cannot write the text file: No space left on device (system error 28) "
             "(code 8)" for _, d in pairs[2:]] +
            [batch_summary(5, 2, failed=[s for s, _ in pairs[2:]])]))
        expected = dict(before)
        expected["out/1.tbl.txt"] = expected["out/2.tbl.txt"] = file_entry(TEXT)
        self.assertTreeIs(expected)

    # A batch writes new files ahead, unnamed, on the threads that read
    # ahead: whatever room they take, the batch ends as one that saves in
    # order does.
    def test_a_disk_that_fills_ahead_of_the_saves(self):
        for i in range(1, 7):
            self.tree.write(f"in/{i}.tbl", TABLE)
            self.tree.write(f"in/{i}.tbl.txt", TEXT)
        cases = [
            # (mode, pattern, source, destination, the bytes saved, the lines of a file)
            ("/e", "/*.tbl", "in/{}.tbl", "oute/{}.tbl.txt", TEXT,
             lambda s, d: (loaded(s), exported(s, d))),
            ("/i", "/*.txt", "in/{}.tbl.txt", "outi/{}.tbl", TABLE,
             lambda s, d: (imported(s), saved(d))),
        ]
        for mode, pattern, source, destination, written, report in cases:
            with self.subTest(mode=mode):
                out = destination.split("/")[0]
                self.tree.write(out + "/keep", b"")
                before = self.tree.snapshot()
                room = 2 * len(written) + len(written) // 3
                result = self.run_tool(mode, self.p("in") + pattern, self.p(out), env=self.faults(
                    write_path=self.p(out) + "/*", write_limit=room))
                files = [(self.p(source.format(i)), self.p(destination.format(i)))
                         for i in (1, 2, 3)]
                self.assertFailed(result, lines(
                    *report(*files[0]), *report(*files[1]), report(*files[2])[0]))
                expected = dict(before)
                for i in (1, 2):
                    expected[destination.format(i)] = file_entry(written)
                self.assertTreeIs(expected)

    def test_a_save_that_finds_the_room_taken_by_files_written_ahead(self):
        # The first file replaces an old one, in order; the next two are
        # new, and written ahead, before the first is saved, into all but a
        # third of the room. The first is saved once they are given up, and
        # the batch goes on in order: the third does not fit.
        for i in (1, 2, 3):
            self.tree.write(f"in/{i}.tbl", TABLE)
        self.tree.write("out/1.tbl.txt", b"an older export")
        before = self.tree.snapshot()
        env = self.fill_after(2 * len(TEXT) + len(TEXT) // 3)
        env.update(self.faults(open_path="*/out/.strforge-*", wait_writes=2))
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"), env=env)
        done = [(self.p(f"in/{i}.tbl"), self.p(f"out/{i}.tbl.txt")) for i in (1, 2)]
        self.assertFailed(result, lines(
            *[t for s, d in done for t in (loaded(s), exported(s, d))],
            loaded(self.p("in/3.tbl"))))
        expected = dict(before)
        expected["out/1.tbl.txt"] = expected["out/2.tbl.txt"] = file_entry(TEXT)
        self.assertTreeIs(expected)


class InPlaceFillsTest(Case):
    """Where the directory takes no new file, an existing destination is
    overwritten in place: the room for it is taken before the first byte."""

    def test_a_full_disk_leaves_the_old_file_whole(self):
        self.tree.write("a.txt", TEXT)
        self.tree.write("out/a.tbl", b"the old table", mode=0o644)
        os.chmod(self.p("out"), 0o555)
        before = self.tree.snapshot()
        result = self.run_tool("/i", self.p("a.txt"), self.p("out/a.tbl"),
                               env=self.faults(write_path=self.p("out") + "/*",
                                               write_limit=100))
        self.assertFailed(result, lines(imported(self.p("a.txt"))))
        self.assertTreeIs(before)
        # With room enough, the same save goes through in place.
        result = self.run_tool("/i", self.p("a.txt"), self.p("out/a.tbl"))
        self.assertSucceeded(result, lines(imported(self.p("a.txt")), saved(self.p("out/a.tbl"))))
        self.assertEqual(self.tree.read("out/a.tbl"), TABLE)


class LinkedFileFillsTest(Case):
    """A destination with other names (hard links) is overwritten in place,
    so that every name sees the new bytes: the room for them is taken
    before the first byte, so a full disk leaves every name old."""

    def test_a_full_disk_leaves_every_name_old(self):
        self.tree.write("a.tbl", TABLE)
        self.tree.write("a.txt", TEXT)
        cases = [
            ("/e", "a.tbl", "out/a.txt", loaded),
            ("/i", "a.txt", "out/a.tbl", imported),
        ]
        for mode, source, destination, line in cases:
            with self.subTest(mode=mode):
                self.tree.write(destination, b"the old contents")
                other = self.p("game/" + os.path.basename(destination))
                os.makedirs(os.path.dirname(other), exist_ok=True)
                os.link(self.p(destination), other)
                before = self.tree.snapshot()
                result = self.run_tool(mode, self.p(source), self.p(destination),
                                       env=self.faults(write_path=self.p("out") + "/*",
                                                       write_limit=100))
                self.assertFailed(result, lines(line(self.p(source))))
                self.assertTreeIs(before)
                self.assertEqual(os.stat(other).st_nlink, 2)
                self.assertTrue(os.path.samefile(other, self.p(destination)))
                # With room enough, both names get the new bytes.
                result = self.run_tool(mode, self.p(source), self.p(destination))
                self.assertEqual(result[0], 0, result[2])
                self.assertEqual(self.tree.read(destination), self.tree.read(other))
                self.assertEqual(self.tree.read(destination), TABLE if mode == "/i" else TEXT)

    def test_the_holes_of_a_sparse_file_are_room_too(self):
        # A file with holes takes room where its new bytes fill them: that
        # room is had before the first old byte changes, whatever the
        # lengths.
        self.tree.write("a.tbl", TABLE)
        for size in (len(TEXT) // 2, len(TEXT), 2 * len(TEXT)):
            with self.subTest(size=size):
                path = self.tree.write("out/a.txt", b"old")
                os.truncate(path, size)
                other = self.p("game/a.txt")
                os.makedirs(os.path.dirname(other), exist_ok=True)
                if os.path.exists(other):
                    os.remove(other)
                os.link(path, other)
                before = self.tree.snapshot()
                result = self.run_tool("/e", self.p("a.tbl"), path,
                                       env=self.faults(write_path=self.p("out") + "/*",
                                                       write_limit=100))
                self.assertFailed(result, lines(loaded(self.p("a.tbl"))))
                self.assertTreeIs(before)
