"""`ProgramTestCase`: runs a built program against the local vandrel service as a user would.

Each test class gets one running service (`self.service`, see tests/service/harness.py);
each test gets a fresh home folder with a token file and a user configuration that points
at the service, a fresh PROGRAMDATA folder, and pinned TZ and LC_ALL. A test loads its
scenario with `self.scenario({...})` (builders in scenarios.py), runs the program with
`self.run_program(...)`, `self.spawn(...)` and `self.interrupt(...)` or
`self.run_interrupted(...)` (for signals), or `self.run_in_terminal(...)`
(pseudo-terminal, optionally with a signal), and reads what the program sent with
`self.requests()`. `self.full_device()` is a standard output that cannot be written; the
texts the programs write then are constants here, with the terminal colours.

The class attribute `PROGRAM` names the program the tests run ("job", "task" or "plan");
every way of running takes `program=` to run another one. A program's path comes from the
environment variable PROGRAMS names (set by tests/e2e/CMakeLists.txt through
$<TARGET_FILE:...>); the tests of a program that is not built are skipped.

When a test fails, the output of every program run of the test and the test's part of the
request log are printed on standard error.
"""

import errno
import json
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVICE_DIR = os.path.join(os.path.dirname(HERE), "service")
if SERVICE_DIR not in sys.path:
    sys.path.insert(0, SERVICE_DIR)

from harness import LocalService  # noqa: E402  (needs the path above)

TOKEN = "e2e-token-0123456789"

# The colours of a terminal run.
ESC = "\x1b"
GREEN = ESC + "[92m"
RED = ESC + "[91m"
YELLOW = ESC + "[93m"
RESET = ESC + "[0m"

# The frames of the waiting spinner, each followed by the carriage return that takes the
# cursor back over it.
SPINNER_FRAMES = ("/\r", "-\r", "\\\r", "|\r")

# Standard error when standard output cannot be written: a full device, a closed
# descriptor, a pipe without reader (with SIGPIPE ignored).
NO_SPACE = "error writing to standard output: No space left on device\n"
BAD_DESCRIPTOR = "error writing to standard output: Bad file descriptor\n"
BROKEN_PIPE = "error writing to standard output: Broken pipe\n"

# The hint after a submission the service refused as invalid; the parameters as JSON and
# a line end follow it.
HINT = ("If the error includes invalid parameter types, you may need to pass your parameters "
        "as JSON using the --params flag. Here are the parameters we received formatted as "
        "JSON:\n")

# The programs by name, and the environment variable that holds each one's path.
PROGRAMS = {"job": "TARVIK_JOB", "task": "TARVIK_TASK", "plan": "TARVIK_PLAN"}

# stdout=CLOSED: the program starts with its standard output closed, as the shell's ">&-"
# leaves it.
CLOSED = "closed"


def program_path(name):
    """The path of a built program; skips the test when it is not built."""
    path = os.environ.get(PROGRAMS[name], "")
    if not path:
        raise unittest.SkipTest("%s is not set" % PROGRAMS[name])
    return path


class Run:
    """The outcome of one program run."""

    def __init__(self, args, code, stdout, stderr):
        self.args = args
        self.code = code
        self.stdout = stdout
        self.stderr = stderr

    def describe(self):
        return ("$ %s\nexit code: %s\n--- stdout ---\n%s\n--- stderr ---\n%s\n"
                % (" ".join(self.args), self.code, self.stdout, self.stderr))


