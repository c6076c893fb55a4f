#!/usr/bin/env python3
"""Seeded inputs for the strforge benchmark.

    gen_tree.py tree DIR [--seed N] [--dirs 40] [--files 2000] [--sizes 2000,6000]
                     [--double-byte]
        A game-like tree of .tbl files below DIR (--sizes: of even sizes;
        --double-byte: its text in code page 936).
    gen_tree.py patho DIR [--sparse-size BYTES]
        The pathological single files, in DIR.

The same seed gives the same bytes on every machine and Python 3 version:
all randomness comes from random.Random(seed), drawn with getrandbits and
random(), whose sequences Python keeps stable.
"""

import argparse
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference import tbl_of  # noqa: E402

MAX_TABLE = 60 * 1024
MIN_TABLE = 100

# 256 slots, so that a random byte translates into a character of the
# game's text with these weights: mostly letters and spaces, some accented
# Latin-1, punctuation and digits, and rarely "<", ">", TAB, NUL and CR
# (which becomes CR LF below).
def _alphabet():
    slots = []
    slots += [ord(" ")] * 40
    slots += list(range(ord("a"), ord("z") + 1)) * 5      # 130
    slots += list(range(ord("A"), ord("Z") + 1))          # 26
    slots += list(range(0xC0, 0x100))[::4]                # 16 accented letters
    slots += [ord(c) for c in ".,!?'-:;()\"'"]            # 12
    slots += list(range(ord("0"), ord("9") + 1))          # 10
    slots += [ord("<"), ord(">"), ord("<"), ord(">")]
    slots += [9, 9, 9]                                     # TAB
    slots += [13, 13, 13, 13]                              # CR, as CR LF
    slots += [0]                                           # NUL
    slots += [0xE9] * (256 - len(slots))                   # more e-acute
    assert len(slots) == 256
    return bytes(slots)


ALPHABET = _alphabet()
# "<" followed by a digit could spell an escape, which a round trip does
# not keep; the generated text never holds one, so export then import gives
# every byte back and the benchmark can check that it did.
ESCAPE_START = re.compile(rb"<(?=[0-9])")


def entry(rng, length):
    raw = rng.getrandbits(8 * length).to_bytes(length, "little")
    text = raw.translate(ALPHABET).replace(b"\r", b"\r\n")[:length]
    return ESCAPE_START.sub(b"(", text)


def entry_double_byte(rng, length):
    """Text of a double-byte page (936): mostly its characters, as pairs of
    the GB2312 rows, with blanks, ASCII letters, digits and punctuation, and
    now and then CR LF and TAB."""
    out = bytearray()
    while len(out) < length:
        roll = rng.random()
        if roll < 0.70 and len(out) + 2 <= length:
            out += bytes([0xB0 + int(rng.random() * 0x28), 0xA1 + int(rng.random() * 0x5E)])
        elif roll < 0.80:
            out += b" "
        elif roll < 0.92:
            out.append(ord("a") + int(rng.random() * 26))
        elif roll < 0.97:
            out += b".,!?0123456789"[int(rng.random() * 14):][:1]
        elif roll < 0.99 and len(out) + 2 <= length:
            out += b"\r\n"
        else:
            out += b"\t"
    return bytes(out)


def table_of_size(rng, size, make_entry=None):
    # Entries of 1 to 300 bytes: an empty entry cannot stand in a .tbl file
    # that the reader accepts (its offset would equal the next one).
    entries, total = [], 2
    while total < size:
        length = min(1 + int(rng.random() * 300), max(1, size - total - 2))
        entries.append((make_entry or entry)(rng, length))
        total += 2 + length
    return tbl_of(entries)


def skewed_size(rng):
    # Many small tables and a few large ones: log-scale, leaning low.
    u = rng.random() ** 1.5
    return int(MIN_TABLE * (MAX_TABLE / MIN_TABLE) ** u)


