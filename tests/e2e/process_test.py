"""The built executable as a process: the code address its failure report
names, checked against the executable's own symbols, and the threads a
batch starts on the CPUs it was given.

Usage: process_test.py EXE [--wine WINE_RUN] --nm NM
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import Tree, parse_args, tbl  # noqa: E402

TOOL = None
NM = None

# Every string-table failure is raised through this one function.
REPORTING_CODE = "::ThrowTableException("
REPORT_ADDRESS = re.compile(rb"^Exception Exception in module .+ at ([0-9A-F]{8})\.$", re.M)


def image_start(path):
    """The address the linker gave the first byte of the executable's image:
    the ELF header's (the lowest loaded segment, less its file offset), or
    a PE file's ImageBase."""
    with open(path, "rb") as f:
        data = f.read(1 << 16)
    if data[:4] == b"\x7fELF":
        phoff, = struct.unpack_from("<Q", data, 0x20)
        phentsize, phnum = struct.unpack_from("<HH", data, 0x36)
        starts = []
        for k in range(phnum):
            at = phoff + k * phentsize
            kind, _, offset, vaddr = struct.unpack_from("<IIQQ", data, at)
            if kind == 1:  # PT_LOAD
                starts.append(vaddr - offset)
        return min(starts)
    if data[:2] == b"MZ":
        pe, = struct.unpack_from("<I", data, 0x3C)
        assert data[pe:pe + 4] == b"PE\0\0"
        optional = pe + 24
        magic, = struct.unpack_from("<H", data, optional)
        assert magic == 0x20B, "a 64-bit image"
        base, = struct.unpack_from("<Q", data, optional + 24)
        return base
    raise AssertionError(f"{path}: neither ELF nor PE")


def symbol_address(path, name_part):
    """The address of the one function whose name holds name_part (its
    compiler-made clones left aside)."""
    done = subprocess.run([NM, "-C", path], capture_output=True, check=True, text=True)
    found = []
    for line in done.stdout.splitlines():
        fields = line.split(" ", 2)
        if len(fields) == 3 and fields[1] in "tT" and name_part in fields[2] \
                and "[clone" not in fields[2]:
            found.append(int(fields[0], 16))
    assert len(found) == 1, f"{name_part} in {path}: {found}"
    return found[0]


class FailureAddressTest(unittest.TestCase):
    def test_the_report_names_the_reporting_code_by_its_offset_in_the_image(self):
        expected = symbol_address(TOOL.exe, REPORTING_CODE) - image_start(TOOL.exe)
        tree = Tree()
        self.addCleanup(tree.close)
        tree.write("bad.tbl", b"\x05\x00\x01")
        tree.write("empty.txt", b"")
        for args in (["/e", "bad.tbl", "bad.txt"], ["/i", "empty.txt", "empty.tbl"]):
            with self.subTest(args=args):
                code, _, err = TOOL.run(args, cwd=tree.root)
                self.assertEqual(code, 1, err)
                match = REPORT_ADDRESS.search(err)
                self.assertTrue(match, err)
                self.assertEqual(int(match.group(1), 16), expected,
                                 f"{match.group(1).decode()} against {expected:08X}")


@unittest.skipIf(sys.platform != "linux", "a mount namespace of its own, without /proc")
class ModulePathWithoutProcTest(unittest.TestCase):
    """Where /proc is not mounted, the report names the executable by the
    name it was started by, made absolute."""

    def run_without_proc(self, program, cwd, path):
        script = 'umount -l /proc && exec "$@"'
        done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                               script, "sh", program, "/e", "bad.tbl", "bad.txt"],
                              cwd=cwd, capture_output=True, timeout=60,
                              env=dict(os.environ, PATH=path))
        if done.returncode != 1 and b"Exception" not in done.stderr:
            self.skipTest("no mount namespace here: " + done.stderr.decode(errors="replace"))
        return done

    def test_the_name_started_by_is_made_absolute(self):
        if TOOL.wine:
            self.skipTest("Windows knows its module's path")
        if not shutil.which("unshare"):
            self.skipTest("unshare is not installed")
        tree = Tree()
        self.addCleanup(tree.close)
        tree.write("bad.tbl", b"\x05\x00\x01")
        here = os.path.dirname(TOOL.exe)
        name = os.path.basename(TOOL.exe)
        others = os.environ.get("PATH", "/usr/bin:/bin")
        cases = [
            ("absolute", TOOL.exe, others),
            ("relative", os.path.relpath(TOOL.exe, tree.root), others),
            ("along PATH", name, "/nonexistent:" + here + ":" + others),
        ]
        for how, program, path in cases:
            with self.subTest(how):
                done = self.run_without_proc(program, tree.root, path)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(f"Exception Exception in module {TOOL.exe} at ".encode(),
                              done.stderr)


@unittest.skipIf(sys.platform != "linux", "the CPUs are pinned by taskset, threads seen by strace")
class WorkersTest(unittest.TestCase):
    """strace sees every thread a run starts (clone and clone3 calls). A
    sanitizer's runtime may start threads of its own: the workers are what
    a batch of many files starts beyond a batch of one, which never has
    any."""

    def setUp(self):
        for program in ("taskset", "strace"):
            if not shutil.which(program):
                self.skipTest(f"{program} is not installed")
        if TOOL.wine:
            self.skipTest("Wine starts threads of its own")
        self.tree = Tree()
        self.addCleanup(self.tree.close)
        self.tree.write("one/a.tbl", tbl(b"entry"))
        for k in range(24):
            self.tree.write(f"many/d{k % 3}/{k}.tbl", tbl(b"entry %d" % k, b"\r\n\x00"))
        self.cpus = sorted(os.sched_getaffinity(0))

    def threads_started(self, cpus, tree):
        """How many threads a batch export of the tree starts on those CPUs."""
        out = os.path.join(self.tree.root, "out")
        shutil.rmtree(out, ignore_errors=True)
        # The leak check at the end of an AddressSanitizer run refuses ptrace.
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        with tempfile.NamedTemporaryFile(prefix="strforge-strace-") as log:
            command = ["taskset", "-c", ",".join(map(str, cpus)),
                       "strace", "-f", "-qq", "-e", "trace=clone,clone3", "-o", log.name,
                       TOOL.exe, "/e", os.path.join(self.tree.root, tree, "*.tbl"), out]
            done = subprocess.run(command, capture_output=True, timeout=120, env=env)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertTrue(os.listdir(out))
            return len(re.findall(rb"\bclone3?\(", log.read()))

    def workers(self, cpus):
        return self.threads_started(cpus, "many") - self.threads_started(cpus, "one")

    def test_one_cpu_starts_no_worker(self):
        self.assertEqual(self.workers(self.cpus[:1]), 0)

    def test_more_cpus_start_workers(self):
        # The same observation sees the workers where there may be some: one
        # on two CPUs, two on three (ThreadSanitizer starts a thread of its
        # own beside the first).
        if len(self.cpus) < 3:
            self.skipTest("fewer than three CPUs to run on")
        two = self.workers(self.cpus[:2])
        self.assertGreaterEqual(two, 1)
        self.assertEqual(self.workers(self.cpus[:3]), two + 1)


def main():
    global TOOL, NM
    args = sys.argv[1:]
    at = args.index("--nm")
    NM = args[at + 1]
    del args[at:at + 2]
    TOOL, rest = parse_args(args)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=1)


if __name__ == "__main__":
    main()
