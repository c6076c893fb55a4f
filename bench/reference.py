"""What strforge must write, computed the slow and obvious way, so that the
benchmark can check that a faster tool still writes the same bytes."""

import os
import re

# The bytes written as escapes: 0 to 31, 127 and 160.
ESCAPED = re.compile(rb"[\x00-\x1f\x7f\xa0]")


def encode(entry):
    return ESCAPED.sub(lambda m: b"<%d>" % m.group()[0], entry)


def decode(text):
    """The ascending sweep: for each value, replace the leftmost escape of it
    until none is left."""
    if b"<" not in text:
        return text
    for v in range(256):
        escape, byte = b"<%d>" % v, bytes([v])
        while escape in text:
            text = text.replace(escape, byte, 1)
    return text


def read_tbl(path):
    """The entries LoadTbl reads: back to back from the end of the offset
    table, with the lengths the offsets give, the last one's modulo 65536.
    Only what that addresses is read, so a huge sparse file costs nothing.
    For files whose entries lie within the file."""
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        count = int.from_bytes(f.read(2), "little")
        offsets = [int.from_bytes(f.read(2), "little") for _ in range(count)]
        if not offsets:
            return []
        last = (size - offsets[-1]) % 65536
        lengths = [b - a for a, b in zip(offsets, offsets[1:])] + [last]
        data = f.read(sum(lengths))
    entries, at = [], 0
    for length in lengths:
        entries.append(data[at:at + length])
        at += length
    return entries


def txt_of(entries):
    """The .txt that SaveTxt writes."""
    return b"\r\n".join(encode(e) for e in entries)


def tbl_of(entries):
    """The .tbl that SaveTbl writes, without its second decoding."""
    count = len(entries)
    head = bytearray(count.to_bytes(2, "little"))
    position = 2 + 2 * count
    for e in entries:
        head += position.to_bytes(2, "little")
        position += len(e)
    return bytes(head) + b"".join(entries)


def txt_lines(data):
    """The lines LoadTxt cuts a .txt file into: a CR ends a line and takes
    one LF after it along, a NUL ends a line's content, and a NUL or the end
    where a line would begin ends the text."""
    lines, p, n = [], 0, len(data)
    while p < n and data[p] != 0:
        cr = data.find(b"\r", p)
        end = cr if cr >= 0 else n
        nul = data.find(b"\0", p, end)
        lines.append(data[p:nul if nul >= 0 else end])
        if cr < 0:
            break
        p = cr + 1
        if p < n and data[p] == 10:
            p += 1
    return lines


def import_of(txt):
    """The .tbl that an import of this .txt writes: each line decoded by
    LoadTxt, and once more by SaveTbl."""
    return tbl_of([decode(decode(line)) for line in txt_lines(txt)])
