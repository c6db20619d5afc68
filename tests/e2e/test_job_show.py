"""tarvik-job show: the job list and one job's details, as text and as JSON."""

import json

from program_case import RED, ProgramTestCase, main
from scenarios import START

# 26 ASCII bytes, then "é" in bytes 27 and 28: a cut after 27 bytes would split it.
SPLIT_TARGET = "abcdefghijklmnopqrstuvwxyz\u00e9\u00e9\u00e9\u00e9"


def list_job(state, command="deploy", timestamp=START, **options):
    return {"command": command, "timestamp": timestamp, "owner": "alice",
            "options": options, "timeline": [{"state": state}]}


def list_scenario():
    """Finished, running and failed jobs of both commands, in the service's order."""
    return {"jobs": {
        "101": list_job("finished", target="web01, web02", scope={"nodes": ["web01", "web02"]}),
        "102": list_job("running", command="task", task="package::install",
                        scope={"query": ["from", "nodes"]}),
        "103": list_job("failed", task="service::restart", command="task",
                        scope={"node_group": SPLIT_TARGET}),
        "104": list_job("running", target="whole environment"),
        "105": list_job("stopped", timestamp="2026-01-06T08:30:00Z",
                        scope={"query": "nodes { certname ~ \"web\" and deactivated is null }"}),
    }}


ABSENT = object()


def node(name, state, details=ABSENT, result=ABSENT, timestamp=START):
    entry = {"name": name, "state": state, "timestamp": timestamp}
    if details is not ABSENT:
        entry["details"] = details
    if result is not ABSENT:
        entry["result"] = result
    return entry


def deploy_nodes():
    metrics = {"failed": 1, "changed": 2, "skipped": 3, "total": 10, "out_of_sync": 4}
    return [
        node("web01", "failed", {"metrics": metrics, "report-url": "https://r.test/web01"}),
        node("web02", "errored", {"detail": "connection refused"}),
        node("web03", "finished", {"metrics": {"failed": 0, "changed": 1, "skipped": 0,
                                               "total": 5, "out_of_sync": 1},
                                   "report-url": ""}),
        node("web04", "new"),
        node("web05", "failed", {"metrics": {}, "report-url": ""}),
        node("web06", "skipped", {"detail": {"reason": "job_stopping"}}),
        node("web07", "running", {"run-time": 75}),
        node("web08", "stopped"),
    ]


def detail_scenario():
    return {"jobs": {
        "201": {
            "command": "deploy", "timestamp": START, "owner": "alice", "node_count": 8,
            "options": {"environment": "production", "target": "x", "concurrency": 0,
                        "scope": {"node_group": "it's"}, "noop": True,
                        "enforce_environment": False, "description": "nightly"},
            "nodes": deploy_nodes(),
            "timeline": [{"states": ["new", "running", "failed"]}],
        },
        "301": {
            "command": "plan_task", "timestamp": START, "owner": "bob", "node_count": 5,
            "options": {"environment": "staging", "task": "package::install",
                        "params": {"name": "webapp", "version": "2.4"}, "plan_job": "77",
                        "scope": {"nodes": ["db01"]}},
            "nodes": [
                node("db01", "finished", result={"_output": "installed\n", "version": "2.4"}),
                node("db02", "errored", result={"_error": {"msg": "no such package\nat line 1"}}),
                node("db03", "failed", result=None),
                node("db04", "skipped"),
                node("db05", "running", {"run-time": 3}),
            ],
            "timeline": [{"states": ["running", "finished"]}],
        },
        "401": {"command": "deploy", "timestamp": START, "nodes": [],
                "options": {"environment": "production", "target": "whole environment",
                            "concurrency": 0},
                "timeline": [{"states": ["new", "stopped"]}]},
        "old": {"command": "deploy", "timestamp": "1969-12-31T23:59:00Z", "nodes": [],
                "timeline": [{"states": ["finished"]}]},
    }}


RULE = "-" * 74 + "\n"

