"""Scenarios of the local vandrel service for the tarvik-job end-to-end tests."""

from scenarios import START, job_scenario, node, with_override  # noqa: F401  (tests use them)


def metrics(failed=0, changed=0, skipped=0, total=10, out_of_sync=0):
    return {"failed": failed, "changed": changed, "skipped": skipped, "total": total,
            "out_of_sync": out_of_sync}


def report(node_name, job):
    return "https://console.example.test/reports/%s/%s" % (node_name, job)


def finished_job(name="81"):
    """Two nodes, both finished: one pass sees nothing, then the starts, then one node
    finishes, and the other finishes together with the job."""
    return job_scenario(
        name,
        options={"environment": "production", "target": "web01, web02", "concurrency": 0},
        nodes=[node("web01", "new"), node("web02", "new")],
        timeline=[
            {"state": "new"},
            {"state": "running", "events": [
                {"type": "job_running", "details": {"message": "Started job"}},
                {"type": "node_running", "details": {"node": "web01"}},
                {"type": "node_running", "details": {"node": "web02"}},
            ]},
            {"state": "running", "events": [
                {"type": "node_finished", "details": {"node": "web01", "detail": {
                    "metrics": metrics(changed=2, total=10, out_of_sync=2),
                    "report-url": report("web01", name)}}},
            ]},
            {"state": "finished", "events": [
                {"type": "node_finished", "details": {"node": "web02", "detail": {
                    "metrics": metrics(total=25), "report-url": ""}}},
                {"type": "job_finished", "details": {"message": "Finished job"}},
            ], "nodes": [node("web01", "finished"), node("web02", "finished")]},
        ])


def failed_job(name="82"):
    """Three nodes: one failed, one errored, one skipped; the job fails."""
    return job_scenario(
        name,
        options={"environment": "production", "target": "web01, web02, web03",
                 "concurrency": 2},
        nodes=[node("web01", "new"), node("web02", "new"), node("web03", "new")],
        timeline=[
            {"state": "running", "events": [
                {"type": "node_running", "details": {"node": "web01"}},
                {"type": "node_failed", "details": {"node": "web01", "detail": {
                    "metrics": metrics(failed=1, total=10, out_of_sync=1),
                    "report-url": report("web01", name)}}},
                {"type": "node_errored", "details": {"node": "web02", "detail": "boom"}},
            ]},
            {"state": "failed", "events": [
                {"type": "node_skipped", "details": {"node": "web03"}},
            ], "nodes": [node("web01", "failed"), node("web02", "errored"),
                         node("web03", "skipped")]},
        ])


def endless_job(name="83", stop=None):
    """A job that runs until it is stopped."""
    scenario = job_scenario(
        name,
        options={"environment": "production", "target": "web01, web02", "concurrency": 0},
        nodes=[node("web01", "running"), node("web02", "new")],
        timeline=[{"state": "running", "events": [
            {"type": "node_running", "details": {"node": "web01"}}]}])
    scenario["stop"] = {
        "refuse": 0, "running": 1,
        "then": [
            {"state": "stopping"},
            {"state": "stopped", "events": [
                {"type": "node_finished", "details": {"node": "web01", "detail": {
                    "metrics": metrics(total=4), "report-url": ""}}},
                {"type": "node_skipped", "details": {
                    "node": "web02", "detail": {"reason": "job_stopping"}}},
            ], "nodes": [node("web01", "finished"), node("web02", "skipped")]},
        ],
    }
    if stop:
        scenario["stop"].update(stop)
    return scenario
