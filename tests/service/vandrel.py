"""The vandrel API below /vandrel/v1, driven by a scenario.

Routes (all below /vandrel/v1):

    POST /command/deploy, /command/task   -> {"job": {"id": <job URL>, "name": <name>}}
    POST /command/plan_run                -> {"name": <plan job name>}
    POST /command/stop                    -> refused, then {"job": {"name", "nodes": {"running"}}}
    GET  /jobs[?command=deploy|task&limit=N]
    GET  /jobs/<name>                     -> the job; every GET advances its timeline one step
    GET  /jobs/<name>/events[?start=N]    -> {"items": [...], "next-events": {"id": ...}}
    GET  /jobs/<name>/nodes               -> {"items": [...]}
    GET  /tasks[?environment=E], /tasks/<name>[?environment=E]
    GET  /plans[?environment=E], /plans/<name>[?environment=E]
    GET  /plan_jobs/<name>/events[?page=N]

Links are absolute URLs back to this service. Unknown names answer 404 with an error reply
{"kind", "msg"}. Any route can be overridden by the core's "overrides" (see README.md).

Scenario keys read here (all optional):

    "token":    when set, a request whose X-Authentication differs gets 401
                quorvale.rbac/invalid-token.
    "deploy", "task": {"job": <job name>, "status": 201, "headers": {...}}
                the job a POST creates (its timeline starts again) and the reply's status
                and extra headers (for example "X-Deprecation").
    "plan_run": {"name": <plan job name>, "status": 201}
    "stop":     {"refuse": n, "refuse_status": 503, "status": 202, "running": 0,
                 "reply": <JSON>, "then": [steps]}
                the first n stop requests are refused with refuse_status; an accepted one
                answers status with "reply" (default {"job": {"name", "nodes": {"running"}}})
                and replaces the rest of the job's timeline with "then" (default: "stopping",
                then "stopped") unless the job has already ended.
    "jobs":     {<name>: job, ...} in list order. A job:
                {"command": "deploy", "owner": "admin", "node_count": n,
                 "timestamp": "2026-01-05T10:00:00Z", "options": {...},
                 "nodes": [node, ...], "patch": {...},
                 "timeline": [step, ...]}
                A step: {"state": s} or {"states": [s, ...]}, optional "events": [event, ...]
                and "nodes": [node, ...] (the node list from that step on). The n-th GET of
                the job shows steps 1..n, capped at the last step; the lists, events and
                nodes show what the last job GET showed (step 1 before any). A POST that
                creates the job starts its timeline again. The status history holds
                every state entered, each "enter_time" one second after the previous one,
                from "timestamp". Events and nodes are returned as written. "patch" members
                replace members of the rendered job (to serve malformed replies).
                Defaults: command "deploy", owner "admin", options {"environment":
                "production", "target": <node names joined by ", ">, "concurrency": 0}
                (scenario options are merged over them), node_count the number of nodes,
                timeline [{"state": "finished"}].
    "tasks", "plans": {"environment": "production", "items": [item, ...]}
                an item is {"name", "description"?, "permitted"?, "metadata"?}; the list
                shows name, id, description and permitted; GET of the item's id answers
                {"name", "id", "environment", "metadata"}.
    "plan_jobs": {<name>: {"pages": [[event, ...], ...]}}
                page N (0 first) of the plan job's events; past the last page an empty page
                that links to itself.
"""

import copy
import datetime
import re
import urllib.parse

import server

API = "/vandrel/v1"
NAME = r"([^/]+)"


def error(status, kind, msg):
    return server.Reply(status, {"kind": kind, "msg": msg})


def not_found(what, name):
    return error(404, "quorvale.vandrel/not-found", "No %s named '%s'" % (what, name))


def link(req, path):
    return {"id": req.base + API + path}


def first(req, key, default=None):
    values = req.query.get(key)
    return values[0] if values else default


def authorised(ctx, req):
    token = ctx.scenario.get("token")
    return token is None or req.headers.get("X-Authentication") == token