LIST_HUMAN = (
    "ID   STATUS    JOB TYPE          TIMESTAMP          TARGET                          \n"
    "------------------------------------------------------------------------------------\n"
    "102  running   package::install                     [\"from\",\"nodes\"]                \n"
    "104  running   tarvik run                           none                            \n"
    "101  finished  tarvik run        01/05/26 10:00:00  web01,web02                     \n"
    "103  failed    service::restart  01/05/26 10:00:00  abcdefghijklmnopqrstuvwxyz...   \n"
    "105  stopped   tarvik run        01/06/26 08:30:00  nodes { certname ~ \"web\" an...  \n"
    "\n")

DEPLOY_HUMAN = (
    "Status:       failed             \n"
    "Job type:     Tarvik run         \n"
    "Description:  nightly            \n"
    "Start time:   01/05/26 10:00:00  \n"
    "Finish time:  01/05/26 10:00:02  \n"
    "Duration:     2 sec              \n"
    "User:         alice              \n"
    "Enforce env:  false              \n"
    "Run mode:     --noop             \n"
    "Nodes:        8                  \n"
    "\n"
    "Target:\n"
    "--node-group 'it'\\''s'\n"
    "\n"
    "FAILED RUNS (3/8)\n" + RULE +
    "web01\n"
    "    Expected resource events: 1 failed 2 changed 4 unchanged 3 skipped 1 noop\n"
    "    Report: https://r.test/web01\n"
    "web05\n"
    "    Expected resource events: unknown\n"
    "web02\n"
    "    Error running tarvik on web02: connection refused\n"
    "\n"
    "COMPLETED RUNS (1/8)\n" + RULE +
    "web03\n"
    "    Expected resource events: 0 failed 1 changed 4 unchanged 0 skipped 0 noop\n"
    "\n"
    "SKIPPED RUNS (1/8)\n" + RULE +
    "web06\n"
    "    Skipped web06 because job was stopped\n"
    "\n"
    "IN-PROGRESS RUNS (1/8)\n" + RULE +
    "web07\n"
    "    Started 1 min, 15 sec ago\n"
    "\n"
    "UPCOMING RUNS (1/8)\n" + RULE +
    "web04\n"
    "\n")

TASK_HUMAN = (
    "Status:       finished           \n"
    "Job type:     Plan task          \n"
    "Plan job:     77                 \n"
    "Start time:   01/05/26 10:00:00  \n"
    "Finish time:  01/05/26 10:00:01  \n"
    "Duration:     1 sec              \n"
    "User:         bob                \n"
    "Environment:  staging            \n"
    "Nodes:        5                  \n"
    "\n"
    "Task name: package::install\n"
    "Task parameters:\n"
    "  name : webapp\n"
    "  version : 2.4\n"
    "\n"
    "FAILED (2/5)\n" + RULE +
    "db03\n"
    "db02\n"
    "    Error: no such package\n"
    "      at line 1\n"
    "\n"
    "SUCCEEDED (1/5)\n" + RULE +
    "db01\n"
    "    version : 2.4\n"
    "    STDOUT:\n"
    "      installed\n"
    "\n"
    "SKIPPED (1/5)\n" + RULE +
    "db04\n"
    "    Skipped because job was stopped\n"
    "\n"
    "IN-PROGRESS (1/5)\n" + RULE +
    "db05\n"
    "    Started 3 sec ago\n"
    "\n")

NO_NODES_HUMAN = (
    "Status:       stopped            \n"
    "Job type:     Tarvik run         \n"
    "Start time:   01/05/26 10:00:00  \n"
    "Finish time:  01/05/26 10:00:01  \n"
    "Duration:     1 sec              \n"
    "User:         admin              \n"
    "Run mode:     Enforcement        \n"
    "Nodes:        0                  \n"
    "\n"
    "Target:\n"
    "No Target, creating jobs without a target is not supported with the 'tarvik job' "
    "command.\n"
    "\n"
    "No nodes to display\n")

