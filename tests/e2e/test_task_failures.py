"""tarvik-task run: refused submissions, failures while following and replies of another
shape, in human and JSON output. The JSON document stays valid on every path."""

import json

import task_scenarios as sc
from program_case import ProgramTestCase, main

JOB = "/vandrel/v1/jobs/93"


class TaskFailureTest(ProgramTestCase):
    PROGRAM = "task"

    def run_both(self, scenario, *args):
        """The run in human and in JSON output, each against a fresh copy of the scenario."""
        self.scenario(scenario)
        human = self.run_program("run", "t", "--nodes", "web01", *args)
        self.scenario(scenario)
        document = self.run_program("run", "t", "--nodes", "web01", "--format", "json", *args)
        return human, document

    def test_failures_reported_by_the_run(self):
        storage = {"kind": "quorvale.vandrel/storage", "msg": "The store is down."}
        cases = [
            ("submission refused",
             sc.with_override(sc.finished_task("91"), method="POST", path=sc.TASK, status=401,
                              body={"kind": "quorvale.rbac/token-revoked", "msg": "gone"}),
             "Failed to submit job: The provided token is revoked. Use `tarvik access login` "
             "to generate another.\n",
             {"kind": "quorvale.rbac/token-revoked", "msg": "gone"}, False),
            ("job not found",
             sc.with_override(sc.endless_task("93"), method="GET", path=JOB, status=404,
                              body={"kind": "quorvale.vandrel/not-found", "msg": "No job."}),
             "Couldn't retrieve job status: quorvale.vandrel/not-found: No job.\n",
             {"kind": "quorvale.vandrel/not-found", "msg": "No job."}, False),
            ("events refused while following",
             sc.with_override(sc.endless_task("93"), method="GET", path=JOB + "/events.*",
                              status=500, body=storage),
             "Couldn't retrieve job status: quorvale.vandrel/storage: The store is down.\n",
             storage, True),
        ]
        for name, scenario, message, error, header in cases:
            with self.subTest(name):
                human, document = self.run_both(scenario)
                self.assertEqual((human.code, human.stderr), (1, message))
                self.assertEqual((document.code, document.stderr), (1, message))
                parsed = json.loads(document.stdout)
                self.assertEqual(list(parsed)[-1], "error")
                self.assertEqual(parsed["error"], error)
                self.assertEqual("job_id" in parsed, header)
                if header:
                    self.assertTrue(document.stdout.endswith(
                        '  "items": [\n  ],\n  "error": %s\n}'
                        % json.dumps(error, separators=(",", ":"))), document.stdout)
                    self.assertTrue(human.stdout.endswith("Nodes: 2\n\n"), human.stdout)

    def test_nodes_request_fails_in_the_footer(self):
        scenario = sc.with_override(
            sc.finished_task("91"), method="GET", path="/vandrel/v1/jobs/91/nodes", status=503,
            body={"kind": "quorvale.vandrel/unavailable", "msg": "Try later."})
        self.scenario(scenario)
        run = self.run_program("run", "t", "--nodes", "web01,web02")
        self.assertEqual(run.code, 1)
        self.assertEqual(run.stderr, "Couldn't retrieve node status: "
                                     "quorvale.vandrel/unavailable: Try later.\n")
        self.assertTrue(run.stdout.endswith("Finished on node web02\n  version : 2.4\n"),
                        run.stdout)

        # The JSON footer needs no node list.
        self.scenario(scenario)
        document = self.run_program("run", "t", "--nodes", "web01,web02", "--format", "json")
        self.assertEqual((document.code, document.stderr), (0, ""))
        self.assertEqual(json.loads(document.stdout)["state"], "finished")

    def test_replies_of_another_shape(self):
        cases = [
            ("command reply without a job link",
             sc.with_override(sc.finished_task("91"), method="POST", path=sc.TASK, status=201,
                              body={"name": "91"}),
             "unknown object entry with key: job"),
            ("job without a status", self.patched(status=[]),
             "The service sent a job without any status."),
            ("job name that is not text", self.patched(name=7), None),
            ("events page without a next link",
             sc.with_override(sc.finished_task("91"), method="GET", path=r".*/events",
                              body={"items": []}),
             "unknown object entry with key: next-events"),
            ("error reply whose kind is not text",
             sc.with_override(sc.finished_task("91"), method="POST", path=sc.TASK, status=400,
                              body={"kind": 7, "msg": "odd"}),
             None),
            ("reply that is not JSON",
             sc.with_override(sc.finished_task("91"), method="GET", path=r".*/jobs/91",
                              body="<html>oops</html>"),
             None),
        ]
        for name, scenario, message in cases:
            with self.subTest(name):
                human, document = self.run_both(scenario)
                for run in (human, document):
                    self.assertEqual(run.code, 1)
                    self.assertTrue(run.stderr.endswith("\n"), run.stderr)
                    if message is not None:
                        self.assertTrue(run.stderr.endswith(message + "\n"), run.stderr)
                # The document holds what was written and the error, and nothing after it.
                parsed = json.loads(document.stdout)
                self.assertEqual(list(parsed)[-1], "error")
                self.assertTrue(document.stdout.endswith("\n}"), document.stdout)

    def test_replies_only_the_human_output_reads(self):
        # The JSON document copies the job's values as they are and shows no node count.
        cases = [
            ("node count that is not a number", self.patched(node_count="2"),
             "Starting job ...\nNote: The task will run only on permitted nodes.\n",
             "not an integer\n"),
            ("status time that cannot be read",
             self.patched(status=[{"state": "running", "enter_time": sc.START},
                                  {"state": "finished", "enter_time": "not a time"}]),
             "Started on web02 ...\n", "Cannot convert an invalid date or time\n"),
        ]
        for name, scenario, stdout_end, stderr in cases:
            with self.subTest(name):
                human, document = self.run_both(scenario)
                self.assertEqual((human.code, human.stderr), (1, stderr))
                self.assertTrue(human.stdout.endswith(stdout_end), human.stdout)
                self.assertEqual((document.code, document.stderr), (0, ""))
                self.assertEqual(list(json.loads(document.stdout))[-1], "finish_timestamp")

    @staticmethod
    def patched(**members):
        scenario = sc.finished_task("91")
        scenario["jobs"]["91"]["patch"] = members
        return scenario

    def test_missing_token(self):
        self.scenario(sc.finished_task("91"))
        run = self.run_program("--token-file", self.home + "/nothing-here", "run", "t",
                               "--nodes", "web01", "--format", "json")
        self.assertEqual(run.code, 1)
        self.assertEqual(run.stderr, "No credentials supplied. See `tarvik access --help` to "
                                     "learn how to request an access token from Ordalis.\n")
        self.assertEqual(run.stdout, "")
        self.assertEqual(self.requests(), [])


if __name__ == "__main__":
    main()
