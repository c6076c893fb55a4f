"""Sources that cannot be read, that vanish while the run goes on, and that
are FIFOs or devices. A source that is there but cannot be read stops the
run with the report; a FIFO or a device is read to its end."""

import os
import resource
import threading
import time

from harness import (REPORT, Case, Config, batch_summary, exported, file_entry, imported, lines,
                     loaded, missing, saved, tbl)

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
            loaded(self.p("in/3.tbl")), exported(self.p("in/3.tbl"), self.p("out/3.tbl.txt"))),
            code=1)
        self.assertEqual(result[2], b"strforge: " + batch_summary(3, 2, missing=1).encode() +
                         b"\n")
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
    def test_fifos_and_devices_read_to_their_end(self):
        # A FIFO without a writer, or a device, at its end at once: an empty
        # .tbl is too short, an empty .txt has no lines, and /dev/zero's
        # text ends at its first byte, a NUL.
        os.mkfifo(self.p("fifo.tbl"))
        os.mkfifo(self.p("fifo.txt"))
        before = self.tree.snapshot()
        for mode, source in (("/e", self.p("fifo.tbl")), ("/i", self.p("fifo.txt")),
                             ("/e", "/dev/null"), ("/i", "/dev/null"), ("/i", "/dev/zero")):
            with self.subTest(mode=mode, source=source):
                result = self.run_tool(mode, source, self.p("out"), timeout=10)
                self.assertFailed(result, lines())
        self.assertTreeIs(before)

    def test_a_fifo_is_read_until_its_writer_closes_it(self):
        # Written in pieces, slowly: the size of a FIFO is 0, and never what
        # it gives.
        text = b"\r\n".join(b"line %d " % i + b"x" * 100 for i in range(500))
        for mode, name, data, out, expected in (
                ("/i", "fed.txt", text, "out.tbl", None),
                ("/e", "fed.tbl", TABLE, "out.txt", b"x")):
            with self.subTest(mode=mode):
                os.mkfifo(self.p(name))

                def feed():
                    with open(self.p(name), "wb") as writer:
                        for at in range(0, len(data), 10000):
                            writer.write(data[at:at + 10000])
                            writer.flush()
                            time.sleep(0.05)

                feeder = threading.Thread(target=feed)
                feeder.start()
                result = self.run_tool(mode, self.p(name), self.p(out), timeout=20)
                feeder.join()
                self.assertEqual(result[0], 0, result)
                got = self.tree.read(out)
                if expected is None:
                    self.assertEqual(got[:2], (500).to_bytes(2, "little"))
                    self.assertTrue(got.endswith(b"line 499 " + b"x" * 100))
                else:
                    self.assertEqual(got, expected)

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


class ChangedSourceTest(Case):
    def test_a_later_source_rewritten_in_place_while_the_batch_waits(self):
        # The batch stands still at the open of its first source while its
        # threads read the next sources ahead (and may name their files
        # early); one of them is then written over in place to the same
        # length, as cp does, keeping its inode. It is converted as it
        # stands at its turn. (Held at a write instead, the batch could be
        # held by a thread that writes a later file early, and go on.)
        names = [f"{i}.tbl" for i in range(6)]
        for name in names:
            self.tree.write("in/" + name, tbl(b"old " + name.encode()))
        held = os.path.join(self.p(), "held")
        release = os.path.join(self.p(), "release")
        process = self.start("/e", self.p("in") + "/*.tbl", self.p("out"), env=self.faults(
            hold_open=self.p("in/0.tbl"), held=held, release=release))
        try:
            deadline = time.monotonic() + 20 * Config.slowness
            while not os.path.exists(held) and process.poll() is None:
                self.assertLess(time.monotonic(), deadline, "never held")
                time.sleep(0.005)
            time.sleep(0.5 * Config.slowness)  # the threads read ahead meanwhile
            with open(self.p("in/4.tbl"), "r+b") as f:
                f.write(tbl(b"new 4.tbl"))
        finally:
            with open(release, "wb"):
                pass
            out, err = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0, err)
        self.assertEqual(out, lines(*[
            line for name in names for line in (
                loaded(self.p("in/" + name)),
                exported(self.p("in/" + name), self.p("out/" + name + ".txt")))]))
        for name in names:
            self.assertEqual(self.tree.read("out/" + name + ".txt"),
                             (b"new " if name == "4.tbl" else b"old ") + name.encode())


class OutOfMemoryTest(Case):
    def test_the_file_being_converted_is_named(self):
        # A line of 48 MiB that is one run of escapes, which decodes only as
        # a whole, cannot be had within 40 MiB of address space; the tool
        # itself starts within it.
        big = b"<60>" * (12 << 20)
        self.tree.write("big.tbl.txt", big)
        self.tree.write("in/a.tbl.txt", b"x")
        self.tree.write("in/big.tbl.txt", big)

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (40 << 20, 40 << 20))

        if self.run_tool("/?", preexec_fn=limit)[0] != 0:
            self.skipTest("this build does not start within 40 MiB (a sanitizer's shadow)")

        cases = [
            (("/i", self.p("big.tbl.txt"), self.p("big.tbl")), lines(), "big.tbl.txt", ""),
            (("/i", self.p("in") + "/*.txt", self.p("out")),
             lines(imported(self.p("in/a.tbl.txt")), saved(self.p("out/a.tbl"))),
             "in/big.tbl.txt", batch_summary(2, 1, failed=[self.p("in/big.tbl.txt")])),
        ]
        for args, stdout, source, summary in cases:
            with self.subTest(args[1]):
                result = self.run_tool(*args, preexec_fn=limit)
                self.assertFailed(result, stdout, message=b"Out of memory")
                self.assertEqual(REPORT.match(result[2]).group(1),
                                 b"strforge: " + self.p(source).encode() +
                                 b": there is not enough memory to convert this file\n" +
                                 (b"strforge: " + summary.encode() + b"\n" if summary else b""))
        self.assertFalse(os.path.exists(self.p("big.tbl")))
        self.assertEqual(os.listdir(self.p("out")), ["a.tbl"])
        # One line of as many bytes, which no table holds, is refused for
        # its length within that limit: of it only its length is kept. So
        # are as many bytes of lines that a table could each take: past
        # the bytes an offset can name, only their lengths are kept.
        for text, refusal in (
                (b"a" * (48 << 20),
                 b"entry 0 (line 1), the last, is 50,331,648 bytes long, more than the 65,535 "
                 b"that the format holds in its last entry; nothing was written (code 9)"),
                ((b"a" * 60000 + b"\r\n") * 840,
                 b"entry 2 (line 3) of 840 would begin at byte 121,682, past byte 65,535, the "
                 b"last that a 16-bit offset can name; nothing was written (code 9)")):
            self.tree.write("line.txt", text)
            result = self.run_tool("/i", self.p("line.txt"), self.p("line.tbl"),
                                   preexec_fn=limit)
            self.assertEqual(result[1], lines(imported(self.p("line.txt"))))
            self.assertEqual(result[2].split(b"\n")[0],
                             b"strforge: " + self.p("line.tbl").encode() + b": " + refusal)