DEPLOY_JSON = """{
  "job_id": "201",
  "owner": "alice",
  "command": "deploy",
  "state": "failed",
  "options": {
    "environment": "production",
    "target": "x",
    "concurrency": 0,
    "scope": {
      "node_group": "it's"
    },
    "noop": true,
    "enforce_environment": false,
    "description": "nightly"
  },
  "timestamp": "2026-01-05T10:00:00Z",
  "items": [
    {
      "name": "web01",
      "state": "failed",
      "timestamp": "2026-01-05T10:00:00Z",
      "metrics": {"failed": 1, "changed": 2, "skipped": 3, "unchanged": 4, "noop": 1},
      "report": "https://r.test/web01"
    },
    {
      "name": "web05",
      "state": "failed",
      "timestamp": "2026-01-05T10:00:00Z",
      "metrics": {}
    },
    {
      "name": "web02",
      "state": "errored",
      "timestamp": "2026-01-05T10:00:00Z",
      "error": "connection refused"
    },
    {
      "name": "web03",
      "state": "finished",
      "timestamp": "2026-01-05T10:00:00Z",
      "metrics": {"failed": 0, "changed": 1, "skipped": 0, "unchanged": 4, "noop": 0}
    },
    {
      "name": "web06",
      "state": "skipped",
      "timestamp": "2026-01-05T10:00:00Z",
      "reason": "job stopping"
    },
    {
      "name": "web07",
      "state": "running",
      "timestamp": "2026-01-05T10:00:00Z"
    },
    {
      "name": "web04",
      "state": "new",
      "timestamp": "2026-01-05T10:00:00Z"
    }
  ]
}"""

NOT_FOUND = "quorvale.vandrel/not-found: No job named 'nope'\n"
BEFORE_1970 = "Cannot convert dates prior to Jan 1, 1970\n"


