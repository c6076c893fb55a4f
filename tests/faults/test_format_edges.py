"""The edges of the .tbl format and sizes far beyond what a game ships:
32,766 and 32,767 entries, a last entry of 65,535 and 65,536 bytes, entries
that would begin past byte 65,535, a 1 GiB sparse .tbl, a 4 GiB sparse
.txt whose text ends early and a 50 MB .txt of one line. What fits goes through byte for byte; what cannot be written
is refused with the report and leaves the destination alone; no size takes
unbounded time or memory."""

import os
import time

from harness import (Case, exported, file_entry, imported, lines, loaded, saved,
                     tbl)

OLD = b"an earlier table"


def u16(value):
    return value.to_bytes(2, "little")


class EntryCountTest(Case):
    def test_32766_entries_are_the_most_a_table_can_save(self):
        # 2 + 2 * 32766 = 65534: every entry but the last must be empty.
        self.tree.write("a.txt", b"\r\n" * 32765 + b"x")
        result = self.run_tool("/i", self.p("a.txt"), self.p("a.tbl"))
        self.assertSucceeded(result, lines(imported(self.p("a.txt")), saved(self.p("a.tbl"))))
        self.assertEqual(self.tree.read("a.tbl"), u16(32766) + u16(65534) * 32766 + b"x")
        # Its empty entries cannot be read back: equal offsets.
        result = self.run_tool("/e", self.p("a.tbl"), self.p("b.txt"))
        self.assertFailed(result, lines())
        self.assertFalse(os.path.exists(self.p("b.txt")))

    def test_32767_entries_load_but_cannot_be_saved(self):
        # The offsets may point into the offset table itself: a table of
        # 32,767 one-byte entries loads, and its export holds them all.
        count = 32767
        data = bytes(33 + i % 90 for i in range(count))
        self.tree.write("a.tbl", u16(count) + b"".join(u16(i + 1) for i in range(count)) + data +
                        b"z")
        result = self.run_tool("/e", self.p("a.tbl"), self.p("a.txt"))
        self.assertSucceeded(result, lines(loaded(self.p("a.tbl")),
                                           exported(self.p("a.tbl"), self.p("a.txt"))))
        text = b"\r\n".join(bytes([b]) for b in data)
        self.assertEqual(self.tree.read("a.txt"), text)
        # The first entry would begin at byte 65,536: refused.
        self.tree.write("b.tbl", OLD)
        before = self.tree.snapshot()
        result = self.run_tool("/i", self.p("a.txt"), self.p("b.tbl"))
        self.assertFailed(result, lines(imported(self.p("a.txt"))))
        self.assertTreeIs(before)


class EntrySizeTest(Case):
    def test_the_last_entry_up_to_65535_bytes(self):
        cases = [
            # (entries, saved)
            ([b"a", b"b" * 65535], True),
            ([b"a", b"b" * 65536], False),
            ([b"c" * 20000] * 4, True),   # the last begins at byte 60,010
            ([b"c" * 20000] * 5, False),  # the last would begin at byte 80,012
        ]
        for entries, fits in cases:
            with self.subTest(entries=[len(e) for e in entries]):
                self.tree.write("a.txt", b"\r\n".join(entries))
                self.tree.write("a.tbl", OLD)
                before = self.tree.snapshot()
                result = self.run_tool("/i", self.p("a.txt"), self.p("a.tbl"))
                if not fits:
                    self.assertFailed(result, lines(imported(self.p("a.txt"))))
                    self.assertTreeIs(before)
                    continue
                self.assertSucceeded(result, lines(imported(self.p("a.txt")),
                                                   saved(self.p("a.tbl"))))
                self.assertEqual(self.tree.read("a.tbl"), tbl(*entries))
                # And back again, byte for byte.
                result = self.run_tool("/e", self.p("a.tbl"), self.p("b.txt"))
                self.assertSucceeded(result, lines(loaded(self.p("a.tbl")),
                                                   exported(self.p("a.tbl"), self.p("b.txt"))))
                self.assertEqual(self.tree.read("b.txt"), b"\r\n".join(entries))

    def test_a_last_entry_of_65536_bytes_reads_as_empty(self):
        # The reader takes the last length modulo 65,536, as the game does.
        self.tree.write("a.tbl", tbl(b"a", b"b" * 65536))
        result = self.run_tool("/e", self.p("a.tbl"), self.p("a.txt"))
        self.assertSucceeded(result, lines(loaded(self.p("a.tbl")),
                                           exported(self.p("a.tbl"), self.p("a.txt"))))
        self.assertEqual(self.tree.read("a.txt"), b"a\r\n")


