"""Batches into a new tree, stopped at a random file: by a failure at that
file's turn, or by SIGINT, SIGTERM or SIGHUP at a random moment. Whatever
threads prepared ahead of the stop, the destination tree must hold exactly
what a run that converts one file after another leaves: every file before
the stop, whole and correct, and nothing of any file after it. The same
for batches over a tree that is there already: every file before the stop
replaced, every one after it as it was, and no temporary file left.

The random choices come from one seed, printed with every failure; set
STRFORGE_STOP_SEED to run a failing choice again."""

import os
import random
import re
import signal
import subprocess
import tempfile
import time

from harness import Case, Config, tbl

SEED = int(os.environ.get("STRFORGE_STOP_SEED", 0)) or random.SystemRandom().randrange(1, 1 << 30)
SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
LOADED = re.compile(rb'File "([^"]*)" was successful (?:loaded|imported)\.\r\n')


def entries_of(n):
    """A table of its own for file n, a few hundred bytes of text."""
    return [b"%d %s" % (n, bytes([97 + (n + i) % 26]) * (20 + (n * 7 + i) % 90))
            for i in range(1 + n % 9)]


def old_bytes(name):
    """What stands at the destination `name` before a batch over it."""
    return b"old " + name.encode() * (1 + len(name) % 40)


def old_mode(name):
    return (0o600, 0o640, 0o664, 0o644)[len(name) % 4]


