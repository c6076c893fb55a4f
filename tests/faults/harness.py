"""What every fault case stands on: the tool run as an unprivileged user in
a fresh tree, with the fault shim when a case asks for it, and a snapshot of
every byte on disk to compare before and after.
"""

import hashlib
import os
import pwd
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import tool  # noqa: E402
from tool import (BANNER, batch_summary, exported, imported, loaded, missing,  # noqa: E402,F401
                  saved, saved_with_error, summary, tbl)

FAULT_USER = "strforge-fault"

# The report ends the standard error of a failed run; diagnostic lines of
# the tool's own ("strforge: ...") may stand before it.
REPORT = re.compile(rb"\A((?:strforge: [^\n]*\n)*)"
                    rb"Exception Exception in module ([^\n]+) at ([0-9A-F]{8})\.\n"
                    rb"([^\n]*)\n\Z")
DIAGNOSTICS = re.compile(rb"\A(?:strforge: [^\n]*\n)*\Z")
TBL_FAILURE = b"Vexmoor TBL file exception"


class Config:
    """Set once by fault_suite.py."""
    exe = None     # the tool, copied where the fault user may run it
    shim = None    # the LD_PRELOAD fault shim
    shim_exe = None  # the tool linked dynamically, for the shim, when exe is static
    user = None    # (uid, gid) to run the tool as, or None to run it as we are
    scratch = None  # where the trees go
    slowness = 1   # how much slower than the native build the tool runs


def setup(exe, shim, slowness=1, shim_exe=None):
    os.umask(0o022)
    Config.slowness = slowness
    Config.scratch = tempfile.mkdtemp(prefix="strforge-faults-")
    os.chmod(Config.scratch, 0o755)
    Config.exe = os.path.join(Config.scratch, "strforge")
    shutil.copy(exe, Config.exe)
    os.chmod(Config.exe, 0o755)
    if shim_exe:
        # A static executable takes in no preloaded shim: the cases with
        # faults run the same program linked dynamically.
        os.mkdir(os.path.join(Config.scratch, "dynamic"), 0o755)
        Config.shim_exe = os.path.join(Config.scratch, "dynamic", "strforge")
        shutil.copy(shim_exe, Config.shim_exe)
        os.chmod(Config.shim_exe, 0o755)
    # The fault user may not reach the build tree: the shim goes beside the
    # tool.
    Config.shim = os.path.join(Config.scratch, "fault_shim.so")
    shutil.copy(shim, Config.shim)
    os.chmod(Config.shim, 0o755)
    if os.geteuid() == 0:
        Config.user = fault_user()


def teardown():
    if Config.scratch:
        subprocess.run(["chmod", "-R", "u+rwx", Config.scratch], capture_output=True)
        shutil.rmtree(Config.scratch, ignore_errors=True)


def fault_user():
    """Root ignores permissions: the cases run as a user of their own."""
    try:
        entry = pwd.getpwnam(FAULT_USER)
    except KeyError:
        made = subprocess.run(["useradd", "--system", "--no-create-home",
                               "--shell", "/usr/sbin/nologin", FAULT_USER],
                              capture_output=True)
        try:
            entry = pwd.getpwnam(FAULT_USER)
        except KeyError:
            print(f"no user {FAULT_USER} ({made.stderr.decode().strip()}); using nobody",
                  file=sys.stderr)
            entry = pwd.getpwnam("nobody")
    return entry.pw_uid, entry.pw_gid









def lines(*texts):
    """What the tool prints: the banner, then each line with CR LF."""
    return BANNER + tool.lines(*texts)


def walk(root):
    """(relative path, dir fd, name, lstat) for everything below root, also
    where a path runs past the system's limit: the walk goes by descriptors."""
    for base, dirs, names, fd in os.fwalk(root, follow_symlinks=False):
        rel = os.path.relpath(base, root)
        for name in sorted(dirs + names):
            info = os.stat(name, dir_fd=fd, follow_symlinks=False)
            yield os.path.normpath(os.path.join(rel, name)), fd, name, info


def digest(data):
    """Small contents are kept as they are, so that a difference shows."""
    if len(data) <= 256:
        return data
    return f"{len(data)} bytes, sha256 {hashlib.sha256(data).hexdigest()[:16]}"


def file_digest(name, fd):
    """digest() of a file's contents, read a piece at a time."""
    h = hashlib.sha256()
    head, size = b"", 0
    handle = os.open(name, os.O_RDONLY, dir_fd=fd)
    try:
        while chunk := os.read(handle, 1 << 22):
            head = head or chunk
            size += len(chunk)
            h.update(chunk)
    finally:
        os.close(handle)
    return head if size <= 256 else f"{size} bytes, sha256 {h.hexdigest()[:16]}"


