"""Scenarios of the local vandrel service for the tarvik-task end-to-end tests."""

import scenarios
from scenarios import START, job_scenario, node, with_override  # noqa: F401  (tests use them)

TASK = "/vandrel/v1/command/task"


def options(task="package::install", params=None, **more):
    """The options of a task job as the service shows them."""
    result = {"environment": "production", "target": "web01, web02", "concurrency": 0,
              "task": task, "params": dict(params or {}), "noop": False}
    result.update(more)
    return result


def event(node_name, state, detail=None):
    """A node event; `detail` (the node's task result) only when given."""
    details = {"node": node_name}
    if detail is not None:
        details["detail"] = detail
    return {"type": "node_" + state, "details": details}


def finished_task(name="91"):
    """Two nodes: both start, one finishes with output and a result value, then the other
    finishes together with the job."""
    return job_scenario(
        name, "task", options=options(params={"name": "webapp"}),
        nodes=[node("web01", "new"), node("web02", "new")],
        timeline=[
            {"state": "running", "events": [
                {"type": "job_running", "details": {"message": "Started job"}},
                event("web01", "running"),
                event("web02", "running"),
            ]},
            {"state": "running", "events": [
                event("web01", "finished", {"_output": "installed webapp\n", "version": "2.4"}),
            ]},
            {"state": "finished", "events": [
                event("web02", "finished", {"version": "2.4"}),
                {"type": "job_finished", "details": {"message": "Finished job"}},
            ], "nodes": [node("web01", "finished"), node("web02", "finished")]},
        ])


def failed_task(name="92"):
    """Four nodes: one errored with a two-line error, one failed with output, one skipped,
    one finished; the job fails."""
    return job_scenario(
        name, "task", options=options(target="web01, web02, web03, web04"),
        nodes=[node(n, "new") for n in ("web01", "web02", "web03", "web04")],
        timeline=[
            {"state": "running", "events": [
                event("web01", "errored", {"_error": {"msg": "no such package\nat line 1"}}),
                event("web02", "failed", {"_output": "exit 3", "code": 3}),
            ]},
            {"state": "failed", "events": [
                event("web03", "skipped", {"reason": "job_stopping"}),
                event("web04", "finished", {}),
            ], "nodes": [node("web01", "errored"), node("web02", "failed"),
                         node("web03", "skipped"), node("web04", "finished")]},
        ])


def endless_task(name="93", stop=None):
    """A task job that runs until it is stopped."""
    scenario = job_scenario(
        name, "task", options=options(),
        nodes=[node("web01", "running"), node("web02", "new")],
        timeline=[{"state": "running", "events": [event("web01", "running")]}])
    scenario["stop"] = {
        "refuse": 0, "running": 1,
        "then": [
            {"state": "stopping"},
            {"state": "stopped", "events": [
                event("web01", "finished", {"_output": "done"}),
                event("web02", "skipped"),
            ], "nodes": [node("web01", "finished"), node("web02", "skipped")]},
        ],
    }
    if stop:
        scenario["stop"].update(stop)
    return scenario


def slow_task(name="94", passes=6):
    """A task job that is seen running for `passes` job fetches, then finishes."""
    return job_scenario(
        name, "task", options=options(),
        nodes=[node("web01", "new")],
        timeline=[{"state": "running"}] * passes
        + [{"state": "finished", "nodes": [node("web01", "finished")]}])


def many_nodes_task(count, steps, name="95"):
    """`count` nodes finishing over `steps` job fetches, each with a small task result."""
    per_step = count // steps
    names = ["node%05d" % i for i in range(count)]
    timeline = []
    for step in range(steps):
        chunk = names[step * per_step:(step + 1) * per_step]
        timeline.append({"state": "running", "events": [
            event(n, "finished", {"_output": "ok " + n + "\n", "value": i})
            for i, n in enumerate(chunk)]})
    timeline.append({"state": "finished", "nodes": [node(n, "finished") for n in names]})
    return job_scenario(name, "task", options=options(target="many"),
                        nodes=[node(n, "new") for n in names], timeline=timeline)


def validation_error(scenario, msg="Parameter 'port' must be a string."):
    """The scenario with the task command refused as a validation error."""
    return scenarios.validation_error(scenario, TASK, msg)


def catalogue(environment="production"):
    """Tasks package::install, apply and service (in that order); apply is not permitted."""
    return {"tasks": {"environment": environment, "items": [
        {"name": "package::install", "description": "Install a package", "permitted": True,
         "metadata": {"description": "Install a package", "supports_noop": True,
                      "parameters": {
                          "version": {"type": "Optional[String]", "description": "Which one"},
                          "name": {"type": "String", "description": "The package"}}}},
        {"name": "apply", "description": "Apply a manifest", "permitted": False,
         "metadata": {}},
        {"name": "service", "description": "", "permitted": True,
         "metadata": {"description": "Manage a service", "parameters": {}}},
    ]}}
