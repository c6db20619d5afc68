"""The access service's token endpoint.

    POST /v1/auth/token    body {"login", "password"[, "lifetime"]} (JSON)

Answers, unless the scenario scripts the reply:

    200 {"token": <token>}                    login and password match a user
    401 {"kind": "quorvale.rbac/invalid-credentials", "msg": ...}
                                              unknown login or wrong password
    400 {"kind": "quorvale.rbac/malformed-request", "msg": ...}
                                              a body that is not an object with string
                                              "login" and "password", or a "lifetime" that
                                              is not a string

Scenario key read here (optional):

    "access": {
        "users":  {login: password, ...}      default {"admin": "secret"}
        "token":  "text"                      the token issued (default "tok-" + login)
        "reply":  {"status": 200, "body": <JSON value or raw text>, "headers": {...}}
                  answers every token request with exactly this instead: a JSON value is
                  sent as compact JSON with Content-Type application/json, a string as raw
                  text with only the headers given (so none, or "content-type" spelled in
                  any case)
    }
"""

import server

DEFAULT_USERS = {"admin": "secret"}


def _error(status, kind, msg):
    return server.Reply(status, {"kind": kind, "msg": msg})


def token(ctx, req):
    config = ctx.scenario.get("access", {})

    scripted = config.get("reply")
    if scripted is not None:
        return server.Reply(scripted.get("status", 200), scripted.get("body", b""),
                            scripted.get("headers"))

    body = req.json()
    if (not isinstance(body, dict) or not isinstance(body.get("login"), str)
            or not isinstance(body.get("password"), str)
            or not isinstance(body.get("lifetime", ""), str)):
        return _error(400, "quorvale.rbac/malformed-request",
                      "The request body must be an object with a login and a password.")

    users = config.get("users", DEFAULT_USERS)
    login = body["login"]
    if users.get(login) != body["password"]:
        return _error(401, "quorvale.rbac/invalid-credentials",
                      "The login or the password is not correct.")
    return server.Reply(200, {"token": config.get("token", "tok-" + login)})


ROUTES = [
    ("POST", r"/v1/auth/token", token),
]
