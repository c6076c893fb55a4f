"""The cursor query on a terminal whose kernel refuses to put bytes back
into its input (TIOCSTI): what is typed during the wait could not be given
back, so no query is sent, and the cursor is taken to stand at the start
of a row."""

import fcntl
import os
import pty
import select
import struct
import subprocess
import termios
import time

from harness import Case, Config

QUERY = b"\x1b[6n"
# The title's move when the cursor's place is not known: relative.
UNSEEDED = b"\x1b[2G"


class CursorQueryWithoutTiocstiTest(Case):
    def run_on_terminal(self, env):
        """Everything the tool, run with no arguments on a pseudo-terminal
        that never answers, writes there."""
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 80, 0, 0))

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        environment = {k: v for k, v in os.environ.items()
                       if k not in ("SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY")}
        environment.update(env, TERM="xterm")
        exe = Config.shim_exe if Config.shim_exe else Config.exe
        self.tree.hand_over()
        program = subprocess.Popen(self.command([], exe), cwd=self.tree.root, env=environment,
                                   stdin=slave, stdout=slave, stderr=slave,
                                   preexec_fn=own_terminal)
        out = b""
        deadline = time.monotonic() + 20 * Config.slowness
        while time.monotonic() < deadline:
            if select.select([master], [], [], 0.01)[0]:
                try:
                    out += os.read(master, 4096)
                except OSError:  # the tool ended, and with it the terminal's other side
                    break
            elif program.poll() is not None:
                break
        else:
            program.kill()
            self.fail("the tool did not end")
        self.assertEqual(program.wait(), 2)  # the empty command line
        return out

    def test_no_query_where_typed_bytes_cannot_go_back(self):
        # The same run asks where TIOCSTI is allowed: the refusal is what
        # keeps the query back.
        self.assertIn(QUERY, self.run_on_terminal(self.faults()))
        out = self.run_on_terminal(self.faults(no_tiocsti=1))
        self.assertNotIn(QUERY, out)
        self.assertIn(UNSEEDED, out)
