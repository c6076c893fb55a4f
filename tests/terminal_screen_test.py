#!/usr/bin/env python3
"""Runs the program in real terminals (tmux panes) and checks what the screen
shows: the banner, the help screen and the invalid-parameters line, with the
cursor at the start of the screen, in the middle of a row and on the last row,
and that the shell's prompt then starts a row of its own. Checks that input
typed ahead stays for the shell. Also checks the bytes and exit codes with
standard output redirected.

Usage: terminal_screen_test.py PROGRAM [unittest options]
"""
import fcntl
import os
import pty
import select
import shlex
import signal
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

PROGRAM = None
ROWS = 30

AUTHOR = "Converts string tables .tbl <-> .txt"
TITLE_ROW = " STRFORGE v1.00" + " " * 21 + AUTHOR
INVALID = 'Invalid console parameters. Type "strforge.exe /?" for help screen.'
# What the shell in the pane prints after the run, as a prompt would.
PROMPT = "PROMPT>"
HELP = [
    "using : strforge.exe [keys] [source] [destination]",
    'keys  : "/e"  : load source *.tbl file and _e_xport to destination *.txt file',
    '        "/i"  : _i_mport source *.txt file and save to destination *.tbl file',
    '        "/?"  : view this help screen',
    'note  : a) source filename support wildcards ["?","*"] {only in last filename},',
    "           in that case destination filename construed as destination directory",
    "           name; all destination filenames were been generated automatically",
    "           from source filenames",
    '           ! THIS FORM IS NOT SUPPORTED: "c:\\vm\\language*\\*.tbl"',
    '           ! INSTEAD USE THIS ONE: "c:\\vm\\*.tbl"',
    "        b) if full path had not been recognised in source/destination fields",
    "           then work directory were been used",
    '        c) with export all not printable chars converted to "<char idx>" form;',
    "           inverse operation available for all chars",
    '        c) "<0>" char interpretated as "Substring End"',
]
EXAMPLES = [
    'strforge.exe /e "c:\\vm\\rez\\uitext.tbl" "uitext.txt"',
    '# export "c:\\vm\\rez\\uitext.tbl" to work dir with name "uitext.txt"',
    'strforge.exe /i "uitext.txt" "c:\\uitextUUUU.tbl"',
    '# import "uitext.txt" from work dir and save it with name "c:\\uitextUUUU.tbl"',
    'strforge.exe /i "tbl\\*.tbl.txt" "rez-test"',
    '# import all "tbl\\*.tbl.txt" from work dir and save it with dir name "rez-test"',
    "# to work dir",
]

# Reports on file $1 whatever input is left on the terminal after the
# program ran (the answer to the cursor query must be consumed whole).
LEFTOVER_CHECK = r"""
import os, select, sys, termios
saved = termios.tcgetattr(0)
raw = termios.tcgetattr(0)
raw[3] &= ~(termios.ICANON | termios.ECHO)
raw[6][termios.VMIN] = 0
raw[6][termios.VTIME] = 0
termios.tcsetattr(0, termios.TCSANOW, raw)
ready = select.select([0], [], [], 0.3)[0]
left = os.read(0, 256) if ready else b""
termios.tcsetattr(0, termios.TCSANOW, saved)
open(sys.argv[1], "w").write(repr(left))
"""


def rule(width):
    return "-" * width


def title_rule(width, title):
    row = "----- " + title + " "
    return row + "-" * (width - len(row))


def wrapped(text, width):
    return [text[i:i + width] for i in range(0, len(text), width)]


def banner(width):
    # Up to 36 columns the author line cannot start at column 36 and
    # follows the title instead.
    title = TITLE_ROW if width > 36 else " STRFORGE v1.00" + AUTHOR
    return [rule(width)] + wrapped(title, width) + [rule(width)]


def help_screen(width):
    return ([title_rule(width, "H E L P")] + HELP +
            [title_rule(width, "E X A M P L E S")] + EXAMPLES)


def to_last_row():
    """Shell text that puts the cursor on the pane's last row."""
    return "printf '" + "\\n" * (ROWS - 1) + "';"


