#!/usr/bin/env python3
"""Every byte, every double-byte pair and every character of the Basic
Multilingual Plane, read and written through the tool's code pages (by
tests/tools/code_page_dump.cpp), against Python's codecs with the
differences of Windows recorded in scripts/code_pages/windows.txt.

    code_page_reference_test.py DUMP [--wine WINE_RUN]
"""
import os
import subprocess
import sys
from importlib.machinery import SourceFileLoader

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
gen = SourceFileLoader("gen_code_pages",
                       os.path.join(ROOT, "scripts", "gen-code-pages")).load_module()


def parse(out):
    pages, current = {}, None
    for line in out.splitlines():
        f = line.split()
        if f[0] == "page":
            current = pages[int(f[1])] = ({}, {})
        elif f[0] in ("b", "d"):
            current[0][bytes.fromhex(f[1])] = int(f[2], 16)
        else:
            current[1][int(f[1], 16)] = bytes.fromhex(f[2])
    return pages


def main():
    command = [sys.argv[1]]
    if "--wine" in sys.argv:
        command = [sys.argv[sys.argv.index("--wine") + 1]] + command
    dumped = parse(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    overrides = gen.read_overrides()
    failures = 0
    for number, codec in gen.PAGES:
        reads, writes, _ = gen.final_mapping(number, codec, overrides)
        got_reads, got_writes = dumped.get(number, ({}, {}))
        for what, want, got, show in (("reads", reads, got_reads, lambda k: k.hex().upper()),
                                      ("writes", writes, got_writes, lambda k: "U+%04X" % k)):
            wrong = sorted(k for k in set(want) | set(got) if want.get(k) != got.get(k))
            for k in wrong[:5]:
                print("page %d %s %s: want %r, got %r" % (number, what, show(k), want.get(k),
                                                          got.get(k)))
            failures += len(wrong)
        # Every page also agrees with Python's codec wherever Windows does:
        # the recorded differences are all there is.
        py_reads, py_writes = gen.python_mapping(codec)
        ours = overrides.get(number, ({}, {}, True))
        for k in set(py_reads) | set(reads):
            if py_reads.get(k) != reads.get(k) and k not in ours[0]:
                print("page %d reads %s unlike Python, with no difference recorded"
                      % (number, k.hex()))
                failures += 1
    if failures:
        print("%d mappings differ" % failures)
        return 1
    print("%d pages: every byte, pair and character as the reference has it" % len(gen.PAGES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
