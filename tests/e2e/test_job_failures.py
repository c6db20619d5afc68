"""tarvik-job run: refused submissions and failures while following, human and JSON."""

import json
import os

import job_scenarios as sc
from program_case import TOKEN, LocalService, ProgramTestCase, main

DEPLOY = "/vandrel/v1/command/deploy"


class JobFailureTest(ProgramTestCase):
    PROGRAM = "job"

    def test_access_control_errors_on_submit(self):
        cases = [
            ({"kind": "quorvale.rbac/user-unauthenticated", "msg": "no token"},
             "No credentials supplied. See `tarvik access --help` to learn how to request an "
             "access token from Ordalis."),
            ({"kind": "quorvale.rbac/token-expired", "msg": "expired",
              "subject": {"login": "alice"}},
             "The provided token for alice has expired. Use `tarvik access login` to generate "
             "another."),
            ({"kind": "quorvale.rbac/token-expired", "msg": "expired"},
             "The provided token for user has expired. Use `tarvik access login` to generate "
             "another."),
            ({"kind": "quorvale.rbac/invalid-token", "msg": "bad"},
             "The provided token is invalid. Use `tarvik access login` to generate another."),
            ({"kind": "quorvale.rbac/token-revoked", "msg": "gone"},
             "The provided token is revoked. Use `tarvik access login` to generate another."),
            ({"kind": "quorvale.vandrel/forbidden", "msg": "Not allowed."},
             "quorvale.vandrel/forbidden: Not allowed."),
        ]
        for body, message in cases:
            with self.subTest(kind=body["kind"]):
                self.scenario(sc.with_override(sc.finished_job("81"), method="POST",
                                               path=DEPLOY, status=401, body=body))
                human = self.run_program("run", "--nodes", "web01")
                self.assertEqual(human.code, 1)
                self.assertEqual(human.stdout, "Starting deployment ...\n")
                self.assertEqual(human.stderr, "Failed to submit job: %s\n" % message)

                document = self.run_program("run", "--nodes", "web01", "--format", "json")
                self.assertEqual(document.code, 1)
                self.assertEqual(document.stdout,
                                 '{\n  "error": %s\n}' % json.dumps(body, separators=(",", ":")))
                self.assertEqual(document.stderr, "Failed to submit job: %s\n" % message)
                self.assertEqual(self.request_lines(), ["POST " + DEPLOY] * 2)

    def test_bad_gateway_with_html(self):
        html = "<html><body>502 Bad Gateway</body></html>"
        self.scenario(sc.with_override(sc.finished_job("81"), method="POST", path=DEPLOY,
                                       status=502, body=html,
                                       headers={"Content-Type": "text/html"}))
        message = ("Got an unexpected response from %s%s\nHTTP 502\n%s"
                   % (self.service.url, DEPLOY, html))

        human = self.run_program("run", "--nodes", "web01")
        self.assertEqual(human.code, 1)
        self.assertEqual(human.stderr, "Failed to submit job: %s\n" % message)

        document = self.run_program("run", "--nodes", "web01", "--format", "json")
        self.assertEqual(document.code, 1)
        self.assertEqual(json.loads(document.stdout), {"error": message})
        self.assertTrue(document.stdout.startswith('{\n  "error": "Got an unexpected'))

    def test_no_service(self):
        run = self.run_program("--service-url", "https://127.0.0.1:9", "run", "--nodes", "web01",
                               "--format", "json")
        self.assertEqual(run.code, 1)
        self.assertTrue(run.stderr.startswith(
            "Failed to submit job: Request to 'https://127.0.0.1:9/vandrel/v1/command/deploy' "
            "failed: "), run.stderr)
        self.assertEqual(list(json.loads(run.stdout)), ["error"])

    def test_redirect_to_another_origin_keeps_the_token(self):
        elsewhere = LocalService(modules=["vandrel"], scenario={})
        elsewhere.start()
        self.addCleanup(elsewhere.stop)
        target = elsewhere.url + DEPLOY
        self.scenario(sc.with_override(sc.finished_job("81"), method="POST", path=DEPLOY,
                                       status=307, headers={"Location": target}))
        run = self.run_program("run", "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertEqual(run.stderr,
                         "Failed to submit job: Request to '%s%s' failed: refusing to follow a "
                         "redirect to another host: %s\n" % (self.service.url, DEPLOY, target))
        self.assertEqual(self.request_lines(), ["POST " + DEPLOY])
        self.assertEqual(elsewhere.requests(), [])

    def test_token_with_control_characters_is_not_sent(self):
        self.scenario(sc.finished_job("81"))
        token_file = os.path.join(self.home, "token-with-a-line-break")
        self.write_file(token_file, TOKEN + "\nX-Other: 1\n")
        run = self.run_program("--token-file", token_file, "run", "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertEqual(run.stderr, "The token in %s contains control characters; it cannot "
                                     "be sent.\n" % token_file)
        self.assertEqual(run.stdout, "")
        self.assertNotIn(TOKEN, run.stderr)
        self.assertEqual(self.requests(), [])

    def test_failure_while_following(self):
        scenario = sc.with_override(
            sc.endless_job("84"), method="GET", path="/vandrel/v1/jobs/84/events.*", status=500,
            body={"kind": "quorvale.vandrel/storage", "msg": "The event store is down."})

        self.scenario(scenario)
        human = self.run_program("run", "--nodes", "web01,web02")
        self.assertEqual(human.code, 1)
        self.assertTrue(human.stdout.endswith("New job created: 84\n"), human.stdout)
        self.assertEqual(human.stderr, "Couldn't retrieve job status: quorvale.vandrel/storage: "
                                       "The event store is down.\n")

        self.scenario(scenario)
        document = self.run_program("run", "--nodes", "web01,web02", "--format", "json")
        self.assertEqual(document.code, 1)
        self.assertTrue(document.stdout.endswith(
            '  "items": [\n'
            '  ],\n'
            '  "error": {"kind":"quorvale.vandrel/storage","msg":"The event store is down."}\n'
            '}'), document.stdout)
        parsed = json.loads(document.stdout)
        self.assertEqual(list(parsed)[-1], "error")
        self.assertEqual(parsed["job_id"], "84")

    def test_nodes_request_fails_in_the_footer(self):
        self.scenario(sc.with_override(
            sc.finished_job("81"), method="GET", path="/vandrel/v1/jobs/81/nodes", status=503,
            body={"kind": "quorvale.vandrel/unavailable", "msg": "Try later."}))
        run = self.run_program("run", "--nodes", "web01,web02")
        self.assertEqual(run.code, 1)
        self.assertEqual(run.stderr, "Couldn't retrieve node status: "
                                     "quorvale.vandrel/unavailable: Try later.\n")
        self.assertTrue(run.stdout.endswith(
            "Finished tarvik run on web02 - Success!\n"
            "    Resource events: 0 failed 0 changed 25 unchanged 0 skipped 0 noop\n"), run.stdout)
        self.assertEqual(self.request_lines()[-1], "GET /vandrel/v1/jobs/81/nodes")

    def test_malformed_replies_keep_the_document_valid(self):
        # A job reply without "events": the run ends with the JSON library's message, and
        # the JSON document is still closed with the error.
        scenario = sc.finished_job("81")
        scenario["jobs"]["81"]["patch"] = {"events": None}
        self.scenario(scenario)
        document = self.run_program("run", "--nodes", "web01", "--format", "json")
        self.assertEqual(document.code, 1)
        self.assertNotEqual(document.stderr, "")
        parsed = json.loads(document.stdout)
        self.assertEqual(list(parsed), ["error"])
        self.assertEqual(parsed["error"], document.stderr.rstrip("\n"))

        # An error reply whose "kind" is not a string: the same, on submission.
        self.scenario(sc.with_override(sc.finished_job("81"), method="POST", path=DEPLOY,
                                       status=400, body={"kind": 7, "msg": "odd"}))
        document = self.run_program("run", "--nodes", "web01", "--format", "json")
        self.assertEqual(document.code, 1)
        self.assertNotEqual(document.stderr, "")
        self.assertEqual(json.loads(document.stdout), {"error": document.stderr.rstrip("\n")})

    def test_bad_time_in_a_reply_is_reported(self):
        # A status time the program cannot convert must end with a message, not a crash.
        scenario = sc.finished_job("81")
        scenario["jobs"]["81"]["patch"] = {"status": [
            {"state": "running", "enter_time": sc.START},
            {"state": "finished", "enter_time": "not a time"}]}
        self.scenario(scenario)
        run = self.run_program("run", "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertTrue(run.stdout.endswith("Success! 2/2 runs succeeded.\n"), run.stdout)
        self.assertEqual(run.stderr, "Cannot convert an invalid date or time\n")

if __name__ == "__main__":
    main()
