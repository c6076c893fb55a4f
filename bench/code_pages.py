#!/usr/bin/env python3
"""Times batches through a code page (/cp:) against the same batches without.

    bench/code_pages.py --build build/bench [--rounds 11] [--files 2000]

Two game-like trees (bench/gen_tree.py): one of Latin-1 text, converted
through code page 1252, and one of the text of a double-byte page,
converted through 936. Each batch, export and import, runs with the option
(A) and without it (B) in turn, A B A B, each into a fresh destination; the
report gives the medians and the median of the ratios A / B taken within
each round. Before anything is timed, each tree must come back byte for
byte through its page. The targets: 1.15 for the single-byte page, 1.3
for the double-byte one; a missed target exits with 2.
"""

import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tree  # noqa: E402
import run as bench  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--dirs", type=int, default=40)
    parser.add_argument("--work", help="where the trees go (default: the temporary directory)")
    args = parser.parse_args()
    strforge = os.path.abspath(os.path.join(args.build, "src", "strforge"))
    bench.PEAK_RSS = os.path.abspath(os.path.join(args.build, "bench", "peak_rss"))
    work = tempfile.mkdtemp(prefix="strforge-cp-bench-", dir=args.work)
    log = os.path.join(work, "stdout.log")

    def tool(*argv):
        seconds, _, code = bench.run([strforge, *argv], log)
        if code != 0:
            raise bench.Failure(f"strforge {' '.join(argv)} exited with {code}; see {log}")
        return seconds

    missed = 0
    for page, double_byte, bound in (("1252", False, 1.15), ("936", True, 1.3)):
        tree = os.path.join(work, page, "tree")
        info = gen_tree.make_tree(tree, 1, args.dirs, args.files, double_byte=double_byte)
        plain, through = os.path.join(work, page, "txt"), os.path.join(work, page, "txt-cp")
        back = os.path.join(work, page, "back")
        tool("/e", tree + "/*.tbl", plain)
        tool("/e", "/cp:" + page, tree + "/*.tbl", through)
        tool("/i", "/cp:" + page, through + "/*.txt", back)
        for rel, path in bench.files_below(tree).items():
            with open(path, "rb") as a, open(os.path.join(back, rel), "rb") as b:
                if a.read() != b.read():
                    raise bench.Failure(f"{page}: the round trip changed {rel}")
        bench.remove(back)
        print(f"code page {page}: {info['files']} files, {info['bytes'] / 2**20:.1f} MiB, "
              f"round trip checked; {args.rounds} rounds, ratio = with /cp: / without")
        out = os.path.join(work, page, "out")
        for what, key, source, cp_source in (("export", "/e", tree + "/*.tbl", tree + "/*.tbl"),
                                             ("import", "/i", plain + "/*.txt",
                                              through + "/*.txt")):
            def once(*argv):
                bench.remove(out)
                return tool(*argv)
            with_cp = lambda: once(key, "/cp:" + page, cp_source, out)  # noqa: E731
            without = lambda: once(key, source, out)  # noqa: E731
            with_cp(), without()
            a, b = [], []
            for _ in range(args.rounds):
                a.append(with_cp())
                b.append(without())
            ratios = [x / y for x, y in zip(a, b)]
            ratio = statistics.median(ratios)
            print(f"  batch {what}: with /cp:{page} {statistics.median(a) * 1e3:.1f} ms, without "
                  f"{statistics.median(b) * 1e3:.1f} ms, ratio {ratio:.2f} "
                  f"({min(ratios):.2f}-{max(ratios):.2f}); target at most {bound}")
            missed += ratio > bound
    bench.remove(work)
    return 2 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
