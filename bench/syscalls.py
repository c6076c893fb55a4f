#!/usr/bin/env python3
"""The system calls of a batch, a file at a time: strace -c -f of an export
and an import of a generated tree, on all CPUs and pinned to one.

    bench/syscalls.py --build build/bench [--work DIR] [--files 2000]

Prints, for each run, every call made at least once every hundred files,
as calls per file; futex, the hand-off between the threads that read early
and the one that saves, among them. strace slows every call alike, so the
counts, not its times, are what this is for.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tree  # noqa: E402

ROW = re.compile(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:(\d+)\s+)?(\w+)\s*$")


def counts(argv, cpu, summary):
    """{call: (calls, errors)} of one run under strace -c -f."""
    pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
    subprocess.run([*pin, "strace", "-f", "-c", "-o", summary, *argv],
                   stdout=subprocess.DEVNULL, check=True)
    found = {}
    with open(summary) as f:
        for line in f:
            m = ROW.match(line)
            if m and m.group(3) != "total":
                found[m.group(3)] = (int(m.group(1)), int(m.group(2) or 0))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--strforge", help="the tool (default: BUILD/src/strforge)")
    parser.add_argument("--work", help="where the trees go (default: the temporary directory)")
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--dirs", type=int, default=20)
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)))
    args = parser.parse_args()
    if not shutil.which("strace"):
        print("needs strace", file=sys.stderr)
        return 1
    strforge = os.path.abspath(args.strforge or os.path.join(args.build, "src", "strforge"))
    work = tempfile.mkdtemp(prefix="strforge-calls-", dir=args.work)
    try:
        tree, txt, out = (os.path.join(work, n) for n in ("tree", "txt", "out"))
        gen_tree.make_tree(tree, 1, args.dirs, args.files, (2000, 6000))
        subprocess.run([strforge, "/e", tree + "/*.tbl", txt], stdout=subprocess.DEVNULL,
                       check=True)
        for what, key, source in (("export", "/e", tree + "/*.tbl"),
                                  ("import", "/i", txt + "/*.txt")):
            for cpu in (None, args.cpu):
                shutil.rmtree(out, ignore_errors=True)
                found = counts([strforge, key, source, out], cpu, os.path.join(work, "calls"))
                per_file = sum(n for n, _ in found.values()) / args.files
                where = "one CPU" if cpu is not None else "all CPUs"
                print(f"{what}, {where}: {per_file:.2f} calls a file")
                for call, (n, errors) in sorted(found.items(), key=lambda kv: -kv[1][0]):
                    if n * 100 >= args.files:
                        failed = f" ({errors / args.files:.2f} failing)" if errors else ""
                        print(f"  {call:18} {n / args.files:6.2f}{failed}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
