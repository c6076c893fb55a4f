"""A run interrupted by SIGINT, SIGTERM or SIGHUP while it saves: the shim
holds the save still at a known step, the case sends the signal and lets
the save go on. The run ends by that signal, the destination holds its old
bytes or its new ones whole, and no temporary file is left."""

import os
import signal
import subprocess
import tempfile
import time

from harness import (BANNER, Case, Config, exported, file_entry, imported, lines, loaded,
                     tbl)

ENTRIES = [bytes([65 + i % 26]) * 300 + b"\r\n" for i in range(20)]
TABLE = tbl(*ENTRIES)
TEXT = b"\r\n".join(e.replace(b"\r\n", b"<13><10>") for e in ENTRIES)
OLD = b"the old contents, longer than nothing"

SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
TEMPORARY = "*/.strforge-*.tmp"

# (shim setting, what the destination holds afterwards): in the middle of
# writing the temporary file the save is given up; once its rename has
# begun it is completed before the signal ends the run.
STEPS = (
    ("hold_write", "old"),
    ("hold_rename", "new"),
    ("hold_renamed", "new"),
)


class InterruptedSaveTest(Case):
    def setUp(self):
        super().setUp()
        # The markers go where the tool, run as another user, may write,
        # outside the tree that is compared.
        self.marks = tempfile.mkdtemp(prefix="marks-", dir=Config.scratch)
        os.chmod(self.marks, 0o777)
        self.addCleanup(subprocess.run, ["rm", "-rf", self.marks])

    def interrupt(self, args, hold, pattern, signals, preexec_fn=None, pass_fds=(),
                  meanwhile=None):
        """Runs the tool until the shim holds it at `hold`, calls
        `meanwhile`, sends each of `signals`, releases it: (exit code,
        standard output, standard error)."""
        held = os.path.join(self.marks, f"held-{len(os.listdir(self.marks))}")
        release = held + "-release"
        env = self.faults(held=held, release=release, **{hold: pattern})
        self.tree.hand_over()
        full_env = dict(os.environ, **env)
        # A static executable takes in no shim: its dynamic twin then runs.
        exe = Config.shim_exe or Config.exe
        process = subprocess.Popen(self.command(args, exe), cwd=self.tree.root, env=full_env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, preexec_fn=preexec_fn,
                                   pass_fds=pass_fds)
        deadline = time.monotonic() + 20 * Config.slowness
        while not os.path.exists(held) and process.poll() is None:
            if time.monotonic() > deadline:
                break
            time.sleep(0.005)
        if not os.path.exists(held):
            process.kill()
            out, err = process.communicate()
            self.fail(f"never held at {hold}: {args} {out} {err}")
        if meanwhile:
            meanwhile()
        for number in signals:
            process.send_signal(number)
        open(release, "wb").close()
        try:
            out, err = process.communicate(timeout=30 * Config.slowness)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail(f"no end after the signal: {args}")
        return process.returncode, out, err

    def assertEndedBy(self, result, number, stdout):
        """Ended by the signal, silently. Standard output that goes to a
        file or a pipe is written in pieces: what came is the start of what
        the run had reported, the banner at least."""
        code, out, err = result
        self.assertEqual((code, err), (-number, b""))
        self.assertTrue(out.startswith(BANNER) and stdout.startswith(out), out)

    def test_a_single_save_is_interrupted_at_each_step(self):
        self.tree.write("a.tbl", TABLE)
        self.tree.write("a.txt", TEXT)
        cases = [
            # (mode, source, destination, its new bytes, standard output)
            ("/e", "a.tbl", "out/a.txt", TEXT, [loaded(self.p("a.tbl"))]),
            ("/i", "a.txt", "out/a.tbl", TABLE, [imported(self.p("a.txt"))]),
        ]
        for mode, source, destination, new, stdout in cases:
            for hold, outcome in STEPS:
                for number in SIGNALS:
                    with self.subTest(mode=mode, hold=hold, signal=number.name):
                        self.tree.write(destination, OLD)
                        expected = self.tree.snapshot()
                        if outcome == "new":
                            expected[destination] = file_entry(new)
                        result = self.interrupt((mode, self.p(source), self.p(destination)),
                                                hold, TEMPORARY, [number])
                        self.assertEndedBy(result, number, lines(*stdout))
                        self.assertTreeIs(expected)

    def test_a_directory_moved_during_the_save_keeps_no_temporary_file(self):
        # The temporary file is made, renamed and removed through the
        # directory it was made in, wherever that directory has gone.
        self.tree.write("a.tbl", TABLE)
        for hold, signals, outcome in (("hold_write", SIGNALS[:1], "old"),
                                       ("hold_rename", (), "new")):
            with self.subTest(hold=hold):
                self.tree.write("out/a.txt", OLD)
                result = self.interrupt(("/e", self.p("a.tbl"), self.p("out/a.txt")), hold,
                                        TEMPORARY, signals,
                                        meanwhile=lambda: os.rename(self.p("out"),
                                                                    self.p("moved")))
                expected = {"a.tbl": file_entry(TABLE), "moved": ("dir", "0o755"),
                            "moved/a.txt": file_entry(TEXT if outcome == "new" else OLD)}
                self.assertEqual(result[0], -signals[0] if signals else 0, result[2])
                self.assertTreeIs(expected)
                os.rename(self.p("moved"), self.p("out"))

    def test_a_batch_stops_at_the_file_it_was_saving(self):
        # Threads read ahead, and write the later files beside their old
        # ones, while the first file is renamed into place: the signal must
        # still wait for that step, which only the thread that saves holds
        # off. The first rename of the run is the first file's, whichever
        # temporary file a thread made for it.
        for i in range(1, 5):
            self.tree.write(f"in/{i}.tbl", TABLE)
            self.tree.write(f"out/{i}.tbl.txt", OLD)
        before = self.tree.snapshot()
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                for i in range(1, 5):
                    self.tree.write(f"out/{i}.tbl.txt", OLD)
                result = self.interrupt(("/e", self.p("in") + "/*.tbl", self.p("out")),
                                        "hold_rename", "*/.strforge-*.tmp", [number])
                self.assertEndedBy(result, number, lines(loaded(self.p("in/1.tbl"))))
                expected = dict(before)
                expected["out/1.tbl.txt"] = file_entry(TEXT)
                self.assertTreeIs(expected)

    def test_an_overwrite_in_place_is_completed(self):
        # The directory takes no temporary file: the file is overwritten in
        # place, and a signal waits until the last byte is there.
        self.tree.write("a.txt", TEXT)
        self.tree.write("out/a.tbl", OLD)
        os.chmod(self.p("out"), 0o555)
        expected = self.tree.snapshot()
        expected["out/a.tbl"] = file_entry(TABLE)
        result = self.interrupt(("/i", self.p("a.txt"), self.p("out/a.tbl")),
                                "hold_write", "*/out/a.tbl", [signal.SIGTERM])
        self.assertEndedBy(result, signal.SIGTERM, lines(imported(self.p("a.txt"))))
        self.assertTreeIs(expected)

    def test_writes_into_a_file_that_others_see_are_completed(self):
        # A file with a second name is overwritten in place; a log that the
        # run holds open as descriptor N is written through it, at its end.
        # Either way a signal waits until the last byte is there.
        self.tree.write("a.txt", TEXT)
        for case in ("linked file", "descriptor"):
            with self.subTest(case):
                self.tree.write("out/a.tbl", OLD)
                if case == "linked file":
                    os.makedirs(self.p("game"), exist_ok=True)
                    os.link(self.p("out/a.tbl"), self.p("game/a.tbl"))
                expected = self.tree.snapshot()
                expected["out/a.tbl"] = file_entry(TABLE if case == "linked file" else OLD + TABLE)
                if case == "linked file":
                    expected["game/a.tbl"] = expected["out/a.tbl"]
                with open(self.p("out/a.tbl"), "ab") as log:
                    destination = (self.p("out/a.tbl") if case == "linked file"
                                   else f"/dev/fd/{log.fileno()}")
                    result = self.interrupt(("/i", self.p("a.txt"), destination), "hold_write",
                                            "*/out/a.tbl", [signal.SIGTERM],
                                            pass_fds=(log.fileno(),))
                self.assertEndedBy(result, signal.SIGTERM, lines(imported(self.p("a.txt"))))
                self.assertTreeIs(expected)
                if case == "linked file":
                    os.remove(self.p("game/a.tbl"))

    def test_signals_the_run_was_started_to_ignore_stay_ignored(self):
        self.tree.write("a.tbl", TABLE)
        self.tree.write("a.txt", OLD)

        def ignore():
            for number in SIGNALS:
                signal.signal(number, signal.SIG_IGN)

        result = self.interrupt(("/e", self.p("a.tbl"), self.p("a.txt")), "hold_write",
                                TEMPORARY, SIGNALS, preexec_fn=ignore)
        self.assertEqual(result, (0, lines(loaded(self.p("a.tbl")),
                                           exported(self.p("a.tbl"), self.p("a.txt"))), b""))
        self.assertEqual(self.tree.read("a.txt"), TEXT)
        self.assertEqual(sorted(os.listdir(self.p())), ["a.tbl", "a.txt"])