class Tree:
    """A fresh directory tree for one case, in a place the fault user can
    reach."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="t-", dir=Config.scratch)
        os.chmod(self.root, 0o755)

    def at(self, rel=""):
        return os.path.join(self.root, rel) if rel else self.root

    def write(self, rel, data, mode=0o644):
        path = self.at(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        return path

    def read(self, rel):
        with open(self.at(rel), "rb") as f:
            return f.read()

    def snapshot(self):
        """Every path below the root with its kind, permission bits and
        contents (or link target)."""
        found = {}
        for rel, fd, name, info in walk(self.root):
            mode = stat.S_IMODE(info.st_mode)
            if stat.S_ISLNK(info.st_mode):
                found[rel] = ("link", os.readlink(name, dir_fd=fd))
            elif stat.S_ISDIR(info.st_mode):
                found[rel] = ("dir", oct(mode))
            elif stat.S_ISREG(info.st_mode):
                found[rel] = ("file", oct(mode), file_digest(name, fd))
            else:
                found[rel] = ("special", oct(mode), stat.S_IFMT(info.st_mode))
        return found

    def hand_over(self):
        """Gives the tree to the fault user, as if it had made it."""
        if not Config.user:
            return
        uid, gid = Config.user
        os.chown(self.root, uid, gid)
        for _, fd, name, _ in walk(self.root):
            os.chown(name, uid, gid, dir_fd=fd, follow_symlinks=False)


def file_entry(data, mode=0o644):
    """A snapshot entry for a file the tool should have written."""
    return ("file", oct(mode), digest(data))


class Case(unittest.TestCase):
    maxDiff = 4000

    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.remove_tree)
        self.exe = Config.exe  # the one the last run started

    def remove_tree(self):
        subprocess.run(["chmod", "-R", "u+rwx", self.tree.root], capture_output=True)
        shutil.rmtree(self.tree.root, ignore_errors=True)

    def p(self, rel=""):
        return self.tree.at(rel)

    def command(self, args, exe=None):
        command = [exe or Config.exe] + list(args)
        if Config.user:
            uid, gid = Config.user
            command = ["setpriv", f"--reuid={uid}", f"--regid={gid}", "--clear-groups"] + command
        return command

    def faults(self, **variables):
        """The environment that loads the shim with these settings."""
        env = {"LD_PRELOAD": Config.shim}
        for key, value in variables.items():
            env["STRFORGE_FAULT_" + key.upper()] = str(value)
        return env

    def start(self, *args, cwd=None, env=None, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
              preexec_fn=None):
        self.tree.hand_over()
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.exe = Config.exe
        if Config.shim_exe and "LD_PRELOAD" in full_env:
            self.exe = Config.shim_exe
        return subprocess.Popen(self.command(args, self.exe), cwd=cwd or self.tree.root,
                                env=full_env, stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=stderr, preexec_fn=preexec_fn)

    def run_tool(self, *args, timeout=60, **kw):
        """Runs the tool to its end: (exit code, standard output, standard
        error). A run that outlives the timeout is a hang, and fails."""
        return self.wait_for_end(self.start(*args, **kw), timeout, args)

    def wait_for_end(self, process, timeout=60, args=()):
        """(exit code, standard output, standard error) of a started run,
        once it ends; one that outlives the timeout is a hang, and fails."""
        try:
            out, err = process.communicate(timeout=timeout * Config.slowness)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail(f"no end after {timeout} s: {args}")
        return process.returncode, out or b"", err

    def run_measured(self, *args, timeout=60):
        """run_tool, and the peak memory of the tool's process in MiB."""
        out, err = tempfile.TemporaryFile(), tempfile.TemporaryFile()
        process = self.start(*args, stdout=out, stderr=err)
        timer = threading.Timer(timeout * Config.slowness, process.kill)
        timer.start()
        # setpriv becomes the tool: the process's peak is the tool's.
        _, status, usage = os.wait4(process.pid, 0)
        timer.cancel()
        process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode == -9:
            self.fail(f"no end after {timeout} s: {args}")
        out.seek(0)
        err.seek(0)
        return (process.returncode, out.read(), err.read()), usage.ru_maxrss / 1024

    def assertFast(self, seconds, bound):
        """A bound on the time of a run, in seconds of the native build."""
        self.assertLess(seconds, bound * Config.slowness)

    def assertSucceeded(self, result, stdout, code=0):
        """The given standard output and exit code (1: a file was missing,
        or the mask matched nothing), and only diagnostics on standard
        error."""
        got, out, err = result
        self.assertEqual(out, stdout, err)  # standard error tells why
        self.assertEqual(got, code, err)
        self.assertRegex(err, DIAGNOSTICS)

    def assertFailed(self, result, stdout, message=TBL_FAILURE):
        """Exit code 1, the report as the last thing on standard error, and
        the given standard output before it."""
        code, out, err = result
        self.assertEqual(out, stdout, err)
        self.assertEqual(code, 1, err)
        match = REPORT.match(err)
        self.assertTrue(match, err)
        self.assertEqual(match.group(2), self.exe.encode())
        self.assertEqual(match.group(4), message)

    def assertTreeIs(self, expected):
        self.assertEqual(self.tree.snapshot(), expected)