class Pane:
    """One tmux server with one pane that runs a shell command once."""

    count = 0

    def __init__(self, width, workdir):
        # A server of its own each time: a killed one may still hold its
        # socket for a moment.
        Pane.count += 1
        self.width = width
        self.socket = "strforge-screen-%d-%d" % (os.getpid(), Pane.count)
        self.conf = os.path.join(workdir, "tmux.conf")
        self.leftover = os.path.join(workdir, "leftover-%d" % Pane.count)
        with open(self.conf, "w") as f:
            # No status line: the pane is the whole window.
            f.write("set -g status off\nset -g history-limit 2000\n")

    def tmux(self, *args, **kwargs):
        return subprocess.run(["tmux", "-L", self.socket, "-f", self.conf] + list(args),
                              check=True, stdout=subprocess.PIPE, text=True, **kwargs)

    def run(self, before, program_args, stdin_null=False, typed=None):
        """Runs `before` (shell text), then the program, in a fresh pane,
        then prints PROMPT; returns every row the pane holds (scrolled-off
        rows first), with the blank rows at the end dropped. `typed` is
        typed into the pane (with tmux key names) before the program
        starts."""
        program = " ".join(shlex.quote(a) for a in [PROGRAM] + program_args)
        if stdin_null:
            program += " </dev/null"
        if typed:
            program = "tmux -L %s wait-for -S ready; tmux -L %s wait-for go; %s" % (
                self.socket, self.socket, program)
        check = " ".join(shlex.quote(a) for a in
                         [sys.executable, "-c", LEFTOVER_CHECK, self.leftover])
        command = "%s %s; %s; printf %s; tmux -L %s wait-for -S done; sleep 60" % (
            before, program, check, shlex.quote(PROMPT), self.socket)
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(ROWS),
                  "sh", "-c", command)
        try:
            if typed:
                self.type_ahead(typed)
            self.tmux("wait-for", "done", timeout=30)
            rows = self.tmux("capture-pane", "-p", "-S", "-", "-E", "-").stdout.split("\n")
        finally:
            subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while rows and rows[-1] == "":
            rows.pop()
        with open(self.leftover) as f:
            self.left_input = f.read()
        return rows

    def type_ahead(self, keys):
        """Types the keys once the pane is ready, and lets the program start
        when the terminal has echoed them: they are then in its input."""
        self.tmux("wait-for", "ready", timeout=30)
        self.tmux("send-keys", *keys)
        echo = "".join(k for k in keys if k != "Enter")
        deadline = time.monotonic() + 10
        while echo not in self.tmux("capture-pane", "-p").stdout:
            if time.monotonic() > deadline:
                raise AssertionError("the pane never showed " + echo)
            time.sleep(0.02)
        self.tmux("wait-for", "-S", "go")


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class TerminalScreenTest(unittest.TestCase):
    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="strforge-screen-")

    def tearDown(self):
        shutil.rmtree(self.workdir, ignore_errors=True)

    def screen(self, width, before, program_args, stdin_null=False, typed=None, left=b""):
        """The rows the run left above the prompt, which must start a row of
        its own; `left` is the input the run must leave for the shell."""
        pane = Pane(width, self.workdir)
        rows = pane.run(before, program_args, stdin_null, typed)
        self.assertEqual(pane.left_input, repr(left), "input left after the run")
        self.assertEqual(rows[-1:], [PROMPT], "the prompt does not start a row")
        return rows[:-1]

    def test_help_screen_from_the_top(self):
        for width in (80, 120):
            with self.subTest(width=width):
                rows = self.screen(width, "", ["/?"])
                self.assertEqual(rows, banner(width) + help_screen(width))

    def test_start_in_the_middle_of_a_row(self):
        # The banner begins on the next row; "abc" stays as it was.
        for width in (80, 120):
            with self.subTest(width=width):
                rows = self.screen(width, "printf abc;", ["/?"])
                self.assertEqual(rows, ["abc"] + banner(width) + help_screen(width))
        # With standard input redirected the terminal answers on /dev/tty.
        rows = self.screen(80, "printf abc;", [], stdin_null=True)
        self.assertEqual(rows, ["abc"] + banner(80) + [INVALID])

    def test_start_on_the_last_row(self):
        # The screen scrolls; the banner and the help screen still show whole.
        for width in (80, 120):
            for mid_row, first in ((False, []), (True, ["xy"])):
                before = to_last_row() + (" printf xy;" if mid_row else "")
                with self.subTest(width=width, mid_row=mid_row):
                    rows = self.screen(width, before, ["/?"])
                    expected = first + banner(width) + help_screen(width)
                    self.assertEqual(rows[-len(expected):], expected)
                    self.assertEqual(set(rows[:-len(expected)]), {""})

    def test_plain_run(self):
        for width in (80, 120):
            with self.subTest(width=width):
                rows = self.screen(width, "", [])
                self.assertEqual(rows, banner(width) + [INVALID])
        # The invalid-parameters line follows the banner on the last row too.
        rows = self.screen(80, to_last_row(), [])
        self.assertEqual(rows[-4:], banner(80) + [INVALID])

    def test_prompt_starts_its_own_row(self):
        # The invalid-parameters line ends its own row, and the run adds no
        # empty row after it (at 67 columns the line fills its row exactly).
        for width in (80, 36, 67):
            for start, before, first in (("top", "", []), ("mid-row", "printf abc;", ["abc"]),
                                         ("last row", to_last_row(), []),
                                         ("last row, mid-row", to_last_row() + " printf xy;",
                                          ["xy"])):
                with self.subTest(width=width, start=start):
                    rows = self.screen(width, before, [])
                    expected = first + banner(width) + wrapped(INVALID, width)
                    self.assertEqual(rows[-len(expected):], expected)
                    scrolled = {""} if start.startswith("last row") else set()
                    self.assertEqual(set(rows[:-len(expected)]), scrolled)

    def test_a_refusal_stands_above_the_invalid_line(self):
        rows = self.screen(80, "", ["/e", "a", "b", "c"])
        reason = ("strforge: 3 paths on the command line, but it takes at most 2 (a source and a "
                  "destination): the shell probably expanded an unquoted mask; quote it, as in: "
                  "strforge /e 'dir/*.tbl' destination")
        self.assertEqual(rows, banner(80) + wrapped(reason, 80) + [INVALID])

    def test_input_typed_ahead_stays_for_the_shell(self):
        # The cursor is not asked for: the reply would queue behind the
        # input, and reading it would take what was typed. Without the
        # answer the banner is drawn from where the cursor is thought to be.
        for stdin_null in (False, True):
            with self.subTest(stdin_null=stdin_null):
                rows = self.screen(80, "", [], stdin_null=stdin_null,
                                   typed=["hello", "Enter"], left=b"hello\n")
                self.assertEqual(rows, ["hello"] + banner(80) + [INVALID])
        # A line still being typed is input too.
        rows = self.screen(80, "", ["/?"], typed=["hel"], left=b"hel")
        self.assertEqual(rows[-len(EXAMPLES):], EXAMPLES)

    def test_text_written_through_standard_output_moves_the_cursor_on(self):
        # The text goes out through the descriptor itself, and has no line
        # break after its last line: the report line goes on from there,
        # and wraps where the terminal's edge is.
        table = os.path.join(self.workdir, "t.tbl")
        last = "x" * 50
        with open(table, "wb") as f:
            f.write(b"\x02\x00\x06\x00\x0b\x00first" + last.encode())
        rows = self.screen(80, "", ["/e", table, "/dev/stdout"])
        report = 'File "%s" was successful exported to "/dev/stdout".' % table
        self.assertEqual(rows, banner(80) + ['File "%s" was successful loaded.' % table,
                                             "first"] + wrapped(last + report, 80))

    def test_narrow_terminal_wraps_like_a_console(self):
        # Column 36 does not exist: the author line runs on from the title
        # and wraps at the edge, as does the invalid-parameters line.
        rows = self.screen(36, "", [])
        self.assertEqual(rows, [
            rule(36),
            " STRFORGE v1.00Converts string table",
            "s .tbl <-> .txt",
            rule(36),
            INVALID[:36],
            INVALID[36:],
        ])


