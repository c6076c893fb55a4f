"""A run of the Windows build, under Wine, interrupted by Ctrl+C while it
saves (Wine turns a SIGINT into the console's Ctrl+C event, which comes on a
thread of its own). The fault shim (tests/faults/fault_shim.c, built here
with the host's compiler) holds the save still at a known step. The run
ends with STATUS_CONTROL_C_EXIT, the destination holds its old bytes or its
new ones whole, and no temporary file is left. The same shim fills the
disk in the middle of an overwrite in place (FullDiskTest).

Usage: interruption_test.py EXE --wine WINE_RUN
"""

import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tool import BANNER, Tree, imported, lines, loaded, parse_args, tbl  # noqa: E402

TOOL = None
SHIM = None

# Wine hands on the low byte of the process's exit code.
CONTROL_C_EXIT = 0xC000013A & 0xFF

ENTRIES = [bytes([65 + i % 26]) * 300 + b"\r\n" for i in range(20)]
TABLE = tbl(*ENTRIES)
TEXT = b"\r\n".join(e.replace(b"\r\n", b"<13><10>") for e in ENTRIES)
OLD = b"the old contents"


def build_shim(directory):
    shim = os.path.join(directory, "fault_shim.so")
    source = os.path.join(HERE, "..", "faults", "fault_shim.c")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", shim, source, "-ldl"], check=True)
    return shim


