"""Runs the built strforge, natively or under Wine, in temporary trees."""

import os
import shutil
import subprocess
import tempfile
import unittest

BANNER = b"STRFORGE v1.00Converts string tables .tbl <-> .txt"
INVALID = b'Invalid console parameters. Type "strforge.exe /?" for help screen.'


class Tool:
    """One build of the tool: how to run it and how it spells paths."""

    def __init__(self, exe, wine=None):
        self.exe = os.path.abspath(exe)
        self.wine = wine  # the wine-run script, for the Windows build
        self.sep = "\\" if wine else "/"

    def path(self, posix_path):
        """The path as the tool sees it: Z:\\... under Wine."""
        if not self.wine:
            return posix_path
        return "Z:" + posix_path.replace("/", "\\")

    def run(self, args, cwd=None, timeout=120, stdin=subprocess.DEVNULL, **kw):
        command = ([self.wine] if self.wine else []) + [self.exe] + list(args)
        done = subprocess.run(command, cwd=cwd, stdin=stdin, capture_output=True,
                              timeout=timeout, **kw)
        return done.returncode, done.stdout, done.stderr

    def invalid(self, reason="", banner=BANNER):
        """What an invalid command line gives, (stdout, stderr, exit code):
        the diagnostic that says why, if any, then the invalid-parameters
        line, on standard error with exit code 2 on POSIX, and on standard
        output with 0 on Windows (2 there only when `outcome_codes`)."""
        said = b"strforge: " + reason.encode("latin-1") + b"\n" if reason else b""
        if self.wine:
            return banner + INVALID, said, 0
        return banner, said + INVALID + b"\n", 2

    def code(self, all_converted, outcome_codes=False):
        """The exit code of a run that ends without the failure report: on
        POSIX (and on Windows when /check, /strict or /keep asks for it) 1
        unless every file asked for was converted; 0 on Windows."""
        if self.wine and not outcome_codes:
            return 0
        return 0 if all_converted else 1

    def report(self, stderr):
        """The failure report's two lines, with the variable parts checked."""
        lines = stderr.decode("latin-1").split("\n")
        return [line for line in lines if line]


def parse_args(argv):
    """EXE [--wine WINE_RUN] [unittest arguments]: the Tool, and the rest."""
    args = list(argv)
    wine = None
    if "--wine" in args:
        at = args.index("--wine")
        wine = args[at + 1]
        del args[at:at + 2]
    return Tool(args[0], wine), args[1:]


class Tree:
    """A temporary directory tree, removed afterwards."""

    def __init__(self):
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="strforge-e2e-"))

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def at(self, rel):
        return os.path.join(self.root, rel)

    def write(self, rel, data):
        path = self.at(rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, rel):
        with open(self.at(rel), "rb") as f:
            return f.read()

    def files(self):
        """Every file below the root, relative, with its bytes."""
        found = {}
        for base, dirs, names in os.walk(self.root):
            for name in names:
                full = os.path.join(base, name)
                with open(full, "rb") as f:
                    found[os.path.relpath(full, self.root)] = f.read()
        return found


def tbl(*entries):
    """The .tbl bytes for the given entries."""
    count = len(entries)
    position = 2 + 2 * count
    head = count.to_bytes(2, "little")
    body = b""
    for entry in entries:
        head += position.to_bytes(2, "little")
        body += entry
        position += len(entry)
    return head + body


def lines(*texts):
    """Report lines as the tool writes them: each ended by CR LF."""
    return b"".join(t.encode("latin-1") + b"\r\n" for t in texts)


def loaded(p):
    return f'File "{p}" was successful loaded.'


def exported(a, b):
    return f'File "{a}" was successful exported to "{b}".'


def saved_with_error(a, b):
    return f'File "{a}" was saved with error to "{b}".'


def imported(p):
    return f'File "{p}" was successful imported.'


def saved(p):
    return f'File "{p}" was successful saved.'


def missing(p):
    return f'File "{p}" not exist.'


def summary(warnings, files=0, directories=0):
    """The diagnostic line that ends a run that warned, without its prefix;
    a batch folds it into its own line."""
    about = [counted(n, one, many) for n, one, many in
             ((files, "file", "files"), (directories, "directory", "directories")) if n]
    return f"{counted(warnings, 'warning', 'warnings')} about {' and '.join(about)}"


def counted(n, one, many):
    return f"{n:,} {one if n == 1 else many}"


def batch_summary(files, converted, failed=(), missing=0, warnings="", checked=False,
                  not_tried=0):
    """The line that ends a batch, without its prefix: `failed` names the
    files that failed (tool paths), `warnings` is the warnings' count
    (summary()), if any."""
    line = (f"{counted(files, 'file', 'files')}: {converted:,} "
            f"{'checked' if checked else 'converted'}, {len(failed):,} failed, {missing:,} missing")
    if not_tried:
        line += f", {not_tried:,} not tried"
    if warnings:
        line += "; " + warnings
    if failed:
        line += "; failed: " + ", ".join(f'"{name}"' for name in failed[:3])
        if len(failed) > 3:
            line += f" and {len(failed) - 3:,} more"
    return line


class TreeCase(unittest.TestCase):
    """A test in a temporary tree of its own. `tool` is the executable under
    test: a test file's main() sets it from its command line."""

    tool = None

    def setUp(self):
        self.tree = Tree()
        self.addCleanup(self.tree.close)

    def p(self, rel=""):
        return self.tool.path(self.tree.at(rel) if rel else self.tree.root)

    def run_tool(self, *args):
        return self.tool.run(args, cwd=self.tree.root)