def route(pattern, handler):
    """A route entry whose handler gets the path's groups and sees only authorised requests."""
    def wrapper(ctx, req):
        if not authorised(ctx, req):
            return error(401, "quorvale.rbac/invalid-token", "The token is not valid.")
        groups = re.fullmatch(pattern, req.path).groups()
        return handler(ctx, req, *(urllib.parse.unquote(g) for g in groups))
    return wrapper


# Jobs --------------------------------------------------------------------------------------

def job_def(ctx, name):
    return ctx.scenario.get("jobs", {}).get(name)


def job_state(ctx, name):
    """The job's mutable state: how often it was fetched and its timeline."""
    jobs = ctx.state.setdefault("jobs", {})
    if name not in jobs:
        jobs[name] = {"gets": 0,
                      "timeline": list(job_def(ctx, name).get("timeline")
                                       or [{"state": "finished"}])}
    return jobs[name]


def shown_steps(ctx, name):
    st = job_state(ctx, name)
    count = max(1, min(st["gets"], len(st["timeline"])))
    return st["timeline"][:count]


def parse_time(text):
    return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%SZ")


def render_job(ctx, req, name):
    job = job_def(ctx, name)
    steps = shown_steps(ctx, name)
    nodes = job.get("nodes", [])
    states = []
    for step in steps:
        states.extend(step["states"] if "states" in step else [step["state"]])
        nodes = step.get("nodes", nodes)
    timestamp = job.get("timestamp", "2026-01-05T10:00:00Z")
    start = parse_time(timestamp)
    status = [{"state": s,
               "enter_time": (start + datetime.timedelta(seconds=i)).strftime(
                   "%Y-%m-%dT%H:%M:%SZ")}
              for i, s in enumerate(states)]
    options = {"environment": "production",
               "target": ", ".join(n.get("name", "") for n in job.get("nodes", [])),
               "concurrency": 0}
    options.update(job.get("options", {}))
    rendered = {
        "id": req.base + API + "/jobs/" + name,
        "name": name,
        "command": job.get("command", "deploy"),
        "state": states[-1],
        "status": status,
        "node_count": job.get("node_count", len(job.get("nodes", []))),
        "timestamp": timestamp,
        "owner": {"login": job.get("owner", "admin")},
        "options": options,
        "events": link(req, "/jobs/%s/events" % name),
        "nodes": link(req, "/jobs/%s/nodes" % name),
    }
    rendered.update(copy.deepcopy(job.get("patch", {})))
    return rendered, nodes


def get_job(ctx, req, name):
    if job_def(ctx, name) is None:
        return not_found("job", name)
    job_state(ctx, name)["gets"] += 1
    return server.Reply(200, render_job(ctx, req, name)[0])


def list_jobs(ctx, req):
    command = first(req, "command")
    limit = first(req, "limit")
    items = []
    for name in ctx.scenario.get("jobs", {}):
        job, _ = render_job(ctx, req, name)
        if command is None or job["command"] == command:
            items.append(job)
    if limit is not None:
        items = items[:int(limit)]
    return server.Reply(200, {"items": items})


def job_events(ctx, req, name):
    if job_def(ctx, name) is None:
        return not_found("job", name)
    events = [e for step in shown_steps(ctx, name) for e in step.get("events", [])]
    start = int(first(req, "start", "0"))
    return server.Reply(200, {
        "items": events[start:],
        "next-events": link(req, "/jobs/%s/events?start=%d" % (name, max(start, len(events)))),
    })


def job_nodes(ctx, req, name):
    if job_def(ctx, name) is None:
        return not_found("job", name)
    return server.Reply(200, {"items": render_job(ctx, req, name)[1]})


# Commands ----------------------------------------------------------------------------------

def start_job(kind):
    def handler(ctx, req):
        command = ctx.scenario.get(kind)
        if command is None or job_def(ctx, command.get("job")) is None:
            return error(400, "quorvale.vandrel/no-job", "The scenario starts no %s job." % kind)
        name = command["job"]
        ctx.state.setdefault("jobs", {}).pop(name, None)  # a new job starts from its first step
        return server.Reply(command.get("status", 201),
                            {"job": dict(link(req, "/jobs/" + name), name=name)},
                            command.get("headers"))
    return handler