class HugeFileTest(Case):
    def test_a_1_gib_sparse_tbl_reads_only_what_its_offsets_address(self):
        size = 1 << 30
        path = self.tree.write("big.tbl", u16(2) + u16(6) + u16(100) + b"a" * 94 + b"b" * 10)
        os.truncate(path, size)
        before = self.tree.snapshot()
        start = time.monotonic()
        result, peak = self.run_measured("/e", self.p("big.tbl"), self.p("big.txt"))
        elapsed = time.monotonic() - start
        self.assertSucceeded(result, lines(loaded(self.p("big.tbl")),
                                           exported(self.p("big.tbl"), self.p("big.txt"))))
        # The last entry: (2^30 - 100) mod 65536 = 65,436 bytes.
        text = b"a" * 94 + b"\r\n" + b"b" * 10 + b"<0>" * (65436 - 10)
        expected = dict(before)
        expected["big.txt"] = file_entry(text)
        self.assertTreeIs(expected)
        self.assertFast(elapsed, 10)
        self.assertLess(peak, 100)

    def test_a_4_gib_sparse_txt_is_read_up_to_the_end_of_its_text(self):
        # A NUL where a line would begin ends the text; the zeros after it
        # are never needed.
        size = 4 << 30
        for head, entries in ((b"", None), (b"a\r\nb\r\n", [b"a", b"b"])):
            with self.subTest(head=head):
                path = self.tree.write("big.txt", head)
                os.truncate(path, size)
                before = self.tree.snapshot()
                start = time.monotonic()
                result, peak = self.run_measured("/i", self.p("big.txt"), self.p("big.tbl"))
                elapsed = time.monotonic() - start
                if entries is None:
                    self.assertFailed(result, lines())
                    self.assertTreeIs(before)
                else:
                    self.assertSucceeded(result, lines(imported(self.p("big.txt")),
                                                       saved(self.p("big.tbl"))))
                    self.assertEqual(self.tree.read("big.tbl"), tbl(*entries))
                    # How much was never read comes from the file's size.
                    self.assertEqual(result[2], (
                        f"strforge: {self.p('big.txt')}: warning: line 3 begins with a NUL byte, "
                        "which ends the text: the table gets 2 entries, and the 4,294,967,289 "
                        "bytes after the NUL are not read; remove the NUL, or write <0> where an "
                        "entry needs that byte\n"
                        "strforge: 1 warning about 1 file\n").encode())
                    os.remove(self.p("big.tbl"))
                self.assertFast(elapsed, 2)
                self.assertLess(peak, 64)

    def test_a_50_mb_txt_of_one_line_is_refused_in_bounded_time(self):
        # One entry of 50 MB cannot be a .tbl's last entry. Escapes that
        # decode to "<" make the decoder's slow path take the whole line.
        for name, line in (("plain", b"a" * 50_000_000), ("escapes", b"<60>" * 12_500_000)):
            with self.subTest(line=name):
                self.tree.write("a.txt", line)
                self.tree.write("a.tbl", OLD)
                before = self.tree.snapshot()
                start = time.monotonic()
                result, peak = self.run_measured("/i", self.p("a.txt"), self.p("a.tbl"))
                elapsed = time.monotonic() - start
                self.assertFailed(result, lines(imported(self.p("a.txt"))))
                self.assertTreeIs(before)
                self.assertFast(elapsed, 20)
                self.assertLess(peak, 1024)