def leftover_input(fd):
    """What waits in the input of the terminal at fd, read in raw mode."""
    saved = termios.tcgetattr(fd)
    raw = termios.tcgetattr(fd)
    raw[3] &= ~(termios.ICANON | termios.ECHO)
    raw[6][termios.VMIN] = 0
    raw[6][termios.VTIME] = 0
    termios.tcsetattr(fd, termios.TCSANOW, raw)
    try:
        return os.read(fd, 256) if select.select([fd], [], [], 0.3)[0] else b""
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, saved)


class CursorQueryTest(unittest.TestCase):
    """The program on a pseudo-terminal that the test plays: the test sees
    the cursor query, answers it as it likes (or not at all, as a pty under
    script or expect does), and reads afterwards what the program left in
    the terminal's input and its modes."""

    QUERY = b"\x1b[6n"
    REPLY = b"\x1b[5;1R"  # row 5, column 1
    # The title's move: absolute with a known cursor (row 5 + the rule),
    # relative without.
    SEEDED = b"\x1b[6;2H"
    UNSEEDED = b"\x1b[2G"
    # The longest a terminal that does not answer may keep a run waiting,
    # and what a loaded machine may add to it.
    WAIT = 0.05
    SLACK = 0.03

    def run_on_terminal(self, typed_before=b"", answer=None, env=None, on_query=None,
                        expect_code=2):
        """Runs the program with no arguments (exit code 2 for the empty
        command line), TERM=xterm unless `env` says otherwise; `answer` is written to the terminal when the query shows,
        or `on_query(master, program)` is called then. Returns the output,
        the input it left, and how long the output stood still after the
        query."""
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 80, 0, 0))
        if typed_before:
            os.write(master, typed_before)
        self.modes_before = termios.tcgetattr(slave)

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        environment = {k: v for k, v in os.environ.items()
                       if k not in ("TERM", "SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY")}
        environment["TERM"] = "xterm"
        for key, value in (env or {}).items():
            if value is None:
                environment.pop(key, None)
            else:
                environment[key] = value
        started = time.monotonic()
        program = subprocess.Popen([PROGRAM], stdin=slave, stdout=slave, stderr=slave,
                                   preexec_fn=own_terminal, env=environment)
        out = b""
        asked = still = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if select.select([master], [], [], 0.002)[0]:
                try:
                    out += os.read(master, 4096)
                except OSError:  # the program ended, and with it the terminal's other side
                    break
                if asked is None and self.QUERY in out:
                    asked = time.monotonic()
                    if answer is not None:
                        os.write(master, answer)
                    if on_query:
                        on_query(master, program)
                elif asked is not None and still is None:
                    still = time.monotonic() - asked
            elif program.poll() is not None:
                break
        else:
            program.kill()
            self.fail("the program did not end")
        self.assertEqual(program.wait(), expect_code)
        self.took = time.monotonic() - started
        self.modes_after = termios.tcgetattr(slave)
        if expect_code == 2:
            self.assertIn(INVALID.encode(), out)
        return out, leftover_input(slave), still

    def test_the_reply_is_read_and_nothing_after_it(self):
        out, left, _ = self.run_on_terminal(answer=self.REPLY + b"ls\n")
        self.assertIn(self.SEEDED, out)
        self.assertEqual(left, b"ls\n")

    def test_what_is_typed_during_the_wait_stays_for_the_shell(self):
        # A key typed while the reply is on its way, or while a terminal
        # that never answers is waited for, goes back to the input in the
        # order it was typed; an arrow key (ESC [ A) is no reply either.
        def type_late(keys):
            def on_query(master, program):
                time.sleep(0.02)
                os.write(master, keys)
            return on_query
        cases = [
            ("before the reply", dict(answer=b"x" + self.REPLY), self.SEEDED, b"x"),
            ("before and after the reply", dict(answer=b"ab" + self.REPLY + b"cd"), self.SEEDED,
             b"abcd"),
            ("an arrow key, no reply", dict(answer=b"\x1b[A"), self.UNSEEDED, b"\x1b[A"),
            ("20 ms into the wait, no reply", dict(on_query=type_late(b"hello")),
             self.UNSEEDED, b"hello"),
        ]
        for name, how, move, typed in cases:
            with self.subTest(name):
                out, left, _ = self.run_on_terminal(**how)
                self.assertIn(move, out)
                self.assertEqual(left, typed)

    def test_input_waiting_asks_nothing(self):
        for typed in (b"hello\n", b"hel"):
            with self.subTest(typed=typed):
                out, left, _ = self.run_on_terminal(typed_before=typed, answer=self.REPLY)
                self.assertNotIn(self.QUERY, out)
                self.assertIn(self.UNSEEDED, out)
                self.assertEqual(left, typed)

    def test_terminals_that_cannot_answer_are_not_asked(self):
        # Over ssh the reply crosses the network and may come once the run
        # has stopped waiting; a multiplexer answers for itself.
        cases = [
            ({"TERM": None}, False), ({"TERM": "dumb"}, False), ({"TERM": ""}, False),
            ({"TERM": "emacs"}, False), ({"TERM": "xterm-256color"}, True),
            ({"TERM": "linux"}, True), ({"TERM": "screen.xterm-256color"}, True),
            ({"TERM": "xterm", "SSH_CONNECTION": "10.0.0.1 5 10.0.0.2 22"}, False),
            ({"TERM": "tmux-256color", "SSH_TTY": "/dev/pts/3"}, True),
        ]
        for env, asked in cases:
            with self.subTest(env=env):
                out, left, _ = self.run_on_terminal(answer=self.REPLY, env=env)
                self.assertEqual(self.QUERY in out, asked)
                self.assertIn(self.SEEDED if asked else self.UNSEEDED, out)
                self.assertEqual(left, b"")

    def test_a_terminal_that_does_not_answer_costs_little(self):
        # 20 runs that ask and get no answer take at most 20 waits longer
        # than 20 runs of a terminal that is not asked (TERM=dumb).
        runs = 20
        took = {}
        waits = []
        for term in ("dumb", "xterm"):
            took[term] = 0
            for _ in range(runs):
                out, left, still = self.run_on_terminal(env={"TERM": term})
                self.assertIn(self.UNSEEDED, out)
                self.assertEqual(left, b"")
                took[term] += self.took
                if term == "xterm":
                    waits.append(still)
        self.assertLess(max(waits), self.WAIT + self.SLACK, waits)
        self.assertLess(took["xterm"] - took["dumb"], runs * (self.WAIT + self.SLACK), took)

    def test_a_signal_during_the_wait_leaves_the_modes_as_they_were(self):
        def kill(number):
            return lambda master, program: program.send_signal(number)
        cases = [
            ("SIGTERM", kill(signal.SIGTERM), -signal.SIGTERM),
            ("SIGHUP", kill(signal.SIGHUP), -signal.SIGHUP),
            ("SIGUSR1", kill(signal.SIGUSR1), -signal.SIGUSR1),
            ("Ctrl+C", lambda master, program: os.write(master, b"\x03"), -signal.SIGINT),
        ]
        for name, on_query, code in cases:
            with self.subTest(name):
                self.run_on_terminal(on_query=on_query, expect_code=code)
                self.assertEqual(self.modes_after, self.modes_before)


