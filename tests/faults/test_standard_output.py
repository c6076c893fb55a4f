"""Standard output that cannot be written: closed, a pipe whose reader has
gone, a full device. The run ends at once with exit code 1 and the report
on standard error; it never hangs and never dies without a word."""

import os
import subprocess

from harness import BANNER, Case, tbl

TABLE = tbl(b"x")

# Output failures report the system's error number.
CLOSED = b"I/O error 105"
BROKEN_PIPE = b"I/O error 32"
DISK_FULL = b"Disk full"


class StandardOutputTest(Case):
    def finish(self, process):
        """(exit code, nothing, standard error) of a run whose standard
        output is not ours to read."""
        try:
            _, err = process.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail("the tool hung on its standard output")
        return process.returncode, b"", err

    def run_into(self, fd, *args):
        """Runs the tool with `fd` as its standard output; ours is closed."""
        process = self.start(*args, stdout=fd)
        os.close(fd)
        return self.finish(process)

    def run_closed(self, *args):
        """Runs the tool with descriptor 1 closed, as `>&-` does."""
        self.tree.hand_over()
        command = " ".join(f"'{a}'" for a in self.command(args))
        return self.finish(subprocess.Popen(
            ["sh", "-c", f"exec {command} >&-"], cwd=self.tree.root,
            stdin=subprocess.DEVNULL, stderr=subprocess.PIPE))

    def broken_pipe(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        return write_end

    def test_output_that_cannot_be_written_ends_the_run_before_any_file(self):
        # The banner is flushed before the command line is read: its failure
        # ends the run before anything is converted.
        self.tree.write("a.tbl", TABLE)
        before = self.tree.snapshot()
        outputs = [
            ("closed", self.run_closed, CLOSED),
            ("pipe without reader", lambda *a: self.run_into(self.broken_pipe(), *a), BROKEN_PIPE),
            ("/dev/full", lambda *a: self.run_into(os.open("/dev/full", os.O_WRONLY), *a),
             DISK_FULL),
        ]
        for name, run, message in outputs:
            for args in ([], ["/?"], ["/e", self.p("a.tbl"), self.p("a.txt")]):
                with self.subTest(stdout=name, args=args):
                    self.assertFailed(run(*args), b"", message)
                    self.assertTreeIs(before)

    def test_a_reader_that_goes_away_in_the_middle(self):
        # The tool stands still at the open of its second source until the
        # reader has taken the banner and closed the pipe; the lines after
        # it then fail, the report follows, and both files stay converted.
        for name in ("1", "2"):
            self.tree.write(f"in/{name}.tbl", TABLE)
        go = self.p("go")
        read_end, write_end = os.pipe()
        process = self.start("/e", self.p("in") + "/*.tbl", self.p("out"), stdout=write_end,
                             env=self.faults(open_path=self.p("in/2.tbl"), wait_for=go))
        os.close(write_end)
        banner = b""
        while len(banner) < len(BANNER):
            chunk = os.read(read_end, len(BANNER) - len(banner))
            if not chunk:
                break
            banner += chunk
        os.close(read_end)
        with open(go, "wb"):
            pass
        self.assertEqual(banner, BANNER)
        self.assertFailed(self.finish(process), b"", BROKEN_PIPE)
        self.assertEqual(self.tree.read("out/1.tbl.txt"), b"x")
        self.assertEqual(self.tree.read("out/2.tbl.txt"), b"x")
