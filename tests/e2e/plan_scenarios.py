"""Scenarios of the local vandrel service for the tarvik-plan end-to-end tests.

A plan scenario makes POST /command/plan_run create the plan job PLAN_JOB, whose event
stream is a list of pages; the jobs its events start are the scenario's "jobs", fetched
by their decimal id:

    scenario = plan_scenario([[plan_start("deploy_app"), job_start("task_start", 42)],
                              [plan_finished({"ok": True})]],
                             jobs={"42": task_job("package::install")})
"""

import scenarios
from scenarios import START, job, node, with_override  # noqa: F401  (tests use them)
from task_scenarios import event

PLAN_JOB = "p-7"
PLAN_RUN = "/vandrel/v1/command/plan_run"
EVENTS = "/vandrel/v1/plan_jobs/%s/events" % PLAN_JOB


def plan_scenario(pages, jobs=None, name=PLAN_JOB):
    """The plan job `name` with its event pages (page N answers the N-th fetch; past the
    last one, empty pages follow) and the jobs its events start."""
    return {"plan_run": {"name": name},
            "plan_jobs": {name: {"pages": [list(page) for page in pages]}},
            "jobs": dict(jobs or {})}


def plan_event(event_type, **details):
    return {"type": event_type, "details": details}


def plan_start(plan):
    return plan_event("plan_start", plan=plan)


def plan_end(plan, duration):
    return plan_event("plan_end", plan=plan, duration=duration)


def message(text):
    return plan_event("out_message", message=text)


def job_start(event_type, job_id):
    return {"type": event_type, "details": {"job-id": job_id}}


def plan_finished(result):
    return plan_event("plan_finished", result=result)


def plan_failed(result):
    return plan_event("plan_failed", result=result)


def task_job(task="package::install", nodes=("web01", "web02"), passes=1, **options):
    """A job that a plan step started (its options may name the task, script, command or
    source): seen running with its nodes started for `passes` fetches, then finished, each
    node with a small result."""
    opts = {"task": task, "plan_job": PLAN_JOB}
    opts.update(options)
    running = {"state": "running", "events": [event(n, "running") for n in nodes]}
    timeline = [running] + [{"state": "running"}] * (passes - 1)
    timeline.append({"state": "finished",
                     "events": [event(n, "finished", {"version": "2.4"}) for n in nodes],
                     "nodes": [node(n, "finished") for n in nodes]})
    return job("plan_task", options=opts, nodes=[node(n, "new") for n in nodes],
               timeline=timeline)


def quick_job(node_name="web01", **options):
    """A plan step's job that has already finished when it is first fetched."""
    return job("plan_task", options=dict(options, plan_job=PLAN_JOB),
               nodes=[node(node_name, "new")],
               timeline=[{"state": "finished",
                          "events": [event(node_name, "finished", {})],
                          "nodes": [node(node_name, "finished")]}])


def endless_job(node_name="web01"):
    """A plan step's job that keeps running."""
    return job("plan_task", options={"task": "service::restart", "plan_job": PLAN_JOB},
               nodes=[node(node_name, "running")],
               timeline=[{"state": "running", "events": [event(node_name, "running")]}])


def validation_error(scenario, msg="Parameter 'version' must be a string."):
    """The scenario with the plan command refused as a validation error."""
    return scenarios.validation_error(scenario, PLAN_RUN, msg)


def catalogue(environment="production"):
    """Plans deploy_app (permitted, with parameters), cleanup (permitted, none) and b_plan
    (not permitted)."""
    return {"plans": {"environment": environment, "items": [
        {"name": "deploy_app", "description": "Deploy the application", "permitted": True,
         "metadata": {"description": "Deploy the application", "parameters": {
             "version": {"type": "String", "description": "Version to deploy"},
             "nodes": {"type": "TargetSpec", "default_value": "web1"}}}},
        {"name": "cleanup", "description": "", "permitted": True,
         "metadata": {"parameters": {}}},
        {"name": "b_plan", "description": "Not yours", "permitted": False, "metadata": {}},
    ]}}
