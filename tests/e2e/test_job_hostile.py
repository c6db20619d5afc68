"""tarvik-job against a service that sends numbers at the limits of their type and
answers with redirects: defined output, the usual exit codes."""

import json

import job_scenarios as sc
from program_case import TOKEN, ProgramTestCase, main

DEPLOY = "/vandrel/v1/command/deploy"
INT_MAX = 2**31 - 1
INT_MIN = -2**31

# Node results whose counts sit at the 32-bit limits, and the exact unchanged and noop
# counts the programs derive from them (total - failed - changed - skipped and
# out_of_sync - failed - changed).
EXTREMES = [
    ("web01", sc.metrics(failed=INT_MIN, total=INT_MAX), 4294967295, 2147483648),
    ("web02", sc.metrics(failed=INT_MIN, changed=INT_MIN, skipped=INT_MIN, total=INT_MIN,
                         out_of_sync=INT_MIN), 4294967296, 2147483648),
    ("web03", sc.metrics(failed=INT_MAX, changed=INT_MAX, skipped=INT_MAX, total=INT_MIN,
                         out_of_sync=INT_MIN), -8589934589, -6442450942),
]


def resource_line(metrics, unchanged, noop):
    return ("    Resource events: %d failed %d changed %d unchanged %d skipped %d noop\n"
            % (metrics["failed"], metrics["changed"], unchanged, metrics["skipped"], noop))


def json_metrics(metrics, unchanged, noop):
    return {"failed": metrics["failed"], "changed": metrics["changed"],
            "skipped": metrics["skipped"], "unchanged": unchanged, "noop": noop}


def extreme_job(name, end_state):
    """The first node finishes, the others fail, all with counts at the limits; the job
    ends in `end_state`."""
    nodes = [sc.node(n, "finished" if i == 0 else "failed", metrics=m,
                     **{"report-url": sc.report(n, name)})
             for i, (n, m, _, _) in enumerate(EXTREMES)]
    events = [{"type": "node_finished" if i == 0 else "node_failed",
               "details": {"node": n, "detail": {"metrics": m,
                                                 "report-url": sc.report(n, name)}}}
              for i, (n, m, _, _) in enumerate(EXTREMES)]
    return {
        "deploy": {"job": name},
        "jobs": {name: {
            "timestamp": sc.START,
            "options": {"environment": "production", "target": "web01, web02, web03",
                        "concurrency": 0},
            "nodes": [sc.node(n, "new") for n, _, _, _ in EXTREMES],
            "timeline": [{"states": ["running", end_state], "events": events,
                          "nodes": nodes}],
        }},
    }


class JobHostileServiceTest(ProgramTestCase):
    PROGRAM = "job"
    MODULES = ("vandrel", "generic")

    def test_run_prints_exact_counts_at_the_limits(self):
        for end_state, code in (("finished", 0), ("failed", 1)):
            with self.subTest(end_state=end_state):
                self.scenario(extreme_job("91", end_state))
                human = self.run_program("run", "--nodes", "web01,web02,web03")
                self.assertEqual(human.code, code)
                self.assertEqual(human.stderr, "")
                for name, metrics, unchanged, noop in EXTREMES:
                    self.assertIn(resource_line(metrics, unchanged, noop), human.stdout)

                self.scenario(extreme_job("91", end_state))
                document = self.run_program("run", "--nodes", "web01,web02,web03",
                                            "--format", "json")
                self.assertEqual(document.code, code)
                self.assertEqual(document.stderr, "")
                items = json.loads(document.stdout)["items"]
                self.assertEqual([item["metrics"] for item in items],
                                 [json_metrics(m, u, n) for _, m, u, n in EXTREMES])

    def test_show_prints_exact_counts_at_the_limits(self):
        self.scenario(extreme_job("92", "failed"))
        human = self.run_program("show", "92")
        self.assertEqual(human.code, 0)
        self.assertEqual(human.stderr, "")
        for name, metrics, unchanged, noop in EXTREMES:
            self.assertIn("%s\n%s" % (name, resource_line(metrics, unchanged, noop)),
                          human.stdout)

        document = self.run_program("show", "92", "--format", "json")
        self.assertEqual(document.code, 0)
        self.assertEqual(document.stderr, "")
        items = json.loads(document.stdout)["items"]
        # Failed nodes come first, the finished one after them.
        expected = {n: json_metrics(m, u, o) for n, m, u, o in EXTREMES}
        self.assertEqual({item["name"]: item["metrics"] for item in items}, expected)
        self.assertEqual([item["name"] for item in items], ["web02", "web03", "web01"])

    def test_a_redirect_to_the_same_service_is_followed(self):
        # A deploy answered once with 307 to the same URL: the POST is sent again, body and
        # token included, and the run goes on as usual.
        self.scenario(sc.with_override(sc.finished_job("81"), method="POST", path=DEPLOY,
                                       status=307, times=1,
                                       headers={"Location": self.service.url + DEPLOY}))
        run = self.run_program("run", "--nodes", "web01,web02")
        self.assertEqual(run.code, 0, run.stderr)
        self.assertIn("Success! 2/2 runs succeeded.\n", run.stdout)
        posts = [r for r in self.requests() if r["method"] == "POST"]
        self.assertEqual(len(posts), 2)
        self.assertEqual(posts[0]["body"], posts[1]["body"])
        self.assertEqual([self.header(r, "X-Authentication") for r in posts], [TOKEN, TOKEN])

        # A job request answered once with 302 and a path on the same service.
        self.scenario(sc.with_override(sc.finished_job("81"), method="GET",
                                       path="/vandrel/v1/jobs/81", status=302, times=1,
                                       headers={"Location": "/vandrel/v1/jobs/81"}))
        show = self.run_program("show", "81", "--format", "json")
        self.assertEqual(show.code, 0, show.stderr)
        self.assertEqual(json.loads(show.stdout)["job_id"], "81")
        self.assertEqual(self.request_lines()[:2], ["GET /vandrel/v1/jobs/81"] * 2)
        self.assertEqual([self.header(r, "X-Authentication") for r in self.requests()[:2]],
                         [TOKEN, TOKEN])

    def test_a_redirect_loop_ends_with_an_error(self):
        # The job request leads into a loop of redirects: the program gives up after its
        # limit with a message and exit code 1.
        self.scenario(sc.with_override(sc.finished_job("81"), method="GET",
                                       path="/vandrel/v1/jobs/81", status=302,
                                       headers={"Location": "/loop"}))
        show = self.run_program("show", "81")
        self.assertEqual(show.code, 1)
        self.assertEqual(show.stdout, "")
        self.assertTrue(show.stderr.startswith(
            "Request to '%s/vandrel/v1/jobs/81' failed: " % self.service.url), show.stderr)
        self.assertIn("redirect", show.stderr.lower())
        loops = [line for line in self.request_lines() if line == "GET /loop"]
        self.assertEqual(len(loops), 10)

        # While following a run: the JSON document still ends with the error.
        scenario = sc.finished_job("81")
        scenario["jobs"]["81"]["patch"] = {"events": {"id": self.service.url + "/loop"}}
        self.scenario(scenario)
        document = self.run_program("run", "--nodes", "web01,web02", "--format", "json")
        self.assertEqual(document.code, 1)
        parsed = json.loads(document.stdout)
        self.assertEqual(list(parsed)[-1], "error")
        self.assertIn("redirect", parsed["error"].lower())
        self.assertTrue(document.stderr.startswith("Couldn't retrieve job status: "),
                        document.stderr)


if __name__ == "__main__":
    main()
