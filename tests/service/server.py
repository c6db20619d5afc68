"""The local HTTPS test service: TLS, HTTP/1.1 keep-alive, routing, scenarios, request log.

    python3 server.py --cert-dir DIR --port-file FILE --log FILE
                      [--scenario FILE] [--module NAME ...]

See README.md in this folder for the route-module contract, scenarios and the log format.
Python 3 standard library only.
"""

import argparse
import importlib
import json
import os
import re
import signal
import socket
import ssl
import sys
import threading
import time
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
if HERE not in sys.path:
    sys.path.insert(0, HERE)

import certs  # noqa: E402  (needs the path above)

CONTROL_PREFIX = "/__control/"


class Reply:
    """One reply of a route: status, body and extra headers.

    `body` may be bytes, a str (sent as UTF-8) or any other value, which is sent as compact
    JSON with Content-Type application/json. `headers` is a list of (name, value) pairs or a
    dict. Content-Length is always added by the core.
    """

    def __init__(self, status=200, body=b"", headers=None):
        self.status = status
        self.body = body
        if headers is None:
            headers = []
        elif isinstance(headers, dict):
            headers = list(headers.items())
        self.headers = [(str(n), str(v)) for n, v in headers]

    def encoded(self):
        """The body as bytes and the headers to send with it."""
        headers = list(self.headers)
        if isinstance(self.body, bytes):
            data = self.body
        elif isinstance(self.body, str):
            data = self.body.encode("utf-8")
        else:
            data = json.dumps(self.body, separators=(",", ":")).encode("utf-8")
            if not any(n.lower() == "content-type" for n, _ in headers):
                headers.append(("Content-Type", "application/json"))
        return data, headers


class Context:
    """What route handlers share: the scenario, the modules' mutable state and the lock."""

    def __init__(self):
        self.scenario = {}
        self.state = {}
        self.lock = threading.Lock()
        # How often each override of the current scenario has answered (by its index).
        self.override_uses = {}

    def load(self, scenario):
        if not isinstance(scenario, dict):
            raise ValueError("a scenario is a JSON object")
        for entry in scenario.get("overrides", []):
            if not isinstance(entry, dict) or "path" not in entry:
                raise ValueError("an override is an object with at least \"path\"")
            re.compile(entry["path"])
        self.scenario = scenario
        self.state.clear()
        self.override_uses = {}


