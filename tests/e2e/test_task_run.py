"""tarvik-task run: a task job followed to its end, in human and JSON output."""

import json

import task_scenarios as sc
from program_case import ProgramTestCase, main

FINISHED_HUMAN = (
    "Starting job ...\n"
    "Note: The task will run only on permitted nodes.\n"
    "New job ID: 91\n"
    "Nodes: 2\n"
    "\n"
    "Started on web01 ...\n"
    "Started on web02 ...\n"
    "Finished on node web01\n"
    "  version : 2.4\n"
    "  STDOUT:\n"
    "    installed webapp\n"
    "Finished on node web02\n"
    "  version : 2.4\n"
    "\n"
    "Job completed. 2/2 nodes succeeded.\n"
    "Duration: 2 sec\n")

FINISHED_JSON = (
    '{\n'
    '  "job_id": "91",\n'
    '  "command": "task",\n'
    '  "options": {"environment":"production","target":"web01, web02","concurrency":0,'
    '"task":"package::install","params":{"name":"webapp"},"noop":false},\n'
    '  "owner": "admin",\n'
    '  "start_timestamp": "2026-01-05T10:00:00Z",\n'
    '  "items": [\n'
    '    {"name": "web01", "state": "finished", "results": '
    '{"_output":"installed webapp\\n","version":"2.4"}}\n'
    '    ,\n'
    '    {"name": "web02", "state": "finished", "results": {"version":"2.4"}}\n'
    '  ],\n'
    '  "state": "finished",\n'
    '  "finish_timestamp": "2026-01-05T10:00:02Z"\n'
    '}')


class TaskRunTest(ProgramTestCase):
    PROGRAM = "task"

    def test_finished_task(self):
        for args, stdout in [([], FINISHED_HUMAN), (["--format", "json"], FINISHED_JSON)]:
            with self.subTest(args=args):
                self.scenario(sc.finished_task("91"))
                run = self.run_program("run", "package::install", "name=webapp",
                                       "--nodes", "web01,web02", *args)
                self.assertEqual((run.code, run.stderr), (0, ""))
                self.assertEqual(run.stdout, stdout)
                self.assertPlainText(run.stdout)

                self.assertEqual(self.request_lines(), [
                    "POST /vandrel/v1/command/task",
                    "GET /vandrel/v1/jobs/91",
                    "GET /vandrel/v1/jobs/91/events",
                    "GET /vandrel/v1/jobs/91",
                    "GET /vandrel/v1/jobs/91/events?start=3",
                    "GET /vandrel/v1/jobs/91",
                    "GET /vandrel/v1/jobs/91/events?start=4",
                ] + (["GET /vandrel/v1/jobs/91/nodes"] if not args else []))
                requests = self.requests()
                self.assertEqual(requests[0]["body"],
                                 '{"noop":false,"scope":{"nodes":["web01","web02"]},'
                                 '"task":"package::install","params":{"name":"webapp"}}')
                self.assertClientRequests(requests)

    def test_failed_task(self):
        self.scenario(sc.failed_task("92"))
        run = self.run_program("run", "package::install", "--nodes", "web01,web02,web03,web04")
        self.assertEqual((run.code, run.stderr), (1, ""))
        self.assertTrue(run.stdout.endswith(
            "Nodes: 4\n"
            "\n"
            "Errored on web01\n"
            "  Error: no such package\n"
            "    at line 1\n"
            "Failed on web02\n"
            "  code : 3\n"
            "  STDOUT:\n"
            "    exit 3\n"
            "Skipped web03 because job was stopped\n"
            "Finished on node web04\n"
            "\n"
            "Job failed. 2 nodes failed, 1 node skipped, 1 node succeeded.\n"
            "Duration: 1 sec\n"), run.stdout)

        self.scenario(sc.failed_task("92"))
        document = self.run_program("run", "package::install", "--nodes", "web01",
                                    "--format", "json")
        self.assertEqual((document.code, document.stderr), (1, ""))
        parsed = json.loads(document.stdout)
        self.assertEqual(parsed["state"], "failed")
        self.assertEqual([(i["name"], i["state"], i["results"]) for i in parsed["items"]], [
            ("web01", "errored", {"_error": {"msg": "no such package\nat line 1"}}),
            ("web02", "failed", {"_output": "exit 3", "code": 3}),
            ("web03", "skipped", None),
            ("web04", "finished", {}),
        ])

    def test_typed_parameters_and_options_reach_the_body(self):
        cases = [
            (["run", "deploy::app", "port=8080", "debug=TRUE", "mode=0755", "mask=0x1F",
              "ratio=2.5", "big=99999999999", "version=1.2.3", "n=08", "eq=a=b", "empty=",
              "--nodes", "web01"],
             '{"noop":false,"scope":{"nodes":["web01"]},"task":"deploy::app","params":'
             '{"port":8080,"debug":true,"mode":493,"mask":31,"ratio":2.5,'
             '"big":99999999999.0,"version":"1.2.3","n":"08","eq":"a=b","empty":""}}'),
            (["-e", "staging", "run", "t", "--noop", "--description", "nightly",
              "--query", '["from", "nodes"]'],
             '{"noop":true,"environment":"staging","description":"nightly",'
             '"scope":{"query":["from","nodes"]},"task":"t","params":{}}'),
            # The first word after run is the task's name, even an action word.
            (["run", "show", "--node-group", "g-1"],
             '{"noop":false,"scope":{"node_group":"g-1"},"task":"show","params":{}}'),
        ]
        for args, body in cases:
            with self.subTest(args=args):
                self.scenario(sc.finished_task("91"))
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stderr), (0, ""))
                self.assertEqual(self.requests()[0]["body"], body)

    def test_configured_noop_stays_without_the_flag(self):
        self.write_user_config({"service-url": self.service.url, "cacert": self.service.ca_file,
                                "noop": True})
        self.scenario(sc.finished_task("91"))
        run = self.run_program("run", "t", "--nodes", "web01")
        self.assertEqual(run.code, 0, run.stderr)
        self.assertTrue(self.requests()[0]["body"].startswith('{"noop":true,'))

    def test_the_wait_between_passes_grows(self):
        self.scenario(sc.slow_task("94", passes=7))
        run = self.run_program("run", "t", "--nodes", "web01")
        self.assertEqual(run.code, 0, run.stderr)
        gaps = self.request_gaps("/vandrel/v1/jobs/94")
        self.assertEqual(len(gaps), 7)
        # 100, 200, 400, 800, then 1000 ms and no longer; loosely, as the machine allows.
        self.assertGapsNear(gaps, [0.1, 0.2, 0.4, 0.8, 1.0, 1.0, 1.0])
        self.assertLess(gaps[0], gaps[1])
        self.assertLess(gaps[2], gaps[3])

    def test_events_that_name_no_node_state(self):
        scenario = sc.finished_task("91")
        scenario["jobs"]["91"]["timeline"][0]["events"] += [
            {"type": "node", "details": {}},
            {"type": "node_", "details": {"node": "web09", "detail": {"x": 1}}},
            {"type": "nodes_finished", "details": {"node": "web08"}},
        ]
        self.scenario(scenario)
        run = self.run_program("run", "t", "--nodes", "web01,web02")
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertIn("Started on web02 ...\nFinished on node web09\n  x : 1\n"
                      "Finished on node web01\n", run.stdout)
        self.assertNotIn("web08", run.stdout)


if __name__ == "__main__":
    main()
