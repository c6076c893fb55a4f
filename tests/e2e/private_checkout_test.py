"""The tests that run the tool as an unprivileged user pass from a checkout
that user cannot read: a clone in root's home directory, or in one made by
`mktemp -d` (mode 0700). The tests and the scripts are copied below such a
directory with the built executable, and the cases that switch users are
run from there: for the Windows build the Ctrl+C case under Wine that runs
as `nobody`, for the native build a case of the fault suite. As any other
user nobody switches, and the test has nothing to show.

Usage: private_checkout_test.py EXE [--wine WINE_RUN]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from tool import parse_args  # noqa: E402

TOOL = None


@unittest.skipUnless(os.geteuid() == 0, "only root switches to an unprivileged user")
class PrivateCheckoutTest(unittest.TestCase):
    def setUp(self):
        self.private = tempfile.mkdtemp(prefix="strforge-private-")
        self.addCleanup(shutil.rmtree, self.private, ignore_errors=True)
        self.assertEqual(os.stat(self.private).st_mode & 0o777, 0o700)
        self.checkout = os.path.join(self.private, "strforge")
        for part in ("tests", "scripts"):
            shutil.copytree(os.path.join(ROOT, part), os.path.join(self.checkout, part))
        os.makedirs(os.path.join(self.checkout, "build"))
        self.exe = os.path.join(self.checkout, "build", os.path.basename(TOOL.exe))
        shutil.copy(TOOL.exe, self.exe)

    def run_here(self, command):
        done = subprocess.run(command, cwd=self.checkout, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=600)
        output = (done.stdout + done.stderr).decode(errors="replace")
        self.assertEqual(done.returncode, 0, output)
        self.assertNotIn("Permission denied", output)
        return output

    def test_ctrl_c_under_wine_as_nobody(self):
        if not TOOL.wine:
            self.skipTest("the Windows build's case")
        output = self.run_here([
            sys.executable, "tests/e2e/interruption_test.py", self.exe,
            "--wine", os.path.join(self.checkout, "scripts", "wine-run"),
            "InterruptedSaveTest.test_an_overwrite_in_place_is_completed"])
        self.assertIn("OK", output)
        self.assertNotIn("skipped", output)

    def test_a_fault_case_as_the_fault_user(self):
        if TOOL.wine:
            self.skipTest("the native build's case")
        shim = os.path.join(self.checkout, "build", "fault_shim.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", shim,
                        os.path.join(self.checkout, "tests", "faults", "fault_shim.c"), "-ldl"],
                       check=True)
        output = self.run_here([
            sys.executable, "tests/faults/fault_suite.py", "--exe", self.exe, "--shim", shim,
            "test_sources.UnreadableTest.test_a_source_without_read_permission"])
        self.assertIn("OK", output)


if __name__ == "__main__":
    TOOL, rest = parse_args(sys.argv[1:])
    unittest.main(argv=[sys.argv[0]] + rest)
