"""The built executable as a process: the code address its failure report
names, checked against the executable's own symbols.

Usage: process_test.py EXE [--wine WINE_RUN] --nm NM
"""

import os
import re
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tool import Tree, parse_args  # noqa: E402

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
