"""tarvik-plan run: refused submissions with and without the parameter hint, failed requests
while following the plan and the jobs it starts, and event streams the run cannot read."""

import os

import plan_scenarios as sc
from program_case import HINT, ProgramTestCase, main

HEAD = "Starting plan job ...\nNew Plan Job ID: p-7\n\n"
REFUSED = ("Failed to submit plan job: quorvale.validators/validation-error: Parameter "
           "'version' must be a string.\n")
JOB = "/vandrel/v1/jobs/42"
STORAGE = {"kind": "quorvale.vandrel/storage", "msg": "The store is down."}


def one_job(event_type="task_start"):
    """A plan whose first page starts job 42 and then finishes."""
    return sc.plan_scenario([[sc.plan_start("p"), sc.job_start(event_type, 42),
                              sc.plan_finished({})]],
                            jobs={"42": sc.task_job(script="deploy.sh")})


class PlanFailureTest(ProgramTestCase):
    PROGRAM = "plan"

    def test_hint_after_a_validation_error(self):
        params_file = os.path.join(self.home, "params.json")
        self.write_file(params_file, '{"version": "1.10"}')
        cases = [
            (["version=1.10", "nodes=web01"], HINT + '{"version":1.1,"nodes":"web01"}\n'),
            ([], HINT + "{}\n"),
            # Parameters given as JSON need no hint.
            (["--params", '{"version": 1.10}'], ""),
            (["--params", "@" + params_file], ""),
        ]
        for args, hint in cases:
            with self.subTest(args=args):
                self.scenario(sc.validation_error(sc.plan_scenario([])))
                run = self.run_program("run", "deploy_app", *args)
                self.assertEqual(run.code, 1)
                self.assertEqual(run.stdout, "Starting plan job ...\n")
                self.assertEqual(run.stderr, REFUSED + hint)
                self.assertEqual(self.request_lines(), ["POST " + sc.PLAN_RUN])

    def test_other_refusals_get_no_hint(self):
        self.scenario(sc.with_override(sc.plan_scenario([]), method="POST", path=sc.PLAN_RUN,
                                       status=403, body={"kind": "quorvale.vandrel/forbidden",
                                                         "msg": "Not allowed."}))
        run = self.run_program("run", "p", "version=1.10")
        self.assertEqual((run.code, run.stdout, run.stderr),
                         (1, "Starting plan job ...\n",
                          "Failed to submit plan job: quorvale.vandrel/forbidden: Not allowed.\n"))

        run = self.run_program("--service-url", "https://127.0.0.1:9", "run", "p", "a=1")
        self.assertEqual(run.code, 1)
        self.assertRegex(run.stderr, r"^Failed to submit plan job: Request to "
                                     r"'https://127\.0\.0\.1:9/vandrel/v1/command/plan_run' "
                                     r"failed: [^\n]+\n$")

    def test_parameter_errors_send_nothing(self):
        cases = [
            (["x"], 'Param Parsing Error: No value supplied for param "x"'),
            (["a=1", "--params", '{"a": 1}'],
             "Validation Error: Cannot use --params flag and command line params."),
            (["--params", "[1]"], "Validation Error: The value specified for the --params "
                                  "flag is valid JSON but does not define a JSON object"),
        ]
        self.scenario(sc.plan_scenario([[sc.plan_finished({})]]))
        for args, message in cases:
            with self.subTest(args=args):
                run = self.run_program("run", "p", *args)
                self.assertEqual((run.code, run.stdout, run.stderr), (1, "", message + "\n"))
        self.assertEqual(self.requests(), [])

    def test_failed_requests_while_following(self):
        status = "Couldn't retrieve plan job status: "
        not_found = {"kind": "quorvale.vandrel/not-found", "msg": "No job."}
        unavailable = {"kind": "quorvale.vandrel/unavailable", "msg": "Try later."}
        cases = [
            ("events page refused",
             sc.with_override(one_job(), method="GET", path=sc.EVENTS, status=500,
                              body=STORAGE),
             status + "quorvale.vandrel/storage: The store is down.", ""),
            ("job not found",
             sc.with_override(one_job(), method="GET", path=JOB, status=404, body=not_found),
             status + "couldn't retrieve run_task job status: quorvale.vandrel/not-found: No "
             "job.",
             "Started plan p\n"),
            ("job of an unknown event type not found",
             sc.with_override(one_job("reboot_start"), method="GET", path=JOB, status=404,
                              body=not_found),
             "Unknown event type: reboot_start\n" + status
             + "couldn't retrieve  job status: quorvale.vandrel/not-found: No job.",
             "Started plan p\n"),
            ("job events refused",
             sc.with_override(one_job("script_start"), method="GET", path=JOB + "/events.*",
                              status=500, body=STORAGE),
             status + "couldn't retrieve run_script job status: quorvale.vandrel/storage: The "
             "store is down.",
             "Nodes: 2\n\n"),
            ("nodes refused in the footer",
             sc.with_override(one_job("wait_start"), method="GET", path=JOB + "/nodes",
                              status=503, body=unavailable),
             status + "couldn't retrieve wait_until_available node status: "
             "quorvale.vandrel/unavailable: Try later.",
             "Finished on node web02\n  version : 2.4\n"),
        ]
        for name, scenario, stderr, stdout_end in cases:
            with self.subTest(name):
                self.scenario(scenario)
                run = self.run_program("run", "p")
                self.assertEqual((run.code, run.stderr), (1, stderr + "\n"))
                self.assertTrue(run.stdout.endswith(stdout_end), run.stdout)
                self.assertNotIn("{}", run.stdout)
        self.assertNotIn("POST /vandrel/v1/command/stop", self.request_lines())

    def test_a_job_refused_after_its_first_fetch(self):
        # The override answers only the second and later fetches of the job.
        scenario = one_job()
        scenario["overrides"] = [
            {"method": "GET", "path": JOB, "times": 1, "status": 200,
             "body": {"name": "42", "command": "plan_task", "node_count": 1,
                      "options": {"task": "t"},
                      "status": [{"state": "running", "enter_time": sc.START}]}},
            {"method": "GET", "path": JOB, "status": 502,
             "body": {"kind": "quorvale.vandrel/gateway", "msg": "Bad gateway."}},
        ]
        self.scenario(scenario)
        run = self.run_program("run", "p")
        self.assertEqual((run.code, run.stderr),
                         (1, "Couldn't retrieve plan job status: couldn't retrieve run_task job "
                             "status: quorvale.vandrel/gateway: Bad gateway.\n"))
        self.assertTrue(run.stdout.endswith(
            "Started run_task t\nNew job ID: 42\nNodes: 1\n\n"
            "Started on web01 ...\nStarted on web02 ...\n"), run.stdout)
        self.assertEqual(self.request_lines().count("GET " + JOB), 2)

    def test_a_page_that_is_not_json(self):
        self.scenario(sc.with_override(one_job(), method="GET", path=sc.EVENTS,
                                       body="<html>busy</html>"))
        run = self.run_program("run", "p")
        self.assertEqual(run.code, 1)
        self.assertEqual(run.stdout, HEAD)
        self.assertEqual(run.stderr,
                         "Couldn't retrieve plan job status: Got an unexpected response from "
                         "%s%s\nHTTP 200\n<html>busy</html>\n" % (self.service.url, sc.EVENTS))

    def test_event_streams_the_run_cannot_read(self):
        cases = [
            ("event without a type", [{"details": {}}],
             "unknown object entry with key: type"),
            ("type that is not text", [{"type": 7, "details": {}}], "not a string"),
            ("event that is not an object", [7], "not an object"),
            ("plan start without details", [{"type": "plan_start"}],
             "unknown object entry with key: details"),
            ("message without its text", [sc.plan_event("out_message")],
             "unknown object entry with key: message"),
            ("plan name that is not text", [sc.plan_start(["p"])], "not a string"),
            ("whole seconds as an integer", [sc.plan_end("p", 12)], "not a double"),
            ("seconds as text", [sc.plan_end("p", "12")], "not a double"),
            ("job start without a job id", [sc.plan_event("task_start")],
             "unknown object entry with key: job-id"),
            ("job id as text", [sc.job_start("task_start", "42")], "not an integer"),
            ("job id with a fraction", [sc.job_start("task_start", 4.2)], "not an integer"),
            ("job id beyond an int", [sc.job_start("task_start", 2 ** 31)], "not an integer"),
            ("unknown type without a job id", [sc.plan_event("reboot_start")],
             "unknown object entry with key: job-id"),
            ("end without a result", [sc.plan_event("plan_finished")],
             "unknown object entry with key: result"),
            ("failure without details", [{"type": "plan_failed"}],
             "unknown object entry with key: details"),
        ]
        for name, events, message in cases:
            with self.subTest(name):
                self.scenario(sc.plan_scenario([events], jobs={"42": sc.quick_job()}))
                run = self.run_program("run", "p")
                self.assertEqual(run.code, 1)
                self.assertTrue(run.stderr.endswith(message + "\n"), run.stderr)
                self.assertTrue(run.stdout.startswith(HEAD), run.stdout)
                self.assertNotIn("GET /vandrel/v1/jobs/42", self.request_lines())

    def test_pages_and_replies_the_run_cannot_read(self):
        cases = [
            ("page without a next link",
             sc.with_override(sc.plan_scenario([]), method="GET", path=sc.EVENTS,
                              body={"items": [sc.message("read first")]}),
             "unknown object entry with key: next-events", HEAD + "Message: read first\n"),
            ("page without items",
             sc.with_override(sc.plan_scenario([]), method="GET", path=sc.EVENTS,
                              body={"next-events": {"id": "x"}}),
             "unknown object entry with key: items", HEAD),
            ("items that are not a list",
             sc.with_override(sc.plan_scenario([]), method="GET", path=sc.EVENTS,
                              body={"items": {}, "next-events": {"id": "x"}}),
             "not an array", HEAD),
            ("plan command reply without a name",
             sc.with_override(sc.plan_scenario([]), method="POST", path=sc.PLAN_RUN,
                              status=201, body={"job": "p-7"}),
             "unknown object entry with key: name", "Starting plan job ...\n"),
            ("started job without a status",
             self.patched_job(status=[]), "The service sent a job without any status.",
             HEAD + "Started run_task package::install\nNew job ID: 42\nNodes: 2\n\n"),
            ("started job without the option it names",
             self.patched_job(options={"script": "x.sh"}),
             "unknown object entry with key: task", HEAD),
        ]
        for name, scenario, message, stdout in cases:
            with self.subTest(name):
                self.scenario(scenario)
                run = self.run_program("run", "p")
                self.assertEqual((run.code, run.stdout), (1, stdout))
                self.assertTrue(run.stderr.endswith(message + "\n"), run.stderr)

    @staticmethod
    def patched_job(**members):
        scenario = sc.plan_scenario([[sc.job_start("task_start", 42), sc.plan_finished({})]],
                                    jobs={"42": sc.task_job()})
        scenario["jobs"]["42"]["patch"] = members
        return scenario

    def test_missing_token(self):
        self.scenario(sc.plan_scenario([[sc.plan_finished({})]]))
        run = self.run_program("--token-file", self.home + "/nothing-here", "run", "p")
        self.assertEqual((run.code, run.stdout), (1, ""))
        self.assertEqual(run.stderr, "No credentials supplied. See `tarvik access --help` to "
                                     "learn how to request an access token from Ordalis.\n")
        self.assertEqual(self.requests(), [])


if __name__ == "__main__":
    main()
