#!/usr/bin/env python3
"""Times strforge against cp on a generated game tree and on pathological files.

    bench/run.py --build build/bench-posix            the full run, about three minutes
    bench/run.py --build build/bench-posix --smoke    every scenario once, small

First the instructions that a run without arguments executes, from the
exec on (valgrind's callgrind; perf where there is no valgrind): what
starting costs a script that calls the tool once per file. Then each timed
scenario runs in rounds, strforge (A) then its references (B, C): A B C A B
C, so that a noisy neighbour slows all runs of a round alike. The report
gives the medians and the median of the ratios taken within each round.
One small table is exported and its text imported against cp of the same
file. The batch references are cp -r and atomic_copy (bench/atomic_copy.cpp),
a cp -r that saves each file atomically the plain way, through a temporary
file renamed into place: it tells what atomic saves cost from what the tool
costs. The batches run again with strforge and cp -r pinned to one CPU
(taskset -c N), where the tool starts no thread beside its own. Peak
resident memory is each command's own, from wait4 in bench/peak_rss.cpp,
which starts them all (started from Python, a command would report the
interpreter's memory as its own peak). The micro-benchmarks of the same
build run last, their repetitions interleaved at random.

Before anything is timed, what strforge writes is checked against
bench/reference.py, and the exported tree must import back to every byte of
the generated one. A wrong byte or a run that does not exit with 0 ends the
script with 1; a missed target with 2 (never with --smoke, whose sizes are
too small to mean anything).
"""

import argparse
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_tree  # noqa: E402
import reference  # noqa: E402

MiB = 1024 * 1024
# The helpers of bench/CMakeLists.txt, found in the build directory.
PEAK_RSS = "peak_rss"
ATOMIC_COPY = "atomic_copy"


class Failure(Exception):
    pass


def run(argv, stdout_path=os.devnull, cpu=None):
    """Runs argv through peak_rss, on that one CPU if one is given; returns
    (seconds, peak RSS bytes, exit code)."""
    pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
    done = subprocess.run([*pin, PEAK_RSS, stdout_path, *argv], stdout=subprocess.PIPE,
                          check=True)
    seconds, _, rss, code = done.stdout.split()
    return float(seconds), int(rss), int(code)


def remove(path):
    if os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.unlink(path)


def files_below(root):
    found = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            found[os.path.relpath(p, root)] = p
    return found