class StoppedBatchTest(Case):
    def make_tree(self, count, dirs):
        """count tables in dirs directories (some nested) below in/: the
        export text of each, by its path relative to in/."""
        texts = {}
        for n in range(count):
            folder = f"d{n % dirs}" + (f"/e{n % 3}" if n % dirs == 1 else "")
            entries = entries_of(n)
            self.tree.write(f"in/{folder}/t{n:05}.tbl", tbl(*entries))
            texts[f"{folder}/t{n:05}.tbl"] = b"\r\n".join(entries)
        return texts

    def order(self, mode, source, mask, destination):
        """The sources in the order the batch converts them, relative to
        their directory, from a whole run's report lines."""
        code, out, err = self.run_tool(mode, self.p(source) + mask, self.p(destination))
        self.assertEqual(code, 0, err)
        prefix = (self.p(source) + "/").encode()
        found = [m[len(prefix):].decode() for m in LOADED.findall(out)]
        self.assertTrue(found)
        return found

    def assertLeftInOrder(self, order, destination_of, content_of, stopped_at, why):
        """out/ holds the files of order[:stopped_at], each whole, the
        directories the turns up to stopped_at made, and nothing else."""
        files, dirs = {}, set()
        for base, subdirs, names in os.walk(self.p("out")):
            rel = os.path.relpath(base, self.p("out"))
            dirs.update(os.path.normpath(os.path.join(rel, d)) for d in subdirs)
            for name in names:
                with open(os.path.join(base, name), "rb") as f:
                    files[os.path.normpath(os.path.join(rel, name))] = f.read()
        expected = {destination_of(s): content_of(s) for s in order[:stopped_at]}
        self.assertEqual(sorted(files), sorted(expected), why)
        for name, data in expected.items():
            self.assertEqual(files[name], data, f"{why}: {name}")
        # A turn makes its file's directory before it converts.
        made = set()
        for source in order[:stopped_at + 1]:
            parent = os.path.dirname(destination_of(source))
            while parent:
                made.add(parent)
                parent = os.path.dirname(parent)
        earlier = {os.path.dirname(destination_of(s)) for s in order[:stopped_at]} - {""}
        self.assertLessEqual(dirs, made, why)
        self.assertLessEqual(earlier, dirs, why)

    def stopped_by(self, args, number, delay, whole, why):
        """Runs the tool with args and sends it the signal `number` after
        `delay` seconds: its standard output, which must be the start of
        the whole run's `whole`."""
        # Into a file: a pipe that nobody reads would hold the run still
        # once it is full.
        with tempfile.TemporaryFile() as output:
            process = self.start(*args, stdout=output)
            time.sleep(delay)
            process.send_signal(number)
            try:
                _, err = process.communicate(timeout=30 * Config.slowness)
            except subprocess.TimeoutExpired:
                process.kill()
                process.communicate()
                self.fail(f"{why}: no end after the signal")
            output.seek(0)
            out = output.read()
        self.assertIn(process.returncode, (-number, 0), f"{why}: {err}")
        self.assertTrue(whole.startswith(out), why)
        return out

    def assertReplacedInOrder(self, order, destination_of, content_of, stopped_at, why):
        """out/ holds the files of order[:stopped_at] with their new bytes,
        the others of order with the old ones, and nothing else."""
        files = {}
        for base, _, names in os.walk(self.p("out")):
            for name in names:
                with open(os.path.join(base, name), "rb") as f:
                    path = os.path.join(base, name)
                    files[os.path.relpath(path, self.p("out"))] = f.read()
        self.assertEqual(sorted(files), sorted(destination_of(s) for s in order), why)
        for k, source in enumerate(order):
            name = destination_of(source)
            expected = content_of(source) if k < stopped_at else old_bytes(name)
            self.assertEqual(files[name], expected, f"{why}: {name}, file {k}")
        for name in files:
            self.assertEqual(os.stat(self.p("out/" + name)).st_mode & 0o777,
                             old_mode(name), f"{why}: {name}")

    def fill_out(self, order, destination_of):
        """out/ with an old file at every destination, each with bytes and
        a mode of its own."""
        subprocess.run(["rm", "-rf", self.p("out")], check=True)
        for source in order:
            name = destination_of(source)
            self.tree.write("out/" + name, old_bytes(name))
            os.chmod(self.p("out/" + name), old_mode(name))
        self.tree.hand_over()

    def existing_cases(self):
        """(mode, source, mask, names, destination_of, content_of) of an
        export and an import of 1,500 files."""
        texts = self.make_tree(1500, 20)
        exports = self.order("/e", "in", "/*.tbl", "whole")
        imports = self.order("/i", "whole", "/*.txt", "back")
        return [
            ("/e", "in", "/*.tbl", exports, lambda s: s + ".txt", texts.__getitem__),
            ("/i", "whole", "/*.txt", imports, lambda s: s[:-4],
             lambda s: self.tree.read("back/" + s[:-4])),
        ]

    def test_a_failure_at_a_random_file_over_an_existing_tree(self):
        rng = random.Random(SEED)
        for mode, source, mask, names, destination_of, content_of in self.existing_cases():
            for how in ("damaged source", "unreadable source"):
                for _ in range(3):
                    k = rng.randrange(len(names))
                    why = f"{mode} {how} at file {k} of {len(names)}, seed {SEED}"
                    with self.subTest(why):
                        self.fill_out(names, destination_of)
                        victim = f"{source}/{names[k]}"
                        kept = self.tree.read(victim)
                        env = None
                        if how == "unreadable source":
                            env = self.faults(read_path=self.p(victim), read_from=1)
                        else:
                            self.tree.write(victim, b"\x05\x00\x0c\x00" if mode == "/e"
                                            else b"")
                        try:
                            code, _, err = self.run_tool(mode, self.p(source) + mask,
                                                         self.p("out"), env=env)
                        finally:
                            self.tree.write(victim, kept)
                        self.assertEqual(code, 1, f"{why}: {err}")
                        self.assertReplacedInOrder(names, destination_of, content_of, k, why)

    def test_a_signal_at_a_random_moment_over_an_existing_tree(self):
        rng = random.Random(SEED)
        for mode, source, mask, names, destination_of, content_of in self.existing_cases():
            args = (mode, self.p(source) + mask, self.p("out"))
            self.fill_out(names, destination_of)
            began = time.monotonic()
            code, whole, _ = self.run_tool(*args)
            length = time.monotonic() - began
            self.assertEqual(code, 0)
            self.assertReplacedInOrder(names, destination_of, content_of, len(names), mode)
            for number in SIGNALS:
                for _ in range(3):
                    delay = rng.uniform(0.03, 0.6) * length
                    why = f"{mode} {number.name} after {delay * 1e3:.1f} ms, seed {SEED}"
                    with self.subTest(why):
                        self.fill_out(names, destination_of)
                        out = self.stopped_by(args, number, delay, whole, why)
                        replaced = 0
                        while (replaced < len(names) and
                               self.tree.read("out/" + destination_of(names[replaced])) ==
                               content_of(names[replaced])):
                            replaced += 1
                        reported = out.count(b"was successful exported" if mode == "/e"
                                             else b"was successful saved")
                        self.assertGreaterEqual(replaced, reported, why)
                        self.assertReplacedInOrder(names, destination_of, content_of, replaced,
                                                   why)

    def test_a_failure_at_a_random_file(self):
        rng = random.Random(SEED)
        texts = self.make_tree(160, 8)
        exports = self.order("/e", "in", "/*.tbl", "whole")
        imports = self.order("/i", "whole", "/*.txt", "back")

        def export_of(s):
            return s + ".txt"

        # (mode, source directory, mask, destination name, its bytes, how
        # the chosen file's turn fails: a step on the tree, or the shim's
        # settings for the run)
        kinds = [
            ("/e", "in", "/*.tbl", export_of, texts.__getitem__, "damaged table"),
            ("/e", "in", "/*.tbl", export_of, texts.__getitem__, "unreadable source"),
            ("/e", "in", "/*.tbl", export_of, texts.__getitem__, "directory at destination"),
            ("/i", "whole", "/*.txt", lambda s: s[:-4],
             lambda s: self.tree.read("back/" + s[:-4]), "text without lines"),
        ]
        for mode, source, mask, destination_of, content_of, how in kinds:
            names = exports if source == "in" else imports
            for _ in range(4):
                k = rng.randrange(len(names))
                why = f"{how} at file {k} of {len(names)}, seed {SEED}"
                with self.subTest(why):
                    subprocess.run(["rm", "-rf", self.p("out")], check=True)
                    victim = f"{source}/{names[k]}"
                    kept = self.tree.read(victim)
                    env = None
                    if how == "damaged table":
                        self.tree.write(victim, b"\x05\x00\x0c\x00")
                    elif how == "text without lines":
                        self.tree.write(victim, b"")
                    elif how == "unreadable source":
                        env = self.faults(read_path=self.p(victim), read_from=1)
                    else:
                        os.makedirs(self.p("out/" + destination_of(names[k])))
                    try:
                        code, _, err = self.run_tool(mode, self.p(source) + mask,
                                                     self.p("out"), env=env)
                    finally:
                        self.tree.write(victim, kept)
                    self.assertEqual(code, 1, f"{why}: {err}")
                    if how == "directory at destination":
                        os.rmdir(self.p("out/" + destination_of(names[k])))
                    self.assertLeftInOrder(names, destination_of, content_of, k, why)

    def test_a_signal_at_a_random_moment(self):
        rng = random.Random(SEED)
        texts = self.make_tree(1500, 20)
        exports = self.order("/e", "in", "/*.tbl", "whole")
        imports = self.order("/i", "whole", "/*.txt", "back")
        cases = [
            ("/e", "in", "/*.tbl", exports, lambda s: s + ".txt", texts.__getitem__),
            ("/i", "whole", "/*.txt", imports, lambda s: s[:-4],
             lambda s: self.tree.read("back/" + s[:-4])),
        ]
        for mode, source, mask, names, destination_of, content_of in cases:
            args = (mode, self.p(source) + mask, self.p("out"))
            subprocess.run(["rm", "-rf", self.p("out")], check=True)
            began = time.monotonic()
            code, whole, _ = self.run_tool(*args)
            length = time.monotonic() - began
            self.assertEqual(code, 0)
            for number in SIGNALS:
                for _ in range(3):
                    delay = rng.uniform(0.03, 0.6) * length
                    why = f"{mode} {number.name} after {delay * 1e3:.1f} ms, seed {SEED}"
                    with self.subTest(why):
                        subprocess.run(["rm", "-rf", self.p("out")], check=True)
                        out = self.stopped_by(args, number, delay, whole, why)
                        present = sum(os.path.exists(self.p("out/" + destination_of(s)))
                                      for s in names)
                        reported = out.count(b"was successful exported" if mode == "/e"
                                             else b"was successful saved")
                        self.assertGreaterEqual(present, reported, why)
                        self.assertLeftInOrder(names, destination_of, content_of, present, why)

    def test_a_name_that_an_earlier_file_makes_a_directory(self):
        # Imported, "dz/p/x.txt" makes the directory "dz/p" before "dz/p.txt"
        # comes to be saved as the file "dz/p", which then fails: a later
        # file named early must not stand where the earlier one's directory
        # goes, however far ahead it was prepared.
        long_text = b"\r\n".join(b"%d " % i + b"e" * 200 for i in range(250))
        for name, text in (("dz/a.txt", long_text), ("dz/p/x.txt", b"x"),
                           ("dz/p.txt", b"later"), ("dz/q.txt", b"q")):
            self.tree.write(f"whole/{name}", text)

        def left():
            files = {}
            for base, _, names in os.walk(self.p("out")):
                for name in names:
                    path = os.path.join(base, name)
                    with open(path, "rb") as f:
                        files[os.path.relpath(path, self.p("out"))] = f.read()
            return files

        def one_cpu():
            os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        subprocess.run(["rm", "-rf", self.p("out")], check=True)
        in_order = self.run_tool("/i", self.p("whole") + "/*.txt", self.p("out"),
                                 preexec_fn=one_cpu)
        self.assertNotEqual(in_order[0], 0)
        self.assertTrue(os.path.isdir(self.p("out/dz/p")))
        in_order_left = left()
        self.assertEqual(sorted(in_order_left), ["dz/a", "dz/p/x"])
        for attempt in range(10):
            why = f"attempt {attempt}"
            with self.subTest(why):
                subprocess.run(["rm", "-rf", self.p("out")], check=True)
                got = self.run_tool("/i", self.p("whole") + "/*.txt", self.p("out"))
                self.assertEqual(got[:2], in_order[:2], why)
                self.assertEqual(left(), in_order_left, why)

    def test_two_sources_of_one_new_destination(self):
        # "dz/p" and "dz/p.txt" are both imported as "dz/p": the earlier is
        # written and the later refused, however far ahead the later one
        # was prepared; every file after the refusal is left unmade.
        self.make_tree(120, 6)
        self.order("/e", "in", "/*.tbl", "whole")
        self.order("/i", "whole", "/*.txt", "back")
        # The directory is there once "dz/a.txt" is saved; the earlier one
        # takes longest to prepare.
        long_text = b"\r\n".join(b"%d " % i + b"e" * 200 for i in range(250))
        for name, text in (("dz/a.txt", b"a"), ("dz/p", long_text), ("dz/p.txt", b"later"),
                           ("dz/q.txt", b"q")):
            self.tree.write(f"whole/{name}", text)
        self.assertEqual(self.run_tool("/i", self.p("whole/dz/p"), self.p("p.tbl"))[0], 0)
        earlier, first = self.tree.read("p.tbl"), tbl(b"a")
        for attempt in range(10):
            why = f"attempt {attempt}"
            with self.subTest(why):
                subprocess.run(["rm", "-rf", self.p("out")], check=True)
                code, out, err = self.run_tool("/i", self.p("whole") + "/*", self.p("out"))
                self.assertEqual(code, 1, why)
                self.assertIn(b"this run has already written this file", err, why)
                prefix = (self.p("whole") + "/").encode()
                names = [m[len(prefix):].decode() for m in LOADED.findall(out)]
                self.assertEqual(names[-1], "dz/p.txt", why)

                def content_of(s):
                    if s.startswith("dz/"):
                        return earlier if s == "dz/p" else first
                    return self.tree.read("back/" + s[:-4])
                self.assertLeftInOrder(names, lambda s: s[:-4] if s.endswith(".txt") else s,
                                       content_of, len(names) - 1, why)
