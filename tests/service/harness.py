"""`LocalService`: the local HTTPS test service for Python end-to-end tests.

    with LocalService(modules=["vandrel"], scenario={...}) as service:
        run_program("--url", service.url, "--cacert", service.ca_file)
        requests = service.requests()          # the request log, parsed
        service.load_scenario({...})           # replace the scenario, empty the state

The service runs in a fresh temporary folder (port file, log; the certificates too, unless
ctest's TARVIK_BINARY_DIR names a build folder whose shared set is used), is started by
`start()` (or entering the `with` block) and stopped by `stop()` (or leaving it). Readiness
is awaited by polling the port file.
"""

import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "server.py")
if HERE not in sys.path:
    sys.path.insert(0, HERE)

import certs  # noqa: E402  (needs the path above)


class ServiceError(RuntimeError):
    pass


class LocalService:
    """One running instance of the local service.

    Attributes once started: `url` ("https://127.0.0.1:PORT"), `port`, `ca_file` (the test
    CA that signed the server certificate), `directory` (the temporary folder), `log_path`.
    """

    def __init__(self, modules=("generic",), scenario=None, start_timeout=30.0):
        self.modules = list(modules)
        self.scenario = scenario
        self.start_timeout = start_timeout
        self.process = None
        self.directory = None
        self.url = None
        self.port = None
        self.ca_file = None
        self.log_path = None
        self._stderr = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self.directory = tempfile.mkdtemp(prefix="tarvik-service-")
        cert_dir = certs.shared_dir() or os.path.join(self.directory, "certs")
        port_file = os.path.join(self.directory, "port")
        self.log_path = os.path.join(self.directory, "requests.log")
        self.ca_file = os.path.join(cert_dir, "ca.pem")
        command = [sys.executable, SERVER, "--cert-dir", cert_dir, "--port-file", port_file,
                   "--log", self.log_path]
        if self.scenario is not None:
            scenario_file = os.path.join(self.directory, "scenario.json")
            with open(scenario_file, "w", encoding="utf-8") as f:
                json.dump(self.scenario, f)
            command += ["--scenario", scenario_file]
        for module in self.modules:
            command += ["--module", module]
        self._stderr = open(os.path.join(self.directory, "server.err"), "w+")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                        stdout=self._stderr, stderr=self._stderr)
        deadline = time.monotonic() + self.start_timeout
        while not os.path.exists(port_file):
            if self.process.poll() is not None:
                text = self.stderr_text()
                self.stop()
                raise ServiceError("the local service ended at start-up:\n" + text)
            if time.monotonic() > deadline:
                self.stop()
                raise ServiceError("the local service did not start in time")
            time.sleep(0.02)
        with open(port_file) as f:
            self.port = int(f.read().strip())
        self.url = "https://127.0.0.1:%d" % self.port
        return self

    def stop(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.send_signal(signal.SIGTERM)
                try:
                    self.process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            self.process = None
        if self._stderr is not None:
            self._stderr.close()
            self._stderr = None
        if self.directory is not None:
            shutil.rmtree(self.directory, ignore_errors=True)
            self.directory = None

    def stderr_text(self):
        """What the server wrote to its standard output and error so far."""
        if self._stderr is None:
            return ""
        self._stderr.flush()
        self._stderr.seek(0)
        return self._stderr.read()

    def requests(self):
        """The request log: a list of dicts with conn, method, path, query, headers, body."""
        if not self.log_path or not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            # A line still being written (no line feed yet) is left for the next call.
            return [json.loads(line) for line in f if line.endswith("\n") and line.strip()]

    def log_text(self):
        """The raw request log, for printing when a test fails."""
        if not self.log_path or not os.path.exists(self.log_path):
            return ""
        with open(self.log_path, encoding="utf-8") as f:
            return f.read()

    def load_scenario(self, scenario):
        """Loads a new scenario into the running service and empties the modules' state."""
        self._control("POST", "/__control/scenario", json.dumps(scenario).encode("utf-8"))

    def ping(self):
        self._control("GET", "/__control/ping", None)

    def _control(self, method, path, body):
        context = ssl.create_default_context(cafile=self.ca_file)
        request = urllib.request.Request(self.url + path, data=body, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, context=context, timeout=10) as reply:
                reply.read()
        except urllib.error.HTTPError as e:
            raise ServiceError("%s %s: %d %s" % (method, path, e.code, e.read().decode()))