class Request:
    """One parsed request, as route handlers see it."""

    def __init__(self, handler, method, body):
        self.handler = handler
        self.method = method
        parts = urllib.parse.urlsplit(handler.path)
        self.path = parts.path
        self.raw_query = parts.query
        self.query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
        self.headers = handler.headers
        self.body = body
        self.base = handler.server.base
        self.conn_id = handler.conn_id

    def json(self):
        try:
            return json.loads(self.body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return None


class Service(ThreadingHTTPServer):
    """The listening server; one thread per connection."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, tls, routes, context, log_path):
        super().__init__(("127.0.0.1", 0), Handler)
        self.tls = tls
        self.routes = routes
        self.context = context
        self.base = "https://127.0.0.1:%d" % self.server_address[1]
        self.log_file = open(log_path, "a", encoding="utf-8")
        self.log_lock = threading.Lock()
        self.conn_lock = threading.Lock()
        self.next_conn = 0

    def new_conn_id(self):
        with self.conn_lock:
            self.next_conn += 1
            return self.next_conn

    def log_request(self, req):
        line = json.dumps({
            "conn": req.conn_id,
            "method": req.method,
            "path": req.path,
            "query": req.raw_query,
            "headers": [[n, v] for n, v in req.headers.items()],
            "body": req.body.decode("utf-8", errors="replace"),
            "time": time.monotonic(),
        })
        with self.log_lock:
            self.log_file.write(line + "\n")
            self.log_file.flush()

    def handle_error(self, request, client_address):
        # A client that went away mid-request is part of normal testing; anything else is
        # printed for whoever reads the server's standard error.
        exc = sys.exc_info()[1]
        if isinstance(exc, (ConnectionError, ssl.SSLError, socket.timeout)):
            return
        super().handle_error(request, client_address)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "tarvik-test-service"

    def version_string(self):
        return self.server_version

    def setup(self):
        # The TLS handshake runs here, on the connection's own thread, so a client that
        # refuses the certificate only ends its own connection.
        self.conn_id = self.server.new_conn_id()
        self.request = self.server.tls.wrap_socket(self.request, server_side=True)
        super().setup()

    def log_message(self, format, *args):  # noqa: A002  (the base class's name)
        pass  # the request log below replaces the access log

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def dispatch(self):
        body = self.read_body()
        req = Request(self, self.command, body)
        if req.path.startswith(CONTROL_PREFIX):
            reply = self.control(req)
        else:
            self.server.log_request(req)
            reply = self.route(req)
        if reply is not None:
            self.send(reply)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = dispatch

    def control(self, req):
        if req.path == CONTROL_PREFIX + "ping" and req.method == "GET":
            return Reply(200, {"ok": True})
        if req.path == CONTROL_PREFIX + "scenario" and req.method == "POST":
            scenario = req.json()
            ctx = self.server.context
            try:
                with ctx.lock:
                    ctx.load(scenario)
            except (ValueError, re.error) as e:
                return Reply(400, {"kind": "bad-scenario", "msg": str(e)})
            return Reply(200, {"ok": True})
        return Reply(404, {"kind": "not-found", "msg": "no control route %s %s"
                           % (req.method, req.path)})

    def override(self, req):
        ctx = self.server.context
        for index, entry in enumerate(ctx.scenario.get("overrides", [])):
            method = entry.get("method")
            if method is not None and method != req.method:
                continue
            if not re.fullmatch(entry["path"], req.path):
                continue
            times = entry.get("times")
            used = ctx.override_uses.get(index, 0)
            if times is not None and used >= times:
                continue
            ctx.override_uses[index] = used + 1
            return Reply(entry.get("status", 200), entry.get("body", b""),
                         entry.get("headers"))
        return None

    def route(self, req):
        ctx = self.server.context
        try:
            with ctx.lock:
                reply = self.override(req)
                if reply is not None:
                    return reply
                for method, pattern, handler in self.server.routes:
                    if method == req.method and re.fullmatch(pattern, req.path):
                        return handler(ctx, req)
        except Exception:
            text = traceback.format_exc()
            sys.stderr.write(text)
            return Reply(500, {"kind": "test-service-error", "msg": text})
        return Reply(404, {"kind": "not-found", "msg": "no route for %s %s"
                           % (req.method, req.path)})

    def send(self, reply):
        data, headers = reply.encoded()
        self.send_response(reply.status)
        for name, value in headers:
            if name.lower() != "content-length":
                self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)
        self.wfile.flush()


def load_routes(names):
    routes = []
    for name in names:
        module = importlib.import_module(name)
        routes.extend(module.ROUTES)
    return routes


def write_port_file(path, port):
    scratch = "%s.%d.tmp" % (path, os.getpid())
    with open(scratch, "w") as f:
        f.write("%d\n" % port)
    os.replace(scratch, path)


def main(argv=None):
    parser = argparse.ArgumentParser(description="local HTTPS test service")
    parser.add_argument("--cert-dir", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--scenario")
    parser.add_argument("--module", action="append", default=[])
    args = parser.parse_args(argv)

    parent = os.getppid()
    ca, cert, key = certs.ensure(args.cert_dir)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(cert, key)
    # HTTP/1.1 only: clients that offer h2 fall back to it.
    tls.set_alpn_protocols(["http/1.1"])

    context = Context()
    if args.scenario:
        with open(args.scenario, encoding="utf-8") as f:
            context.load(json.load(f))

    server = Service(tls, load_routes(args.module), context, args.log)
    stop = threading.Event()
    for signum in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, lambda *_: stop.set())

    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                              daemon=True)
    thread.start()
    write_port_file(args.port_file, server.server_address[1])

    # Stop on a signal, or when the process that started us is gone.
    while not stop.wait(0.2):
        if os.getppid() != parent:
            break
    server.shutdown()
    server.server_close()
    server.log_file.close()
    return 0


if __name__ == "__main__":
    # Run as the module "server", so that route modules importing `server` share its types.
    import server as _self
    sys.exit(_self.main())