class InterruptedSaveTest(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)
        self.marks = tempfile.mkdtemp(prefix="strforge-marks-")
        os.chmod(self.marks, 0o777)
        self.addCleanup(subprocess.run, ["rm", "-rf", self.marks])

    def p(self, rel):
        return TOOL.path(self.tree.at(rel))

    def unprivileged(self):
        """The command's start, the environment and the programs (wine-run,
        the tool) that run Wine as a user whom permissions bind, with a
        prefix of its own; the programs as they are when we are such a user
        already."""
        if os.geteuid() != 0:
            return [], {}, (TOOL.wine, TOOL.exe)
        user = pwd.getpwnam("nobody")
        home = tempfile.mkdtemp(prefix="strforge-wine-")
        self.addCleanup(subprocess.run, ["rm", "-rf", home])
        os.chown(home, user.pw_uid, user.pw_gid)
        # The checkout may lie where that user cannot go (below a directory
        # of mode 0700, such as root's home): the programs go to its home.
        programs = []
        for program in (TOOL.wine, TOOL.exe):
            copy = os.path.join(home, os.path.basename(program))
            shutil.copy(program, copy)
            os.chmod(copy, 0o755)
            programs.append(copy)
        for base, dirs, files in os.walk(self.tree.root):
            for name in [base] + [os.path.join(base, n) for n in dirs + files]:
                os.chown(name, user.pw_uid, user.pw_gid)
        command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                   "--clear-groups"]
        # Wine's server makes its directory in TMPDIR, which that user may
        # not write: it gets one of its own too.
        return command, {"HOME": home, "TMPDIR": home,
                         "WINEPREFIX": os.path.join(home, "prefix")}, tuple(programs)

    def interrupt(self, args, hold, release_after=None, start=(), env=None, programs=None):
        """Runs the tool until the shim holds its first write to a file that
        matches `hold`, sends SIGINT and, `release_after` seconds later, lets
        the write go on: (exit code, standard output, standard error). The
        event's handler runs on a thread of its own: without a release the
        write stands still until the process has ended."""
        held = os.path.join(self.marks, f"held-{len(os.listdir(self.marks))}")
        env = dict(os.environ, LD_PRELOAD=SHIM, STRFORGE_FAULT_HOLD_WRITE=hold,
                   STRFORGE_FAULT_HELD=held, STRFORGE_FAULT_RELEASE=held + "-release",
                   **(env or {}))
        programs = programs or (TOOL.wine, TOOL.exe)
        process = subprocess.Popen(list(start) + list(programs) + list(args),
                                   cwd=self.tree.root, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 60
        while not os.path.exists(held) and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
        if not os.path.exists(held):
            process.kill()
            self.fail(f"never held: {args} {process.communicate()}")
        with open(held) as f:
            os.kill(int(f.read()), signal.SIGINT)  # the process that runs the tool
        if release_after is not None:
            time.sleep(release_after)
            open(held + "-release", "wb").close()
        try:
            out, err = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail(f"no end after Ctrl+C: {args}")
        return process.returncode, out, err

    def assertEndedByControlC(self, result, stdout):
        code, out, err = result
        self.assertEqual((code, err), (CONTROL_C_EXIT, b""))
        # Redirected output is written in pieces: what came is the start of
        # what the run had reported.
        self.assertTrue(out.startswith(BANNER) and (BANNER + stdout).startswith(out), out)

    def test_the_temporary_file_goes(self):
        self.tree.write("a.tbl", TABLE)
        self.tree.write("a.txt", TEXT)
        for mode, source, destination, stdout in (
                ("/e", "a.tbl", "out/a.txt", loaded(self.p("a.tbl"))),
                ("/i", "a.txt", "out/a.tbl", imported(self.p("a.txt")))):
            with self.subTest(mode=mode):
                self.tree.write(destination, OLD)
                expected = self.tree.files()
                result = self.interrupt((mode, self.p(source), self.p(destination)),
                                        "*/~strforge-*.tmp")
                self.assertEndedByControlC(result, lines(stdout))
                self.assertEqual(self.tree.files(), expected)

    def test_an_overwrite_in_place_is_completed(self):
        # The directory takes no temporary file: the file is overwritten in
        # place, and Ctrl+C waits until the last byte is there.
        self.tree.write("a.txt", TEXT)
        self.tree.write("out/a.tbl", OLD)
        start, env, programs = self.unprivileged()
        os.chmod(self.tree.at("out"), 0o555)
        self.addCleanup(os.chmod, self.tree.at("out"), 0o755)
        result = self.interrupt(("/i", self.p("a.txt"), self.p("out/a.tbl")), "*/out/a.tbl",
                                release_after=1, start=start, env=env, programs=programs)
        self.assertEndedByControlC(result, lines(imported(self.p("a.txt"))))
        self.assertEqual(self.tree.files(), {"a.txt": TEXT, "out/a.tbl": TABLE})


class FullDiskTest(unittest.TestCase):
    """A file with a second name is overwritten in place: where its new
    bytes are longer, a file made longer by moving its end may take no space
    (Wine leaves a hole), so the space is had by writing the new end first;
    a disk that fills leaves every name with the old bytes."""

    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)

    def test_a_longer_save_over_a_linked_file_fails_whole(self):
        self.tree.write("a.txt", TEXT)
        self.tree.write("out/a.tbl", OLD)
        os.link(self.tree.at("out/a.tbl"), self.tree.at("other.tbl"))
        env = dict(os.environ, LD_PRELOAD=SHIM,
                   STRFORGE_FAULT_WRITE_PATH=self.tree.at("out") + "/*",
                   STRFORGE_FAULT_WRITE_LIMIT="100")
        done = subprocess.run([TOOL.wine, TOOL.exe, "/i", TOOL.path(self.tree.at("a.txt")),
                               TOOL.path(self.tree.at("out/a.tbl"))], cwd=self.tree.root,
                              env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=120)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(self.tree.files(), {"a.txt": TEXT, "out/a.tbl": OLD, "other.tbl": OLD})
        self.assertEqual(os.stat(self.tree.at("other.tbl")).st_nlink, 2)


if __name__ == "__main__":
    TOOL, rest = parse_args(sys.argv[1:])
    if not TOOL.wine:
        sys.exit("the Windows build only; the fault suite interrupts the native one")
    with tempfile.TemporaryDirectory() as shim_dir:
        os.chmod(shim_dir, 0o755)  # for the user that the tool may run as
        SHIM = build_shim(shim_dir)
        unittest.main(argv=[sys.argv[0]] + rest)
