"""The fault suite: the built tool against full disks, unwritable and
unreadable files, vanishing sources, FIFOs and devices, closed standard
output, link loops, deep trees, overlong paths and the format's limits.
Each case checks the exit code, standard output, the report on standard
error and every byte left on disk.

Usage: fault_suite.py --exe STRFORGE --shim FAULT_SHIM_SO [--shim-exe DYNAMIC_STRFORGE]
                      [--slowness N] [test names]
Run as root, the tool runs as an unprivileged user of the suite's own.
"""

import argparse
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import harness  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--shim-exe", help="the tool linked dynamically, which the cases that "
                        "preload the shim run when --exe is static")
    parser.add_argument("--slowness", type=float, default=1,
                        help="how much slower than the native build the tool runs")
    args, rest = parser.parse_known_args()
    harness.setup(args.exe, args.shim, args.slowness, args.shim_exe)
    try:
        loader = unittest.TestLoader()
        if rest:
            suite = loader.loadTestsFromNames(rest)
        else:
            suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
    finally:
        harness.teardown()
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
