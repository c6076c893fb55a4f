#!/usr/bin/env python3
"""Batches against cp -r, file system by file system: the table of ratios.

    bench/batch_table.py --build build/bench --place ext4=DIR --place tmpfs=/dev/shm

For each place (a directory on the file system to time), each tree size
(--files, default 2,000 and 20,000 tables of 2 to 6 KB in 20 directories)
and each of one CPU (taskset -c N, --cpu) and all CPUs, it times strforge /e
of the generated tree and /i of its export against cp -r of the same tree,
in interleaved rounds (strforge, cp -r, strforge, cp -r, ...; with
--baseline, a second strforge in the same rounds, and the ratio of the two).
A ratio is taken within each round, strforge / cp -r; the table shows the median of the rounds and
their least and greatest. On a machine that others use, only such ratios
mean anything: a round's runs meet the same neighbours. The ratio of CPU
time (user and system) is printed too: pinned, it is the work itself, which
neighbours that take the CPU away from a run do not lengthen.

The destinations are new trees: each run's is removed, untimed, before it.
With --existing they are trees already there instead: each command writes
into a tree of its own, which its unmeasured first run makes, and every
timed run writes over the files of the run before (strforge replaces each;
cp -r SRC/. DST opens each with O_TRUNC and writes into it, which is what
cp does over a file that exists). What strforge writes is checked once
against bench/reference.py first, and with --existing once more at the end.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tree  # noqa: E402
import reference  # noqa: E402
import run as bench  # noqa: E402


def check(out, tree, exported_tree):
    """Every exported file is what the reference says, and the import gives
    every byte of the tree back."""
    original = bench.files_below(tree)
    txt = bench.files_below(exported_tree)
    back = bench.files_below(out)
    if len(txt) != len(original) or set(back) != set(original):
        raise bench.Failure(f"{len(original)} tables, {len(txt)} exported, {len(back)} back")
    for rel, p in original.items():
        with open(txt[rel + ".txt"], "rb") as f:
            if f.read() != reference.txt_of(reference.read_tbl(p)):
                raise bench.Failure(f"export of {rel} differs from the reference")
        with open(p, "rb") as a, open(back[rel], "rb") as b:
            if a.read() != b.read():
                raise bench.Failure(f"round trip changed {rel}")


def timed(argv, cpu, log, cpu_times=None):
    """Runs argv through peak_rss (pinned to `cpu` if given): its wall
    seconds; its CPU seconds (user and system) go to cpu_times."""
    pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
    done = subprocess.run([*pin, bench.PEAK_RSS, log, *argv], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, check=True)
    seconds, used, _, code = done.stdout.split()
    if int(code) != 0:
        raise bench.Failure(f"{' '.join(argv)} exited with {code}; see {log}")
    if cpu_times is not None:
        cpu_times.append(float(used))
    return float(seconds)


def rounds_of(commands, rounds, outs, existing):
    """Runs each command once unmeasured, then `rounds` rounds of all of
    them one after another, each into a fresh tree at its `outs` entry, or
    over the one its run before left there when `existing`: their wall
    times by label, and their CPU times by label."""
    times = {label: [] for label, _ in commands}
    cpu_times = {label: [] for label, _ in commands}
    for r in range(rounds + 1):
        for (label, go), out in zip(commands, outs):
            if not existing:
                bench.remove(out)
            used = []
            seconds = go(used)
            if r:
                times[label].append(seconds)
                cpu_times[label].extend(used)
    return times, cpu_times


def same_trees(a, b):
    """Whether the trees at a and b hold the same files with the same bytes."""
    fa, fb = bench.files_below(a), bench.files_below(b)
    if set(fa) != set(fb):
        return False
    for rel, p in fa.items():
        with open(p, "rb") as x, open(fb[rel], "rb") as y:
            if x.read() != y.read():
                return False
    return True


def ratio(times, label, against="cp -r"):
    ratios = [a / b for a, b in zip(times[label], times[against])]
    return statistics.median(ratios), min(ratios), max(ratios)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench", help="with src/strforge, bench/peak_rss")
    parser.add_argument("--strforge", help="the tool (default: BUILD/src/strforge)")
    parser.add_argument("--baseline", help="another strforge timed in the same rounds")
    parser.add_argument("--place", action="append", required=True,
                        help="NAME=DIR: time on the file system of DIR (ext4=., tmpfs=/dev/shm)")
    parser.add_argument("--files", default="2000,20000", help="tree sizes, comma-separated")
    parser.add_argument("--dirs", type=int, default=20)
    parser.add_argument("--sizes", default="2000,6000", help="LEAST,MOST bytes of a table")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)),
                        help="the CPU of the pinned runs (default: the last one allowed)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--existing", action="store_true",
                        help="write over the trees of the run before, not into new ones")
    parser.add_argument("--what", default="/e,/i", help="the directions, comma-separated")
    args = parser.parse_args()

    bench.PEAK_RSS = os.path.abspath(os.path.join(args.build, "bench", "peak_rss"))
    strforge = os.path.abspath(args.strforge or os.path.join(args.build, "src", "strforge"))
    tools = {"strforge": strforge}
    if args.baseline:
        tools["baseline"] = os.path.abspath(args.baseline)
    for exe in (bench.PEAK_RSS, *tools.values()):
        if not os.access(exe, os.X_OK):
            print(f"not built: {exe}", file=sys.stderr)
            return 1
    sizes = tuple(int(n) for n in args.sizes.split(","))
    table = []  # (place, files, what, pinned, label, median, least, most)
    try:
        for place in args.place:
            name, _, where = place.partition("=")
            work = tempfile.mkdtemp(prefix="strforge-table-", dir=where)
            log = os.path.join(work, "stdout.log")
            try:
                for files in (int(n) for n in args.files.split(",")):
                    tree, txt = os.path.join(work, "tree"), os.path.join(work, "txt")
                    out = os.path.join(work, "out")
                    bench.remove(tree)
                    bench.remove(txt)
                    gen_tree.make_tree(tree, args.seed, args.dirs, files, sizes)
                    timed([strforge, "/e", tree + "/*.tbl", txt], None, log)
                    timed([strforge, "/i", txt + "/*.txt", out], None, log)
                    check(out, tree, txt)
                    for what, key, source, mask in (("/e", "/e", tree, "/*.tbl"),
                                                    ("/i", "/i", txt, "/*.txt")):
                        if what not in args.what.split(","):
                            continue
                        for pinned in (args.cpu, None):
                            outs = [f"{out}-{n}" for n in range(len(tools) + 1)]
                            commands = [(label, lambda used, exe=exe, key=key,
                                         src=source + mask, pinned=pinned, dst=dst:
                                         timed([exe, key, src, dst], pinned, log, used))
                                        for (label, exe), dst in zip(tools.items(), outs)]
                            # Over a tree that exists, cp -r SRC DST would copy into DST/SRC.
                            copy_from = source + "/." if args.existing else source
                            commands.append(("cp -r", lambda used, pinned=pinned, dst=outs[-1]:
                                             timed(["cp", "-r", copy_from, dst], pinned,
                                                   os.devnull, used)))
                            times, cpu_times = rounds_of(commands, args.rounds, outs,
                                                         args.existing)
                            expected = txt if what == "/e" else tree
                            written_right = all(same_trees(dst, expected) for dst in outs[:-1])
                            for dst in outs:
                                bench.remove(dst)
                            if not written_right:
                                raise bench.Failure(f"{what} over {out} wrote other bytes")
                            cpus = "one CPU" if pinned is not None else "all CPUs"
                            if "baseline" in tools:
                                m, lo, hi = ratio(times, "strforge", "baseline")
                                table.append((name, files, what, cpus, "strforge / baseline",
                                              m, lo, hi))
                            for label in tools:
                                m, lo, hi = ratio(times, label)
                                table.append((name, files, what, cpus, label, m, lo, hi))
                                ms = statistics.median(times[label]) * 1e3
                                cp_ms = statistics.median(times["cp -r"]) * 1e3
                                c = ratio(cpu_times, label)[0]
                                print(f"{name}, {files} files, {label} {what}, {cpus}: "
                                      f"{ms:.0f} ms, cp -r {cp_ms:.0f} ms, ratio {m:.2f} "
                                      f"({lo:.2f}-{hi:.2f}); CPU time ratio {c:.2f}", flush=True)
            finally:
                shutil.rmtree(work, ignore_errors=True)
    except bench.Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1

    # The table: a row for each tool and direction, a column for each place
    # and CPU setting; a cell gives the median ratio and the spread, per tree size.
    columns = []
    for row in table:
        if (row[0], row[3]) not in columns:
            columns.append((row[0], row[3]))
    print()
    print("| way | " + " | ".join(f"{p}, {c}" for p, c in columns) + " |")
    print("|---|" + "---|" * len(columns))
    labels = list(tools) + (["strforge / baseline"] if "baseline" in tools else [])
    for label in labels:
        for what in ("/e", "/i"):
            cells = []
            for p, c in columns:
                parts = [f"{files}: {m:.2f} ({lo:.2f}-{hi:.2f})"
                         for (pp, files, w, cc, lab, m, lo, hi) in table
                         if (pp, w, cc, lab) == (p, what, c, label)]
                cells.append("; ".join(parts))
            print(f"| {label} `{what}` | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