def plan_run(ctx, req):
    command = ctx.scenario.get("plan_run")
    if command is None:
        return error(400, "quorvale.vandrel/no-job", "The scenario starts no plan job.")
    return server.Reply(command.get("status", 201), {"name": command["name"]})


def stop(ctx, req):
    body = req.json()
    name = body.get("job") if isinstance(body, dict) else None
    if not isinstance(name, str) or job_def(ctx, name) is None:
        return not_found("job", name)
    conf = ctx.scenario.get("stop", {})
    refused = ctx.state.get("stops_refused", 0)
    if refused < conf.get("refuse", 0):
        ctx.state["stops_refused"] = refused + 1
        return error(conf.get("refuse_status", 503), "quorvale.vandrel/unavailable",
                     "The stop request could not be handled.")
    st = job_state(ctx, name)
    shown = len(shown_steps(ctx, name))
    if render_job(ctx, req, name)[0]["state"] not in ("finished", "failed", "stopped"):
        then = conf.get("then", [{"state": "stopping"}, {"state": "stopped"}])
        st["timeline"] = st["timeline"][:shown] + copy.deepcopy(then)
        st["gets"] = min(st["gets"], shown)
    reply = conf.get("reply", {"job": {"name": name,
                                       "nodes": {"running": conf.get("running", 0)}}})
    return server.Reply(conf.get("status", 202), reply)


# Tasks and plans ---------------------------------------------------------------------------

def catalogue(kind):
    """The list and item routes of "tasks" or "plans"."""
    def environment(ctx, req):
        return first(req, "environment") or ctx.scenario.get(kind, {}).get("environment",
                                                                           "production")

    def items(ctx):
        return ctx.scenario.get(kind, {}).get("items", [])

    def item_link(req, item):
        return req.base + API + "/%s/%s" % (kind, urllib.parse.quote(item["name"], safe=""))

    def list_route(ctx, req):
        shown = []
        for item in items(ctx):
            entry = {"name": item["name"], "id": item_link(req, item)}
            for key in ("description", "permitted"):
                if key in item:
                    entry[key] = item[key]
            shown.append(entry)
        return server.Reply(200, {"environment": {"name": environment(ctx, req)},
                                  "items": shown})

    def item_route(ctx, req, name):
        for item in items(ctx):
            if item["name"] == name:
                return server.Reply(200, {"name": name, "id": item_link(req, item),
                                          "environment": {"name": environment(ctx, req)},
                                          "metadata": item.get("metadata", {})})
        return not_found(kind[:-1], name)

    return list_route, item_route


list_tasks, get_task = catalogue("tasks")
list_plans, get_plan = catalogue("plans")


def plan_events(ctx, req, name):
    plan = ctx.scenario.get("plan_jobs", {}).get(name)
    if plan is None:
        return not_found("plan job", name)
    pages = plan.get("pages", [])
    page = int(first(req, "page", "0"))
    items = pages[page] if page < len(pages) else []
    following = page + 1 if page < len(pages) else page
    return server.Reply(200, {
        "items": items,
        "next-events": link(req, "/plan_jobs/%s/events?page=%d" % (name, following)),
    })


ROUTES = [(method, API + path, route(API + path, handler)) for method, path, handler in [
    ("POST", "/command/deploy", start_job("deploy")),
    ("POST", "/command/task", start_job("task")),
    ("POST", "/command/plan_run", plan_run),
    ("POST", "/command/stop", stop),
    ("GET", "/jobs", list_jobs),
    ("GET", "/jobs/" + NAME, get_job),
    ("GET", "/jobs/" + NAME + "/events", job_events),
    ("GET", "/jobs/" + NAME + "/nodes", job_nodes),
    ("GET", "/tasks", list_tasks),
    ("GET", "/tasks/" + NAME, get_task),
    ("GET", "/plans", list_plans),
    ("GET", "/plans/" + NAME, get_plan),
    ("GET", "/plan_jobs/" + NAME + "/events", plan_events),
]]
