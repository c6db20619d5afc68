"""tarvik-job run: a deploy job followed to its end, in human and JSON output."""

import json

import job_scenarios as sc
from program_case import ProgramTestCase, main


def table(rows):
    """The framed two-column table of a job's general information."""
    left = max(len(r[0]) for r in rows)
    right = max(len(r[1]) for r in rows)
    frame = "+-" + "-" * left + "-+-" + "-" * right + "-+\n"
    body = "".join("| %s | %s |\n" % (a.ljust(left), b.ljust(right)) for a, b in rows)
    return frame + body + frame


class JobRunTest(ProgramTestCase):
    PROGRAM = "job"

    def test_finished_job_human_output(self):
        self.scenario(sc.finished_job("81"))
        run = self.run_program("run", "--nodes", "web01,web02")

        self.assertEqual(run.code, 0)
        self.assertEqual(run.stderr, "")
        expected = (
            "Starting deployment ...\n"
            "\n"
            + table([("Job ID", "81"), ("Environment", "production"),
                     ("Target", "web01, web02"), ("Concurrency Limit", "None"), ("Nodes", "2")])
            + "\n"
            "New job created: 81\n"
            "Started tarvik run on web01 ...\n"
            "Started tarvik run on web02 ...\n"
            "Finished tarvik run on web01 - Success!\n"
            "    Resource events: 0 failed 2 changed 8 unchanged 0 skipped 0 noop\n"
            "    Report: https://console.example.test/reports/web01/81\n"
            "Finished tarvik run on web02 - Success!\n"
            "    Resource events: 0 failed 0 changed 25 unchanged 0 skipped 0 noop\n"
            "\n"
            "Success! 2/2 runs succeeded.\n"
            "Duration: 3 sec\n")
        self.assertEqual(run.stdout, expected)
        self.assertPlainText(run.stdout + run.stderr)

        self.assertEqual(self.request_lines(), [
            "POST /vandrel/v1/command/deploy",
            "GET /vandrel/v1/jobs/81",
            "GET /vandrel/v1/jobs/81/events",
            "GET /vandrel/v1/jobs/81",
            "GET /vandrel/v1/jobs/81/events?start=0",
            "GET /vandrel/v1/jobs/81",
            "GET /vandrel/v1/jobs/81/events?start=3",
            "GET /vandrel/v1/jobs/81",
            "GET /vandrel/v1/jobs/81/events?start=4",
            "GET /vandrel/v1/jobs/81/nodes",
        ])
        requests = self.requests()
        self.assertEqual(requests[0]["body"],
                         '{"environment":"","enforce_environment":false,'
                         '"scope":{"nodes":["web01","web02"]}}')
        self.assertClientRequests(requests)
        for request in requests:
            self.assertEqual(self.header(request, "Accept-Language"), "en;q=0.1")

    def test_failed_job_json_document(self):
        self.scenario(sc.failed_job("82"))
        run = self.run_program("run", "--nodes", "web01,web02,web03", "--format", "json",
                               "--noop")

        self.assertEqual(run.code, 1)
        self.assertEqual(run.stderr, "")
        expected = (
            '{\n'
            '  "job_id": "82",\n'
            '  "environment": "production",\n'
            '  "target": "web01, web02, web03",\n'
            '  "concurrency": 2,\n'
            '  "start_timestamp": "2026-01-05T10:00:00Z",\n'
            '  "items": [\n'
            '    {\n'
            '      "name": "web01", "state": "failed", "noop": true, "metrics": {"failed": 1, '
            '"changed": 0, "skipped": 0, "unchanged": 9, "noop": 0},\n'
            '      "report": "https://console.example.test/reports/web01/82"\n'
            '    }\n'
            '    ,\n'
            '    {\n'
            '      "name": "web02", "state": "errored", "noop": true, "detail": "boom"\n'
            '    }\n'
            '    ,\n'
            '    {\n'
            '      "name": "web03", "state": "skipped", "noop": true, '
            '"reason": "failed dependencies"\n'
            '    }\n'
            '  ],\n'
            '  "state": "failed",\n'
            '  "finish_timestamp": "2026-01-05T10:00:01Z"\n'
            '}')
        self.assertEqual(run.stdout, expected)
        json.loads(run.stdout)
        self.assertNotIn("GET /vandrel/v1/jobs/82/nodes", self.request_lines())
        self.assertEqual(self.requests()[0]["body"],
                         '{"noop":true,"environment":"","enforce_environment":false,'
                         '"scope":{"nodes":["web01","web02","web03"]}}')

    def test_failed_job_human_summary(self):
        self.scenario(sc.failed_job("82"))
        run = self.run_program("run", "--nodes", "web01,web02,web03")

        self.assertEqual(run.code, 1)
        self.assertIn("Tarvik run failed on web01\n"
                      "    Resource events: 1 failed 0 changed 9 unchanged 0 skipped 0 noop\n"
                      "    Report: https://console.example.test/reports/web01/82\n"
                      "Error running tarvik on web02: boom\n", run.stdout)
        self.assertTrue(run.stdout.endswith(
            "Skipped web03 due to failed dependencies\n"
            "\n"
            "Job failed. 2 runs failed, 1 run skipped, 0 runs succeeded.\n"
            "Duration: 1 sec\n"), run.stdout)
        self.assertIn("| Concurrency Limit | 2 ", run.stdout)

    def test_deprecation_notice(self):
        scenario = sc.finished_job("81")
        scenario["deploy"]["headers"] = {"X-Deprecation": "This endpoint goes away in 2027."}
        self.scenario(scenario)

        human = self.run_program("run", "--nodes", "web01,web02")
        self.assertEqual(human.code, 0)
        self.assertTrue(human.stdout.startswith(
            "Starting deployment ...\nThis endpoint goes away in 2027.\n\n+-"), human.stdout)

        self.scenario(scenario)
        document = self.run_program("run", "--nodes", "web01,web02", "--format", "json")
        self.assertEqual(document.code, 0)
        self.assertNotIn("goes away", document.stdout)
        self.assertEqual(json.loads(document.stdout)["state"], "finished")

    def test_options_reach_the_deploy_body(self):
        self.scenario(sc.finished_job("81"))
        run = self.run_program(
            "--environment", "staging", "run", "--query", "nodes { certname ~ \"web\" }",
            "--description", "nightly", "--concurrency", "3", "--no-enforce-environment",
            "--no-color")
        self.assertEqual(run.code, 0)
        self.assertEqual(self.requests()[0]["body"],
                         '{"environment":"staging","enforce_environment":false,'
                         '"description":"nightly","scope":{"query":"nodes { certname ~ \\"web\\" }"},'
                         '"concurrency":3}')

        self.scenario(sc.finished_job("81"))
        run = self.run_program("--environment", "staging", "run", "--node-group", "g-1")
        self.assertEqual(run.code, 0)
        self.assertEqual(self.requests()[0]["body"],
                         '{"environment":"staging","enforce_environment":true,'
                         '"scope":{"node_group":"g-1"}}')

    def test_nodes_from_a_file(self):
        self.scenario(sc.finished_job("81"))
        self.write_file(self.home + "/targets.txt", "web01\nweb02\n")
        run = self.run_program("run", "--nodes", "@" + self.home + "/targets.txt")
        self.assertEqual(run.code, 0)
        self.assertIn('"scope":{"nodes":["web01","web02"]}', self.requests()[0]["body"])

    def test_configuration_files(self):
        # The user's file overrides the global one; flags override both.
        self.write_global_config({"service-url": "https://192.0.2.1:1", "noop": True,
                                  "concurrency": 5, "environment": "staging"})
        self.write_user_config({"service-url": self.service.url + "//",
                                "cacert": self.service.ca_file, "environment": "production"})
        self.scenario(sc.finished_job("81"))
        run = self.run_program("run", "--nodes", "web01")
        self.assertEqual(run.code, 0, run.stderr)
        self.assertEqual(self.requests()[0]["path"], "/vandrel/v1/command/deploy")
        self.assertEqual(self.requests()[0]["body"],
                         '{"noop":true,"environment":"production","enforce_environment":true,'
                         '"scope":{"nodes":["web01"]},"concurrency":5}')
        self.assertIn("(noop)", run.stdout)

        self.scenario(sc.finished_job("81"))
        run = self.run_program("run", "--nodes", "web01", "--no-noop", "--concurrency", "1")
        self.assertEqual(run.code, 0, run.stderr)
        self.assertEqual(self.requests()[0]["body"],
                         '{"no_noop":true,"environment":"production","enforce_environment":true,'
                         '"scope":{"nodes":["web01"]},"concurrency":1}')
        self.assertNotIn("(noop)", run.stdout)

    def test_configuration_file_errors(self):
        cases = [
            ("not json", "Cannot parse config file. Invalid Json.\n"),
            ('{"options": {"concurrency": 2.5}}',
             "Error parsing config file at ~/.quorvale/client-tools/vandrel.conf: "
             "concurrency is type Object; expected type Integer\n"),
            ('{"options": {"no-noop": true}}',
             "Error in config file ~/.quorvale/client-tools/vandrel.conf:\n"
             "no-noop is specified. Please remove it.\n"),
        ]
        self.scenario(sc.finished_job("81"))
        for text, message in cases:
            with self.subTest(text=text):
                self.write_file(self.user_config_path, text)
                run = self.run_program("run", "--nodes", "web01")
                self.assertEqual(run.code, 1)
                self.assertEqual(run.stderr, message)
                self.assertEqual(run.stdout, "")
        self.assertEqual(self.requests(), [])

    def test_missing_token(self):
        self.scenario(sc.finished_job("81"))
        run = self.run_program("--token-file", self.home + "/nothing-here", "run",
                               "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertEqual(run.stderr, "No credentials supplied. See `tarvik access --help` to "
                                     "learn how to request an access token from Ordalis.\n")
        self.assertEqual(self.requests(), [])


if __name__ == "__main__":
    main()
