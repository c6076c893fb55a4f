"""Sources whose reads fail or come back short after they have opened: an
I/O error on each read of a .tbl (the count, the rest of the offsets, the
entries), and a file cut shorter while it is read. Each stops the run with
code 5 and the line that says how far reading got; no byte of the source
is padded over, and no destination is written."""

import errno
import os

from harness import REPORT, Case, batch_summary, exported, file_entry, lines, loaded

EIO = f"{os.strerror(errno.EIO)} (system error {errno.EIO})"


def u16(value):
    return value.to_bytes(2, "little")


# 100,000 bytes in two entries: the count, the offsets and the start of the
# entries come in the first read of 65,536 bytes, the rest in a second.
TWO_READS = u16(2) + u16(6) + u16(50006) + b"a" * 50000 + b"b" * 49994
# 40,000 entries of one byte (offset i is 100 + i): the offsets run past
# the first read, so the count, the rest of the offsets and the entries
# take a read each. From the fifth on, the entries lie past the end of the
# file, which the reader fills by its own rule.
THREE_READS = u16(40000) + b"".join(u16(100 + i) for i in range(40000)) + b"tail"


class ReadErrorTest(Case):
    def assertStopped(self, result, stdout, diagnostics):
        """The run failed with the report, after exactly these lines."""
        self.assertFailed(result, stdout)
        self.assertEqual(REPORT.match(result[2]).group(1),
                         b"".join(b"strforge: " + d.encode() + b"\n" for d in diagnostics))

    def test_each_read_of_a_table(self):
        cases = [
            # name, table, the read hit, what the fault does, how far reading got
            ("the count", TWO_READS, 1, {"read_errno": errno.EIO},
             "0 of its 100,000 bytes: " + EIO),
            ("the entries", TWO_READS, 2, {"read_errno": errno.EIO},
             "65,536 of its 100,000 bytes: " + EIO),
            ("the rest of the offsets", THREE_READS, 2, {"read_errno": errno.EIO},
             "65,536 of its 80,006 bytes: " + EIO),
            ("the entries after the offsets", THREE_READS, 3, {"read_errno": errno.EIO},
             "80,002 of its 80,006 bytes: " + EIO),
            ("cut to one byte before the count", TWO_READS, 1, {"read_shrink": 1},
             "1 of its 100,000 bytes"),
            ("cut before the entries", TWO_READS, 2, {"read_shrink": 70000},
             "70,000 of its 100,000 bytes"),
        ]
        for name, table, read, fault, stopped in cases:
            with self.subTest(name):
                self.tree.write("a.tbl", table)
                result = self.run_tool("/e", self.p("a.tbl"), self.p("a.txt"), env=self.faults(
                    read_path=self.p("a.tbl"), read_from=read, **fault))
                self.assertStopped(result, lines(), [
                    f"{self.p('a.tbl')}: reading stopped after {stopped} (code 5)"])
                left = table[:fault["read_shrink"]] if "read_shrink" in fault else table
                self.assertTreeIs({"a.tbl": file_entry(left)})

    def test_a_table_read_whole_loads(self):
        # The same tables without a fault: what reading gives is what the
        # tool writes, and only entries past the end are filled.
        for table, text in ((TWO_READS, b"a" * 50000 + b"\r\n" + b"b" * 49994),
                            (THREE_READS, b"t\r\na\r\ni\r\nl\r\n<0>\r\n")):
            self.tree.write("a.tbl", table)
            result = self.run_tool("/e", self.p("a.tbl"), self.p("a.txt"))
            self.assertSucceeded(result, lines(loaded(self.p("a.tbl")),
                                               exported(self.p("a.tbl"), self.p("a.txt"))))
            self.assertEqual(self.tree.read("a.txt")[:len(text)], text)

    def test_a_text_file(self):
        self.tree.write("a.txt", b"x\r\ny")
        result = self.run_tool("/i", self.p("a.txt"), self.p("a.tbl"), env=self.faults(
            read_path=self.p("a.txt"), read_from=1))
        self.assertStopped(result, lines(), [
            f"{self.p('a.txt')}: reading stopped after 0 of its 4 bytes: {EIO} (code 1)"])
        self.assertTreeIs({"a.txt": file_entry(b"x\r\ny")})

    def test_a_batch_stops_at_the_file_it_cannot_read(self):
        # Every read of the second file fails, read ahead or at its turn.
        table = u16(1) + u16(4) + b"x"
        for name in ("1", "3"):
            self.tree.write(f"in/{name}.tbl", table)
        self.tree.write("in/2.tbl", TWO_READS)
        result = self.run_tool("/e", self.p("in") + "/*.tbl", self.p("out"), env=self.faults(
            read_path=self.p("in/2.tbl"), read_from=1))
        self.assertStopped(result, lines(
            loaded(self.p("in/1.tbl")), exported(self.p("in/1.tbl"), self.p("out/1.tbl.txt"))),
            [f"{self.p('in/2.tbl')}: reading stopped after 0 of its 100,000 bytes: {EIO} "
             "(code 5)", batch_summary(3, 1, failed=[self.p("in/2.tbl")], not_tried=1)])
        self.assertEqual(os.listdir(self.p("out")), ["1.tbl.txt"])