class RedirectedOutputTest(unittest.TestCase):
    """Standard output is no terminal: the frames collapse to their texts."""

    def run_program(self, args, stdout):
        return subprocess.run([PROGRAM] + args, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=30)

    def test_help_bytes(self):
        done = self.run_program(["/?"], subprocess.PIPE)
        lines = HELP + EXAMPLES
        expected = ("STRFORGE v1.00Converts string tables .tbl <-> .txt H E L P " +
                    "\r\n".join(HELP) + "\r\n E X A M P L E S " +
                    "\r\n".join(EXAMPLES) + "\r\n")
        self.assertEqual(len(lines), 22)
        self.assertEqual(done.stdout, expected.encode("ascii"))
        self.assertEqual(done.returncode, 0)

    def test_plain_run_bytes(self):
        # The invalid-parameters line goes to standard error, as one line.
        done = self.run_program([], subprocess.PIPE)
        self.assertEqual(done.stdout, b"STRFORGE v1.00Converts string tables .tbl <-> .txt")
        self.assertEqual(done.stderr, INVALID.encode("ascii") + b"\n")
        self.assertEqual(done.returncode, 2)

    def test_failed_writes_are_reported(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            broken = self.run_program([], writer)
        finally:
            os.close(writer)
        cases = [("closed pipe", broken, "I/O error 32")]
        if os.path.exists("/dev/full"):
            with open("/dev/full", "wb") as full:
                cases.append(("full disk", self.run_program([], full), "Disk full"))
        closed = subprocess.run([PROGRAM], stdin=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=30, preexec_fn=lambda: os.close(1))
        cases.append(("closed standard output", closed, "I/O error 105"))
        for name, done, message in cases:
            with self.subTest(name):
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr.decode("ascii", "replace"))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