class Bench:
    def __init__(self, args):
        self.args = args
        self.strforge = os.path.abspath(args.strforge or os.path.join(args.build, "src", "strforge"))
        self.micro = os.path.abspath(args.micro or os.path.join(args.build, "bench", "strforge_bench"))
        self.baseline = os.path.abspath(args.baseline) if args.baseline else None
        global PEAK_RSS, ATOMIC_COPY
        PEAK_RSS = os.path.abspath(os.path.join(args.build, "bench", "peak_rss"))
        ATOMIC_COPY = os.path.abspath(os.path.join(args.build, "bench", "atomic_copy"))
        for tool in (self.strforge, self.micro, PEAK_RSS, ATOMIC_COPY, self.baseline or PEAK_RSS):
            if not os.access(tool, os.X_OK):
                raise Failure(f"not built: {tool}")
        self.work = tempfile.mkdtemp(prefix="strforge-bench-", dir=args.work)
        self.log = os.path.join(self.work, "stdout.log")
        self.results = {"scenarios": [], "micro": {}, "targets": []}
        self.bad = []

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def tool(self, *argv, stdout=None, exe=None, cpu=None):
        """Runs strforge; a run that does not exit with 0 is a failure."""
        seconds, rss, code = run([exe or self.strforge, *argv], stdout or self.log, cpu)
        if code != 0:
            raise Failure(f"strforge {' '.join(argv)} exited with {code}; see {stdout or self.log}")
        return seconds, rss

    # -- inputs ------------------------------------------------------------

    def generate(self):
        a = self.args
        files, dirs = (60, 4) if a.smoke else (a.files, a.dirs)
        sparse = 64 * MiB if a.smoke else 1 << 30
        self.tree = self.path("tree")
        self.tree_info = gen_tree.make_tree(self.tree, a.seed, dirs, files)
        self.patho = self.path("patho")
        os.makedirs(self.patho)
        self.patho_sizes = gen_tree.make_pathological(self.patho, sparse)
        # The same tree four times over (hard links, so no more bytes), to
        # see what a longer list of paths costs a batch.
        self.tree4 = self.path("tree4")
        for rel, src in files_below(self.tree).items():
            for copy in range(4):
                dst = os.path.join(self.tree4, f"c{copy}", rel)
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                os.link(src, dst)

    # -- correctness -------------------------------------------------------
    # Before anything is timed: what the tool writes must be what the slow
    # reference of bench/reference.py computes.

    def check_round_trip(self):
        exported, imported = self.path("check-txt"), self.path("check-tbl")
        logs = self.path("export.log"), self.path("import.log")
        self.tool("/e", self.tree + "/*.tbl", exported, stdout=logs[0])
        self.tool("/i", exported + "/*.txt", imported, stdout=logs[1])
        original, back = files_below(self.tree), files_below(imported)
        txt = files_below(exported)
        if len(txt) != len(original) or set(back) != set(original):
            raise Failure(f"round trip: {len(original)} tables, {len(txt)} .txt, {len(back)} back")
        for rel, p in original.items():
            with open(txt[rel + ".txt"], "rb") as f:
                if f.read() != reference.txt_of(reference.read_tbl(p)):
                    raise Failure(f"export of {rel} differs from the reference")
            with open(p, "rb") as a, open(back[rel], "rb") as b:
                if a.read() != b.read():
                    raise Failure(f"round trip changed {rel}")
        # Two report lines a file.
        for log in logs:
            with open(log, "rb") as f:
                reports = f.read().count(b"was successful")
            if reports != 2 * len(original):
                raise Failure(f"{log}: {reports} report lines for {len(original)} files")
        print(f"checked: {len(original)} tables exported as the reference says, and imported "
              "back byte for byte")
        self.exported = exported
        remove(imported)

    # -- timing ------------------------------------------------------------

    def interleaved(self, name, runs, rounds, limit=None, note=""):
        """Times the runs, strforge first and then its references, one after
        another in every round (A B A B, or A B C A B C); each run returns
        (seconds, rss). One unmeasured round first, so that all meet warm
        caches. Ratios are taken within each round."""
        for _, run_once in runs:
            run_once()
        times = {label: [] for label, _ in runs}
        rss = {label: [] for label, _ in runs}
        for _ in range(rounds):
            for label, run_once in runs:
                seconds, peak = run_once()
                times[label].append(seconds)
                rss[label].append(peak)
        first = runs[0][0]
        row = {"name": name, "rounds": rounds, "rss_limit": limit, "note": note, "runs": {},
               "times": times}
        for label, _ in runs:
            ratios = [a / b for a, b in zip(times[first], times[label])]
            row["runs"][label] = {
                "median_s": statistics.median(times[label]), "peak_rss": max(rss[label]),
                "ratio_median": statistics.median(ratios), "ratio_min": min(ratios),
                "ratio_max": max(ratios),
            }
        self.results["scenarios"].append(row)
        parts = []
        for label, _ in runs:
            r = row["runs"][label]
            ms = r["median_s"] * 1e3
            part = f"{label} {ms:.{2 if ms < 10 else 1}f} ms, {r['peak_rss'] / MiB:.2f} MiB"
            if label != first:
                part += f", ratio {r['ratio_median']:.2f} ({r['ratio_min']:.2f}-{r['ratio_max']:.2f})"
            parts.append(part)
        print(f"  {name}: " + " | ".join(parts))
        return row

    def baseline_against(self, row, reference):
        """The baseline's own ratio to the reference, within each round:
        the figure before a change beside the one after it."""
        times = row["times"]
        if "baseline" in times:
            ratio = statistics.median(b / r for b, r in zip(times["baseline"], times[reference]))
            row["baseline_ratio"] = ratio
            print(f"  {row['name']}: baseline / {reference} = {ratio:.2f}")

    def fresh(self, dst, runner):
        def go():
            remove(dst)
            return runner()
        return go

    def cp(self, src, dst, recursive, cpu=None):
        argv = ["cp", "-r", src, dst] if recursive else ["cp", src, dst]
        seconds, rss, code = run(argv, cpu=cpu)
        if code != 0:
            raise Failure(f"{' '.join(argv)} exited with {code}")
        return seconds, rss

    def atomic_copy(self, src, dst):
        seconds, rss, code = run([ATOMIC_COPY, src, dst])
        if code != 0:
            raise Failure(f"atomic_copy {src} {dst} exited with {code}")
        return seconds, rss

    def time_batches(self):
        rounds = 1 if self.args.smoke else self.args.rounds
        largest_txt = max(os.path.getsize(p) for p in files_below(self.exported).values())
        largest = max(self.tree_info["largest"], largest_txt)
        paths = sum(len(p) for p in files_below(self.tree).values())
        limit = 3 * largest + 4 * MiB + paths
        out, ref = self.path("out"), self.path("ref")
        cpu = self.args.cpu
        print(f"batches ({self.tree_info['files']} files, {self.tree_info['dirs']} directories, "
              f"{self.tree_info['bytes'] / MiB:.1f} MiB; {rounds} rounds; ratio = strforge / that; "
              f"\"one CPU\": strforge and cp -r on CPU {cpu} alone):")
        rows = []
        for what, key, source, files in (("export", "/e", self.tree, "/*.tbl"),
                                         ("import", "/i", self.exported, "/*.txt")):
            for pinned in (None, cpu):
                def strforge(key=key, src=source + files, pinned=pinned, exe=None, dst=out):
                    return self.tool(key, src, dst, exe=exe, cpu=pinned)
                runs = [
                    ("strforge", self.fresh(out, strforge)),
                    ("cp -r", self.fresh(ref, lambda source=source, pinned=pinned:
                                         self.cp(source, ref, True, pinned))),
                ]
                if pinned is None:
                    runs.append(("atomic_copy", self.fresh(ref, lambda source=source:
                                                           self.atomic_copy(source, ref))))
                if self.baseline:
                    runs.append(("baseline", self.fresh(ref, lambda strforge=strforge:
                                                        strforge(exe=self.baseline, dst=ref))))
                name = f"batch {what}" + (", one CPU" if pinned is not None else "")
                rows.append((self.interleaved(name, runs, rounds, limit), pinned))
        remove(out)
        remove(ref)
        for row, pinned in rows:
            runs, times = row["runs"], row["times"]
            self.baseline_against(row, "cp -r")
            if "atomic_copy" in times:
                alone = statistics.median(c / b for b, c in zip(times["cp -r"], times["atomic_copy"]))
                print(f"  {row['name']}: atomic saves alone, atomic_copy / cp -r = {alone:.2f}")
            bound = 1.2 if pinned is None else 1.5
            self.target(f"{row['name']}: median of strforge / cp -r at most {bound}",
                        runs["cp -r"]["ratio_median"], bound)
            self.target(f"{row['name']}: peak RSS at most 3 x largest file + 4 MiB + paths",
                        runs["strforge"]["peak_rss"], limit, mib=True)

        # The list of paths is the only thing a batch may grow by. The peak
        # of a run moves by some pages from run to run (where the image and
        # its heap land): the least of three runs each, pinned to one CPU,
        # where no worker runs early by however much the scheduler allows, which
        # moved the figure by a hundred bytes a file from run to run.
        single = self.path("single.txt")
        biggest = max(files_below(self.tree).values(), key=os.path.getsize)
        _, one_rss = self.tool("/e", biggest, single)

        def least_rss(tree):
            peaks = []
            for _ in range(3):
                peaks.append(self.tool("/e", tree + "/*.tbl", out, cpu=cpu)[1])
                remove(out)
            return min(peaks)
        rss1, rss4 = least_rss(self.tree), least_rss(self.tree4)
        n1, n4 = self.tree_info["files"], 4 * self.tree_info["files"]
        paths4 = sum(len(p) for p in files_below(self.tree4).values())
        per_file = (rss4 - rss1) / (n4 - n1)
        growth = {"single_largest_rss": one_rss, "batch_rss": rss1, "batch4_rss": rss4,
                  "files": n1, "files4": n4, "bytes_per_added_file": per_file,
                  "path_bytes_per_file": paths4 / n4}
        self.results["growth"] = growth
        print(f"  batch growth: one file {one_rss / MiB:.2f} MiB, {n1} files {rss1 / MiB:.2f} MiB, "
              f"{n4} files {rss4 / MiB:.2f} MiB: {per_file:.0f} bytes per added file "
              f"(paths average {paths4 / n4:.0f} bytes)")
        # A path in the list costs its bytes, a string object of 32 and the
        # allocator's header and rounding: up to about twice its length + 64.
        self.target("batch growth per added file at most 2 x path + 64 bytes", per_file,
                    2 * paths4 / n4 + 64)

    def count_startup(self):
        """The instructions of a run without arguments, from the exec on:
        the dynamic loader's work included, where there is one."""
        # Without arguments the command line is invalid, which ends with
        # exit code 2 on POSIX (0 before that code was given): only the
        # count is asked for.
        def instructions(exe):
            if shutil.which("valgrind"):
                done = subprocess.run(["valgrind", "--tool=callgrind",
                                       "--callgrind-out-file=" + os.devnull, exe], cwd=self.work,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                found = re.search(rb"Collected : (\d+)", done.stderr)
            else:
                done = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u", exe],
                                      cwd=self.work, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE)
                found = re.search(rb"^(\d+),", done.stderr, re.M)
            if not found:
                raise Failure(f"no instruction count for {exe}: {done.stderr[-300:]!r}")
            return int(found.group(1))

        if not shutil.which("valgrind") and not shutil.which("perf"):
            raise Failure("counting instructions needs valgrind (or perf)")
        counts = {"strforge": instructions(self.strforge)}
        if self.baseline:
            counts["baseline"] = instructions(self.baseline)
        self.results["startup_instructions"] = counts
        print("a run without arguments: " +
              " | ".join(f"{label} {n:,} instructions" for label, n in counts.items()))
        self.target("a run without arguments: instructions at most 100,000", counts["strforge"],
                    100_000)

    def time_single(self):
        """One small table exported, and its text imported, against cp of
        the very file: what a script that converts file by file waits for."""
        rounds = 1 if self.args.smoke else self.args.single_rounds
        small = min(sorted(files_below(self.tree).values()),
                    key=lambda p: abs(os.path.getsize(p) - 5000))
        text = os.path.join(self.exported, os.path.relpath(small, self.tree) + ".txt")
        out, ref = self.path("single-out"), self.path("single-ref")
        print(f"one small file ({os.path.getsize(small):,} byte .tbl, "
              f"{os.path.getsize(text):,} byte .txt; {rounds} rounds; "
              "ratio = strforge / cp of the source file):")
        for what, key, source in (("export", "/e", small), ("import", "/i", text)):
            runs = [
                ("strforge", self.fresh(out, lambda key=key, source=source:
                                        self.tool(key, source, out))),
                ("cp", self.fresh(ref, lambda source=source: self.cp(source, ref, False))),
            ]
            if self.baseline:
                runs.append(("baseline", self.fresh(ref, lambda key=key, source=source:
                                                    self.tool(key, source, ref, exe=self.baseline))))
            row = self.interleaved(f"single {what}", runs, rounds,
                                   note=f"{os.path.getsize(source)} bytes")
            self.baseline_against(row, "cp")
            self.target(f"single {what}: median of strforge / cp at most 0.7",
                        row["runs"]["cp"]["ratio_median"], 0.7)
        remove(out)
        remove(ref)

    def time_pathological(self):
        rounds = 1 if self.args.smoke else self.args.patho_rounds
        p = self.patho
        out = self.path("patho-out")
        ref = self.path("patho-ref")
        cases = [
            ("import escapes_60k.txt", ["/i", os.path.join(p, "escapes_60k.txt"), out], "escapes_60k.txt"),
            ("import lines_20000.txt", ["/i", os.path.join(p, "lines_20000.txt"), out], "lines_20000.txt"),
            ("export entries_32766.tbl", ["/e", os.path.join(p, "entries_32766.tbl"), out], "entries_32766.tbl"),
            ("export sparse_1g.tbl", ["/e", os.path.join(p, "sparse_1g.tbl"), out], "sparse_1g.tbl"),
        ]
        print(f"pathological files ({rounds} rounds; ratio = strforge / cp of the source file):")
        for name, argv, src in cases:
            self.tool(*argv)
            with open(out, "rb") as f:
                written = f.read()
            source = os.path.join(p, src)
            if src.endswith(".txt"):
                with open(source, "rb") as f:
                    expected = reference.import_of(f.read())
            else:
                expected = reference.txt_of(reference.read_tbl(source))
            if written != expected:
                raise Failure(f"{name}: the file written differs from the reference")
            largest = max(self.patho_sizes[src], os.path.getsize(out))
            sparse = src.startswith("sparse")
            limit = 8 * MiB if sparse else 3 * largest + 4 * MiB
            row = self.interleaved(name, [
                ("strforge", self.fresh(out, lambda argv=argv: self.tool(*argv))),
                ("cp", self.fresh(ref, lambda src=src: self.cp(os.path.join(p, src), ref, False))),
            ], rounds, limit, note=f"largest file {largest} bytes")
            what = "8 MiB" if sparse else "3 x largest file + 4 MiB"
            self.target(f"{name}: peak RSS at most {what}", row["runs"]["strforge"]["peak_rss"],
                        limit, mib=True)
        remove(out)
        remove(ref)

    def time_micro(self):
        reps = 1 if self.args.smoke else self.args.micro_repetitions
        argv = [self.micro, "--benchmark_format=json",
                f"--benchmark_repetitions={reps}", "--benchmark_enable_random_interleaving=true"]
        if self.args.smoke:
            argv.append("--benchmark_min_time=0.001")
        print(f"micro-benchmarks ({reps} repetitions, interleaved):")
        done = subprocess.run(argv, stdout=subprocess.PIPE, check=True)
        times, labels = {}, {}
        for b in json.loads(done.stdout)["benchmarks"]:
            if b.get("run_type") == "aggregate":
                continue
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            times.setdefault(b["run_name"], []).append(b["real_time"] * scale)
            labels[b["run_name"]] = b.get("label", "")
        median = {name: statistics.median(t) for name, t in times.items()}
        self.results["micro"] = median
        for name, t in sorted(median.items()):
            label = f" ({labels[name]})" if labels[name] else ""
            print(f"  {name}{label}: {t * 1e6:.1f} us")
        for kind, line in (("3", "escape-dense line, all values"), ("2", "escape-dense line, control bytes")):
            fast = median[f"BM_DecodeText/{kind}"]
            simple = median[f"BM_SimpleDecode/{kind}"]
            literal = median[f"BM_DecodeSweepLiteral/{kind}"]
            print(f"  DecodeText on the {line}: {fast / simple:.2f} x the one-pass decoder, "
                  f"{literal / fast:.0f} x faster than the literal sweep")
            self.target(f"DecodeText, {line}: at most 2 x the one-pass decoder", fast / simple, 2)
            self.target(f"DecodeText, {line}: at least 1000 x faster than the literal sweep",
                        literal / fast, 1000, at_least=True)

    def target(self, what, value, bound, at_least=False, mib=False):
        ok = value >= bound if at_least else value <= bound
        self.results["targets"].append({"target": what, "value": value, "bound": bound,
                                        "met": ok, "mib": mib})
        if not ok:
            self.bad.append(what)

    # -- report ------------------------------------------------------------

    def machine(self):
        cpu = ""
        try:
            with open("/proc/cpuinfo") as f:
                cpu = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
        except OSError:
            pass
        fs = ""
        try:
            best = ""
            with open("/proc/mounts") as f:
                for line in f:
                    _, mount, kind = line.split()[:3]
                    if self.work.startswith(mount.rstrip("/") + "/") and len(mount) > len(best):
                        best, fs = mount, kind
        except OSError:
            pass
        return {"nproc": os.cpu_count(), "cpu": cpu, "kernel": platform.release(),
                "work_fs": fs, "python": platform.python_version()}

    def report(self):
        m = self.results["machine"] = self.machine()
        print(f"machine: {m['nproc']} CPUs ({m['cpu']}), Linux {m['kernel']}, work directory on {m['work_fs']}")
        print("targets:")
        for t in self.results["targets"]:
            v, bound = t["value"], t["bound"]
            if t["mib"]:
                shown = f"{v / MiB:.2f} MiB (limit {bound / MiB:.2f} MiB)"
            elif bound >= 10_000:
                shown = f"{v:,} (bound {bound:,})"
            else:
                shown = f"{v:.2f} (bound {bound:g})" if v < 100 else f"{v:.0f} (bound {bound:g})"
            print(f"  [{'met' if t['met'] else 'MISSED'}] {t['target']}: {shown}")
        if self.args.json:
            with open(self.args.json, "w") as f:
                json.dump(self.results, f, indent=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench-posix",
                        help="build directory with src/strforge and bench/strforge_bench")
    parser.add_argument("--strforge", help="the tool (default: BUILD/src/strforge)")
    parser.add_argument("--micro", help="the micro-benchmarks (default: BUILD/bench/strforge_bench)")
    parser.add_argument("--baseline", help="another strforge, say of the code before a change, "
                        "timed in the same batch rounds")
    parser.add_argument("--work", help="where the trees go (default: the temporary directory); "
                        "timings are of that file system")
    parser.add_argument("--smoke", action="store_true", help="small sizes, every scenario once")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--dirs", type=int, default=40)
    parser.add_argument("--rounds", type=int, default=11, help="rounds per batch scenario")
    parser.add_argument("--single-rounds", type=int, default=51,
                        help="rounds per single-file scenario")
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)),
                        help="the CPU the pinned batches run on (default: the last one allowed)")
    parser.add_argument("--patho-rounds", type=int, default=5)
    parser.add_argument("--micro-repetitions", type=int, default=5)
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    args = parser.parse_args()

    bench = None
    try:
        bench = Bench(args)
        print(f"work directory: {bench.work}")
        bench.generate()
        bench.check_round_trip()
        bench.count_startup()
        bench.time_single()
        bench.time_batches()
        bench.time_pathological()
        bench.time_micro()
        bench.report()
    except (Failure, subprocess.CalledProcessError) as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        if bench and not args.keep:
            shutil.rmtree(bench.work, ignore_errors=True)
    if bench.bad and not args.smoke:
        print(f"{len(bench.bad)} target(s) missed", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