def make_tree(root, seed, dirs, files, sizes=None, double_byte=False):
    """sizes=(least, most) draws each table's size evenly from that range
    instead of the skewed spread of a game tree; double_byte: the text of
    a double-byte page."""
    rng = random.Random(seed)
    folders = [""]
    for d in range(dirs):
        parent = folders[int(rng.random() * len(folders))]
        # Not deeper than four levels, as game trees go.
        while parent.count("/") >= 3:
            parent = os.path.dirname(parent.rstrip("/"))
            parent = parent + "/" if parent else ""
        folders.append(f"{parent}d{d:02}/")
    for folder in folders:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    total = largest = 0
    for f in range(files):
        # The root holds no tables; 40 directories do.
        folder = folders[1 + int(rng.random() * dirs)] if dirs else ""
        size = skewed_size(rng) if sizes is None else rng.randint(*sizes)
        data = table_of_size(rng, size, entry_double_byte if double_byte else None)
        with open(os.path.join(root, folder, f"str{f:05}.tbl"), "wb") as out:
            out.write(data)
        total += len(data)
        largest = max(largest, len(data))
    return {"files": files, "dirs": dirs, "bytes": total, "largest": largest}


def make_pathological(out, sparse_size):
    rng = random.Random(1)
    files = {}

    # One line of 60 KB made of escapes of every byte value: the decoder's
    # exact sweep, on the longest line a .tbl entry comes from.
    line = bytearray()
    while len(line) < 60 * 1024:
        line += b"<%d>" % int(rng.random() * 256)
    files["escapes_60k.txt"] = bytes(line)

    # 20,000 lines of one byte: 2 + 2 * 20000 + 19999 bytes of .tbl, close
    # to the 65535 that the offsets can address.
    files["lines_20000.txt"] = b"\r\n".join(
        bytes([ord("a") + i % 26]) for i in range(20000))

    # 32,766 entries, the most the format holds. Back to back they would
    # begin past 65535, so the offsets point into the offset table itself
    # (2, 3, ...): entries of one byte, read from the end of the table, and
    # a last entry whose length the file size sets modulo 65536.
    count, last = 32766, 100
    offsets = [2 + i for i in range(count)]
    data = bytes(ord("a") + i % 26 for i in range(count - 1)) + b"z" * last
    # The size S must give (S - offsets[-1]) % 65536 == last; the bytes past
    # what the entries read are never read.
    size = 2 + 2 * count + len(data)
    size += (last - (size - offsets[-1])) % 65536
    head = count.to_bytes(2, "little") + b"".join(o.to_bytes(2, "little") for o in offsets)
    body = head + data
    files["entries_32766.tbl"] = body + b"\0" * (size - len(body))

    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    # A small table, then the file made large without writing it: only what
    # the offsets address may be read, the rest is a hole.
    sparse = os.path.join(out, "sparse_1g.tbl")
    with open(sparse, "wb") as f:
        f.write(tbl_of([entry(rng, 1 + int(rng.random() * 300)) for _ in range(20)]))
        f.truncate(sparse_size)
    names = list(files) + ["sparse_1g.tbl"]
    return {name: os.path.getsize(os.path.join(out, name)) for name in names}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    tree = sub.add_parser("tree", help="a tree of .tbl files")
    tree.add_argument("dir")
    tree.add_argument("--seed", type=int, default=1)
    tree.add_argument("--dirs", type=int, default=40)
    tree.add_argument("--files", type=int, default=2000)
    tree.add_argument("--sizes", help="LEAST,MOST: table sizes drawn evenly from that range")
    tree.add_argument("--double-byte", action="store_true", help="text of code page 936")
    patho = sub.add_parser("patho", help="the pathological single files")
    patho.add_argument("dir")
    patho.add_argument("--sparse-size", type=int, default=1 << 30)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    if args.what == "tree":
        sizes = tuple(int(n) for n in args.sizes.split(",")) if args.sizes else None
        print(make_tree(args.dir, args.seed, args.dirs, args.files, sizes, args.double_byte))
    else:
        print(make_pathological(args.dir, args.sparse_size))


if __name__ == "__main__":
    main()
