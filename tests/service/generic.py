"""Generic routes for the HTTP client's tests.

    ANY  /echo                 200, JSON {"method", "path", "query", "headers": [[n, v]...],
                               "body"} of the request as received
    ANY  /reply                a chosen reply: ?status=N (200), ?body=TEXT (empty),
                               ?header=Name:value (repeatable, sent in that order)
    ANY  /redirect             ?to=URL (a path for the same host, or a full URL such as
                               http://...), ?status=N (302), ?header=Name:value as for /reply,
                               body "redirecting"
    ANY  /loop                 302 back to itself (a redirect loop), body "redirecting"
    ANY  /continue             an interim "100 Continue" response, then the /reply reply
    GET  /stall                sends the headers and ?sent=N bytes (0) of a ?length=N (10)
                               byte body, then waits ?seconds=S (30) before the rest
    GET  /broken               sends the headers and ?sent=N bytes (4) of a ?length=N (100)
                               byte body, then closes the connection
    GET  /bytes/N              N bytes: the repeated text "0123456789abcdef"

No scenario keys.
"""

import socket
import time

import server

ANY = ("GET", "POST", "PUT", "DELETE", "PATCH", "HEAD")
PATTERN = b"0123456789abcdef"


def _one(req, name, default):
    values = req.query.get(name)
    return values[0] if values else default


def _headers(req):
    result = []
    for item in req.query.get("header", []):
        name, _, value = item.partition(":")
        result.append((name.strip(), value.strip()))
    return result


def echo(ctx, req):
    return server.Reply(200, {
        "method": req.method,
        "path": req.path,
        "query": req.raw_query,
        "headers": [[n, v] for n, v in req.headers.items()],
        "body": req.body.decode("utf-8", errors="replace"),
    })


def reply(ctx, req):
    return server.Reply(int(_one(req, "status", "200")), _one(req, "body", ""), _headers(req))


def redirect(ctx, req):
    headers = [("Location", _one(req, "to", "/echo"))] + _headers(req)
    return server.Reply(int(_one(req, "status", "302")), "redirecting", headers)


def loop(ctx, req):
    return server.Reply(302, "redirecting", [("Location", "/loop")])


def interim_continue(ctx, req):
    req.handler.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
    req.handler.wfile.flush()
    return reply(ctx, req)


def _partial(req, length, sent):
    h = req.handler
    h.send_response(200)
    h.send_header("Content-Length", str(length))
    h.end_headers()
    h.wfile.write(_pattern(sent))
    h.wfile.flush()


def stall(ctx, req):
    length = int(_one(req, "length", "10"))
    sent = int(_one(req, "sent", "0"))
    seconds = float(_one(req, "seconds", "30"))
    _partial(req, length, sent)
    # Let other connections be served while this one waits.
    ctx.lock.release()
    try:
        time.sleep(seconds)
    finally:
        ctx.lock.acquire()
    try:
        req.handler.wfile.write(_pattern(length)[sent:])
        req.handler.wfile.flush()
    except OSError:
        req.handler.close_connection = True
    return None


def broken(ctx, req):
    _partial(req, int(_one(req, "length", "100")), int(_one(req, "sent", "4")))
    req.handler.close_connection = True
    try:
        req.handler.request.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    return None


def _pattern(n):
    return (PATTERN * (n // len(PATTERN) + 1))[:n]


def data(ctx, req):
    n = int(req.path.rsplit("/", 1)[1])
    return server.Reply(200, _pattern(n), [("Content-Type", "application/octet-stream")])


ROUTES = (
    [(m, r"/echo", echo) for m in ANY]
    + [(m, r"/reply", reply) for m in ANY]
    + [(m, r"/redirect", redirect) for m in ANY]
    + [(m, r"/loop", loop) for m in ANY]
    + [(m, r"/continue", interim_continue) for m in ANY]
    + [
        ("GET", r"/stall", stall),
        ("GET", r"/broken", broken),
        ("GET", r"/bytes/\d+", data),
    ]
)