class JobShowTest(ProgramTestCase):
    PROGRAM = "job"

    def assertSuccess(self, run, stdout):
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertEqual(run.stdout, stdout)

    def assertJsonDocument(self, run):
        """One JSON document that ends with "}" and no line end; returns it parsed."""
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertTrue(run.stdout.endswith("}"), run.stdout[-20:])
        return json.loads(run.stdout)

    # The list -----------------------------------------------------------------------

    def test_list_shows_running_jobs_first(self):
        self.scenario(list_scenario())
        run = self.run_program("show")
        self.assertSuccess(run, LIST_HUMAN)
        self.assertNotIn("\ufffd", run.stdout)  # the cut target is still valid UTF-8
        self.assertEqual(self.request_lines(), ["GET /vandrel/v1/jobs"])

    def test_list_query_from_lines_and_job_type(self):
        cases = [
            (["--lines", "5", "--job-type", "tarvik"], "command=deploy&limit=5&",
             ["104", "101", "105"]),
            (["-n", "2"], "limit=2&", ["102", "101"]),
            (["--job-type", "task"], "command=task&", ["102", "103"]),
            (["--lines", "-3"], "", ["102", "104", "101", "103", "105"]),
        ]
        self.scenario(list_scenario())
        for flags, query, names in cases:
            with self.subTest(flags=flags):
                mark = len(self.requests())
                run = self.run_program("show", *flags)
                self.assertEqual((run.code, run.stderr), (0, ""))
                self.assertEqual([line.split(" ")[0] for line in run.stdout.splitlines()[2:-1]],
                                 names)
                self.assertEqual([r["query"] for r in self.requests()[mark:]], [query])

    def test_list_as_json(self):
        self.scenario(list_scenario())
        run = self.run_program("show", "--format", "json")
        document = self.assertJsonDocument(run)
        self.assertEqual([job["job_id"] for job in document["items"]],
                         ["102", "104", "101", "103", "105"])
        self.assertTrue(run.stdout.startswith(
            '{\n  "items": [\n    {\n      "job_id": "102",\n      "owner": "alice",\n'
            '      "command": "task",\n      "state": "running",\n      "options": {\n'
            '        "environment": "production",\n'), run.stdout)
        self.assertEqual(document["items"][3]["options"]["scope"]["node_group"], SPLIT_TARGET)
        self.assertEqual(document["items"][4]["timestamp"], "2026-01-06T08:30:00Z")

    def test_empty_list(self):
        self.scenario({"jobs": {}})
        self.assertSuccess(self.run_program("show"),
                           "ID  STATUS  JOB TYPE  TIMESTAMP  TARGET  \n" + "-" * 41 + "\n\n")
        self.assertEqual(self.run_program("show", "--format", "json").stdout,
                         '{\n  "items": [\n  ]\n}')

    # One job ------------------------------------------------------------------------

    def test_deploy_job_details(self):
        self.scenario(detail_scenario())
        self.assertSuccess(self.run_program("show", "201"), DEPLOY_HUMAN)
        self.assertEqual(self.request_lines(),
                         ["GET /vandrel/v1/jobs/201", "GET /vandrel/v1/jobs/201/nodes"])
        run = self.run_program("show", "201", "--format", "json")
        self.assertJsonDocument(run)
        self.assertEqual(run.stdout, DEPLOY_JSON)

    def test_task_job_details(self):
        self.scenario(detail_scenario())
        self.assertSuccess(self.run_program("show", "301"), TASK_HUMAN)
        run = self.run_program("show", "301", "--format", "json")
        document = self.assertJsonDocument(run)
        self.assertEqual(document["owner"], "bob")
        self.assertEqual(document["command"], "plan_task")
        self.assertEqual(document["options"]["params"], {"name": "webapp", "version": "2.4"})
        self.assertEqual(document["items"], [
            {"name": "db03", "state": "failed", "timestamp": START, "result": None},
            {"name": "db02", "state": "errored", "timestamp": START,
             "result": {"_error": {"msg": "no such package\nat line 1"}}},
            {"name": "db01", "state": "finished", "timestamp": START,
             "result": {"_output": "installed\n", "version": "2.4"}},
            {"name": "db04", "state": "skipped", "timestamp": START},
            {"name": "db05", "state": "running", "timestamp": START},
        ])

    def test_job_without_nodes(self):
        self.scenario(detail_scenario())
        self.assertSuccess(self.run_program("show", "401"), NO_NODES_HUMAN)
        run = self.run_program("show", "401", "--format", "json")
        self.assertJsonDocument(run)
        self.assertTrue(run.stdout.endswith(
            '  "timestamp": "2026-01-05T10:00:00Z",\n  "items": [\n  ]\n}'), run.stdout)

    def test_unknown_job(self):
        self.scenario(detail_scenario())
        for flags in ([], ["--format", "json"]):
            with self.subTest(flags=flags):
                run = self.run_program("show", "nope", *flags)
                self.assertEqual((run.code, run.stdout, run.stderr), (1, "", NOT_FOUND))
        self.assertEqual(self.request_lines(), ["GET /vandrel/v1/jobs/nope"] * 2)

    def test_failed_list_or_node_request(self):
        """A refused list or node list request: its message on standard error, exit 1."""
        error = {"kind": "quorvale.vandrel/busy", "msg": "Try later"}
        cases = [
            (["show"], "^/vandrel/v1/jobs$", 503, error, "quorvale.vandrel/busy: Try later\n"),
            (["show", "201"], ".*/nodes$", 200, "<html>", None),
            (["show", "201", "--format", "json"], ".*/nodes$", 500, error,
             "quorvale.vandrel/busy: Try later\n"),
        ]
        for args, path, status, body, stderr in cases:
            with self.subTest(args=args):
                self.scenario(dict(detail_scenario(), overrides=[
                    {"method": "GET", "path": path, "status": status, "body": body}]))
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stdout), (1, ""))
                if stderr is None:
                    self.assertTrue(run.stderr.startswith("Got an unexpected response from "),
                                    run.stderr)
                    self.assertTrue(run.stderr.endswith("\nHTTP 200\n<html>\n"), run.stderr)
                else:
                    self.assertEqual(run.stderr, stderr)

    def test_unknown_job_in_red_on_a_terminal(self):
        self.scenario(detail_scenario())
        run = self.run_in_terminal("show", "nope")
        self.assertEqual(run.code, 1)
        self.assertIn(RED + NOT_FOUND.rstrip("\n"), run.stdout)

    def test_time_before_1970(self):
        self.scenario(detail_scenario())
        run = self.run_program("show", "old")
        self.assertEqual((run.code, run.stdout, run.stderr), (1, "", BEFORE_1970))
        # The JSON document copies times unchanged.
        self.assertJsonDocument(self.run_program("show", "old", "--format", "json"))

        self.scenario({"jobs": {"1": list_job("finished", timestamp="1969-12-31T23:00:00Z")}})
        run = self.run_program("show")
        self.assertEqual((run.code, run.stdout, run.stderr), (1, "", BEFORE_1970))


if __name__ == "__main__":
    main()
