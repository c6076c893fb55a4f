"""An LF-only stream is copied aside into a temporary file as it is read,
so that a CR that comes late can have it read again from the start. Where
no temporary file can be made, or the disk fills up while it is written,
the stream is held instead: the import gives the same result either way."""

import errno
import os
import threading

from harness import Case, imported, lines

# More LF lines than a table takes, then a CR: it is all read again with CR
# line ends.
TEXT = b"ab\n" * 400000 + b"\r" + b"ab\n" * 10


class StreamCopyTest(Case):
    def import_from_fifo(self, **fault):
        fifo = self.p("in.txt")
        os.mkfifo(fifo)

        def feed():
            with open(fifo, "wb") as f:
                f.write(TEXT)

        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
        result = self.run_tool("/i", fifo, self.p("in.tbl"), env=self.faults(**fault))
        writer.join(timeout=60)
        os.unlink(fifo)
        return result

    def test_a_late_cr_without_a_copy_or_with_a_cut_one(self):
        fifo, tbl = self.p("in.txt"), self.p("in.tbl")
        lone_lf = ("warning: entry {} (line {}) holds a line feed (LF) that does not follow a "
                   "CR: the entry keeps the LF and the text after it, up to the next CR; lines "
                   "end with CR LF, and an LF that belongs in an entry is written <10>")
        expected = [f"strforge: {fifo}: " + lone_lf.format(0, 1),
                    f"strforge: {fifo}: " + lone_lf.format(1, 2),
                    f"strforge: {tbl}: entry 1 (line 2) of 2 would begin at byte 1,200,006, past "
                    "byte 65,535, the last that a 16-bit offset can name; nothing was written "
                    "(code 9)"]
        # -1: no temporary file; 0 and 100: it takes not even the bytes read so
        # far; 500,000: it fills up part way, after the copy began.
        for room in (None, -1, 0, 100, 500000):
            with self.subTest(room=room):
                fault = {} if room is None else {"tmpfile_room": room}
                code, out, err = self.import_from_fifo(**fault)
                said = [line for line in err.decode("latin-1").split("\n")
                        if line.startswith("strforge: ")]
                self.assertEqual(said, expected)
                self.assertEqual(code, 1)
                self.assertIn(imported(fifo), out.decode("latin-1"))
                self.assertFalse(os.path.exists(tbl))

    def test_a_copy_that_cannot_be_read_back_is_a_failed_read(self):
        # The stream's bytes are gone by then: the import stops, as where
        # a file cannot be read again.
        code, _, err = self.import_from_fifo(tmpfile_room=1 << 30, tmpfile_eio=1)
        self.assertEqual(code, 1)
        self.assertIn(f"strforge: {self.p('in.txt')}: reading stopped after 0 bytes: "
                      f"{os.strerror(errno.EIO)} (system error {errno.EIO}) (code 1)\n".encode(),
                      err)
        self.assertFalse(os.path.exists(self.p("in.tbl")))
