"""Scenario builders of the local vandrel service for the end-to-end tests of every program.

A scenario is the JSON object that tests/service/vandrel.py reads (see its docstring):

    scenario = job_scenario("81", "deploy", options={...}, nodes=[node("web01", "new")],
                            timeline=[{"state": "running", "events": [...]},
                                      {"state": "finished"}])
    scenario = with_override(scenario, method="GET", path=r".*/events", status=500)

`job_scenario` makes the command POST ("deploy" or "task") create the job; `job` makes a job
that something else starts (a plan). The tools' own modules (job_scenarios.py, ...) build
their jobs on them.
"""

import copy

# The time of every job's first status entry and of every node.
START = "2026-01-05T10:00:00Z"


def node(name, state, **details):
    """One node of a job's node list."""
    return {"name": name, "state": state, "timestamp": START, "details": details}


def job(command="deploy", options=None, nodes=(), timeline=(), **members):
    """One job of a scenario's "jobs": it starts at START with the given options, node list
    and timeline steps; further job members (such as "owner" or "patch") are passed as
    keywords."""
    result = {"command": command, "timestamp": START, "options": dict(options or {}),
              "nodes": list(nodes), "timeline": list(timeline)}
    result.update(members)
    return result


def job_scenario(name, command="deploy", options=None, nodes=(), timeline=(), **members):
    """A scenario whose POST of `command` ("deploy" or "task") creates the job `name` (see
    `job` for the rest)."""
    return {command: {"job": name},
            "jobs": {name: job(command, options, nodes, timeline, **members)}}


def with_override(scenario, **override):
    """A copy of the scenario with one more route override (method, path, status, ...)."""
    scenario = copy.deepcopy(scenario)
    scenario.setdefault("overrides", []).append(override)
    return scenario


def validation_error(scenario, path, msg):
    """A copy of the scenario whose POST to `path` the service refuses as a validation
    error with the message `msg`."""
    return with_override(scenario, method="POST", path=path, status=400,
                         body={"kind": "quorvale.validators/validation-error", "msg": msg})