class ProgramTestCase(unittest.TestCase):
    PROGRAM = None            # the program the tests run: "job", "task" or "plan"
    MODULES = ("vandrel",)    # route modules of the local service
    TIMEOUT = 60              # seconds a single program run may take

    @classmethod
    def setUpClass(cls):
        cls.program = program_path(cls.PROGRAM)
        cls.service = LocalService(modules=cls.MODULES, scenario={})
        cls.service.start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.runs = []
        self.log_mark = len(self.service.requests())
        self.home = tempfile.mkdtemp(prefix="tarvik-e2e-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.programdata = os.path.join(self.home, "ProgramData")
        os.makedirs(self.programdata)
        self.write_file(os.path.join(self.home, ".quorvale", "token"), TOKEN + "\n")
        self.write_user_config({"service-url": self.service.url, "cacert": self.service.ca_file})

    # Set-up ----------------------------------------------------------------------------

    def scenario(self, scenario):
        """Loads a scenario; the token is required unless the scenario says otherwise.

        `self.requests()` then holds the requests sent after this call."""
        scenario = dict(scenario)
        scenario.setdefault("token", TOKEN)
        self.service.load_scenario(scenario)
        self.log_mark = len(self.service.requests())

    @staticmethod
    def write_file(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    @property
    def user_config_path(self):
        return os.path.join(self.home, ".quorvale", "client-tools", "vandrel.conf")

    @property
    def global_config_path(self):
        return os.path.join(self.programdata, "Quorvale", "client-tools", "vandrel.conf")

    def write_user_config(self, options):
        self.write_file(self.user_config_path, json.dumps({"options": options}))

    def write_global_config(self, options):
        self.write_file(self.global_config_path, json.dumps({"options": options}))

    def full_device(self):
        """/dev/full opened for writing, to take a program's standard output: every write
        to it fails with "No space left on device". Closed when the test ends."""
        device = open("/dev/full", "wb")
        self.addCleanup(device.close)
        return device

    def environment(self, extra=None):
        env = {key: value for key, value in os.environ.items()
               if key not in ("QV_BASEDIR", "LANG", "LANGUAGE", "LC_MESSAGES", "TERM")}
        env.update({"HOME": self.home, "PROGRAMDATA": self.programdata,
                    "TZ": "UTC", "LC_ALL": "C.UTF-8"})
        env.update(extra or {})
        return env

    # Running ---------------------------------------------------------------------------

    def command(self, args, program=None):
        return [program_path(program) if program else self.program] + list(args)

    def run_program(self, *args, env=None, timeout=None, program=None, stdout=None,
                    ignore_sigpipe=False):
        """Runs the program to its end with standard output and error piped.

        `stdout`: a file or descriptor to write standard output to instead (the Run's
        stdout is then empty), or CLOSED. `ignore_sigpipe`: the program starts with SIGPIPE
        ignored, so a write to a pipe without reader fails instead of ending it."""
        command = self.command(args, program)
        launch, out = command, subprocess.PIPE
        if stdout is CLOSED:
            launch, out = ["/bin/sh", "-c", 'exec "$0" "$@" >&-'] + command, subprocess.DEVNULL
        elif stdout is not None:
            out = stdout
        # Python itself ignores SIGPIPE; a child keeps that unless signals are restored.
        completed = subprocess.run(launch, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.PIPE, env=self.environment(env),
                                   timeout=timeout or self.TIMEOUT,
                                   restore_signals=not ignore_sigpipe)
        run = Run(command, completed.returncode,
                  (completed.stdout or b"").decode("utf-8", "replace"),
                  completed.stderr.decode("utf-8", "replace"))
        self.runs.append(run)
        return run

    def spawn(self, *args, env=None, program=None, stdout=None):
        """Starts the program with piped output (or standard output to `stdout`, a file or
        descriptor); finish it with `self.finish(process)`."""
        command = self.command(args, program)
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE if stdout is None else stdout,
                                   stderr=subprocess.PIPE, env=self.environment(env))
        process.command = command
        process.stdout_seen = b""
        self.addCleanup(self._reap, process)
        return process

    def wait_for_output(self, process, text, timeout=None):
        """Reads standard output until it holds `text`; fails when the program ends first."""
        deadline = time.monotonic() + (timeout or self.TIMEOUT)
        wanted = text.encode("utf-8")
        fd = process.stdout.fileno()
        while wanted not in process.stdout_seen:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self.fail("no %r in the program's output in time" % text)
            ready, _, _ = select.select([fd], [], [], remaining)
            if ready:
                chunk = os.read(fd, 65536)
                if not chunk:
                    self.finish(process)
                    self.fail("the program ended before writing %r" % text)
                process.stdout_seen += chunk

    def wait_for_request(self, line, timeout=None):
        """Polls the request log until this test's requests hold `line`, a request as
        `self.request_lines()` writes it ("GET /vandrel/v1/jobs/83")."""
        deadline = time.monotonic() + (timeout or self.TIMEOUT)
        while line not in self.request_lines():
            if time.monotonic() > deadline:
                self.fail("no request %r in time" % line)
            time.sleep(0.02)

    def interrupt(self, process, after_output=None, after_request=None, sig=signal.SIGINT):
        """Sends `sig` to a spawned program once it has written `after_output` on standard
        output and the service has received `after_request` (each when given)."""
        if after_output is not None:
            self.wait_for_output(process, after_output)
        if after_request is not None:
            self.wait_for_request(after_request)
        process.send_signal(sig)

    def run_interrupted(self, *args, after_output=None, after_request=None, sig=signal.SIGINT,
                        env=None, program=None, stdout=None):
        """Starts the program, interrupts it as `interrupt` does and waits for its end."""
        process = self.spawn(*args, env=env, program=program, stdout=stdout)
        self.interrupt(process, after_output=after_output, after_request=after_request, sig=sig)
        return self.finish(process)

    def finish(self, process, timeout=None):
        """Waits for a spawned program and records its outcome."""
        out, err = process.communicate(timeout=timeout or self.TIMEOUT)
        run = Run(process.command, process.returncode,
                  (process.stdout_seen + (out or b"")).decode("utf-8", "replace"),
                  err.decode("utf-8", "replace"))
        self.runs.append(run)
        return run

    @staticmethod
    def _reap(process):
        if process.poll() is None:
            process.kill()
            process.communicate()

    def run_in_terminal(self, *args, env=None, timeout=None, program=None,
                        signal_after=None, sig=signal.SIGINT):
        """Runs the program with standard output and error on a pseudo-terminal.

        `signal_after`: a text; `sig` is sent to the program once the terminal has received
        it (the terminal writes each line end as "\r\n"). Returns a Run whose stdout holds
        everything the terminal received (both streams)."""
        command = self.command(args, program)
        master, slave = pty.openpty()
        try:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=slave,
                                       stderr=slave, env=self.environment(env),
                                       close_fds=True)
        finally:
            os.close(slave)
        output = b""
        deadline = time.monotonic() + (timeout or self.TIMEOUT)
        try:
            while True:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    process.kill()
                    self.fail("the program did not end in time on the terminal")
                ready, _, _ = select.select([master], [], [], remaining)
                if not ready:
                    continue
                try:
                    chunk = os.read(master, 65536)
                except OSError as e:  # EIO: the terminal's other side is closed
                    if e.errno != errno.EIO:
                        raise
                    chunk = b""
                if not chunk:
                    break
                output += chunk
                if signal_after is not None and signal_after.encode("utf-8") in output:
                    process.send_signal(sig)
                    signal_after = None
            process.wait(timeout=timeout or self.TIMEOUT)
        finally:
            os.close(master)
            if process.poll() is None:
                process.kill()
                process.wait()
        run = Run(command, process.returncode, output.decode("utf-8", "replace"), "")
        self.runs.append(run)
        return run

    # Reading the outcome ---------------------------------------------------------------

    def requests(self):
        """The requests of this test since its last `scenario` call, from the request log."""
        return self.service.requests()[self.log_mark:]

    def request_lines(self):
        """The requests of this test as "METHOD /path?query" texts."""
        return ["%s %s%s" % (r["method"], r["path"], "?" + r["query"] if r["query"] else "")
                for r in self.requests()]

    @staticmethod
    def header(request, name):
        for key, value in request["headers"]:
            if key.lower() == name.lower():
                return value
        return None

    def request_gaps(self, path):
        """The seconds between each GET of `path` in this test's requests and the next."""
        times = [r["time"] for r in self.requests() if r["method"] == "GET" and r["path"] == path]
        return [later - earlier for earlier, later in zip(times, times[1:])]

    def assertPlainText(self, text):
        """Script-mode output: no escape bytes, no carriage returns."""
        self.assertNotIn(ESC, text)
        self.assertNotIn("\r", text)

    def assertSpinner(self, text):
        """Terminal output that shows every frame of the waiting spinner."""
        for frame in SPINNER_FRAMES:
            self.assertIn(frame, text)

    def assertClientRequests(self, requests):
        """The requests of one run as the client sends them: the first (the command) with
        a JSON body, every one with the token and the client's User-Agent, all of them on
        one connection."""
        self.assertEqual(self.header(requests[0], "Content-Type"), "application/json")
        for request in requests:
            self.assertEqual(self.header(request, "X-Authentication"), TOKEN)
            self.assertEqual(self.header(request, "User-Agent"), "VandrelClient/2.5.4")
        self.assertEqual({r["conn"] for r in requests}, {requests[0]["conn"]})

    def assertGapsNear(self, gaps, waits):
        """Each gap (see `request_gaps`) against the wait at its place: no shorter than the
        wait, less a little timer slack, and less than half a second longer, as a loaded
        machine allows. Gaps past the last wait are not checked."""
        for gap, wait in zip(gaps, waits):
            self.assertGreaterEqual(gap, wait - 0.02, gaps)
            self.assertLess(gap, wait + 0.5, gaps)

    # Reporting -------------------------------------------------------------------------

    def run(self, result=None):
        if result is None:
            result = self.defaultTestResult()
        before = len(result.failures) + len(result.errors)
        super().run(result)
        if len(result.failures) + len(result.errors) > before:
            self._print_diagnostics()
        return result

    def _print_diagnostics(self):
        parts = ["\n===== %s: program runs =====\n" % self.id()]
        parts += [run.describe() for run in getattr(self, "runs", [])]
        parts.append("===== request log =====\n")
        try:
            entries = self.service.requests()[getattr(self, "log_mark", 0):]
            parts += [json.dumps(entry) + "\n" for entry in entries]
        except Exception as e:  # the service may be gone; the runs are still worth seeing
            parts.append("(request log unavailable: %s)\n" % e)
        sys.stderr.write("".join(parts))
        sys.stderr.flush()


def main():
    unittest.main(verbosity=2)
