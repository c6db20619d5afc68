"""tarvik-plan run: the plan job's event stream and every job it starts, followed to the
plan's end."""

import plan_scenarios as sc
import task_scenarios
from program_case import ProgramTestCase, main

HEAD = "Starting plan job ...\nNew Plan Job ID: p-7\n\n"


def quick_job_lines(job_id, started):
    """What a plan step's job that had already finished prints, with the empty line after
    it."""
    return ("%s\n"
            "New job ID: %s\n"
            "Nodes: 1\n"
            "\n"
            "Finished on node web01\n"
            "\n"
            "Job completed. 1/1 nodes succeeded.\n"
            "Duration: 0 sec\n"
            "\n" % (started, job_id))


EVERY_EVENT = (
    HEAD
    + "Started plan deploy_app\n"
    "Message: Deploying to 2 nodes\n"
    "Started run_task package::install\n"
    "New job ID: 42\n"
    "Nodes: 2\n"
    "\n"
    "Started on web01 ...\n"
    "Started on web02 ...\n"
    "Finished on node web01\n"
    "  version : 2.4\n"
    "Finished on node web02\n"
    "  version : 2.4\n"
    "\n"
    "Job completed. 2/2 nodes succeeded.\n"
    "Duration: 1 sec\n"
    "\n"
    + quick_job_lines(43, "Started run_script deploy.sh")
    + quick_job_lines(44, "Started run_command /opt/webapp/bin/restart")
    + quick_job_lines(45, "Started upload_file /srv/app.tar.gz")
    + quick_job_lines(46, "Started wait_until_available")
    + quick_job_lines(47, "Started apply_prep")
    + quick_job_lines(48, "Started apply")
    + "Finished plan deploy_app (12 sec)\n"
    "\n"
    "\n"
    "{\n"
    '    "version": "1.10",\n'
    '    "nodes": [\n'
    '        "web01",\n'
    '        "web02"\n'
    "    ],\n"
    '    "steps": {\n'
    '        "done": 8\n'
    "    }\n"
    "}\n")


def every_event_scenario():
    return sc.plan_scenario(
        [[sc.plan_start("deploy_app"), sc.message("Deploying to 2 nodes"),
          sc.job_start("task_start", 42)],
         [],
         [sc.job_start("script_start", 43), sc.job_start("command_start", 44),
          sc.job_start("upload_start", 45), sc.job_start("wait_start", 46),
          sc.job_start("apply_prep_start", 47), sc.job_start("apply_start", 48),
          sc.plan_end("deploy_app", 12.0),
          sc.plan_finished({"version": "1.10", "nodes": ["web01", "web02"],
                            "steps": {"done": 8}}),
          # Not read: the plan has ended.
          sc.plan_start("after_the_end"), sc.job_start("task_start", 49)]],
        jobs={"42": sc.task_job("package::install"),
              "43": sc.quick_job(script="deploy.sh"),
              "44": sc.quick_job(command="/opt/webapp/bin/restart"),
              "45": sc.quick_job(source="/srv/app.tar.gz"),
              # The label says it all; a member the table does not name is not shown.
              "46": sc.quick_job(task="not shown"),
              "47": sc.quick_job(),
              "48": sc.quick_job(),
              "49": sc.quick_job()})


class PlanRunTest(ProgramTestCase):
    PROGRAM = "plan"

    def test_a_plan_that_finishes(self):
        self.scenario(every_event_scenario())
        run = self.run_program("-e", "staging", "run", "deploy_app", "nodes=web01,web02",
                               "--description", "nightly")
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertEqual(run.stdout, EVERY_EVENT)
        self.assertPlainText(run.stdout)

        quick = []
        for job_id in range(43, 49):
            quick += ["GET /vandrel/v1/jobs/%d" % job_id,
                      "GET /vandrel/v1/jobs/%d/events" % job_id,
                      "GET /vandrel/v1/jobs/%d/nodes" % job_id]
        self.assertEqual(self.request_lines(), [
            "POST /vandrel/v1/command/plan_run",
            "GET " + sc.EVENTS,
            "GET /vandrel/v1/jobs/42",
            "GET /vandrel/v1/jobs/42/events",
            "GET /vandrel/v1/jobs/42",
            "GET /vandrel/v1/jobs/42/events?start=2",
            "GET /vandrel/v1/jobs/42/nodes",
            "GET " + sc.EVENTS + "?page=1",
            "GET " + sc.EVENTS + "?page=2",
        ] + quick)
        requests = self.requests()
        self.assertEqual(requests[0]["body"],
                         '{"environment":"staging","description":"nightly",'
                         '"plan_name":"deploy_app","params":{"nodes":"web01,web02"}}')
        self.assertClientRequests(requests)

    def test_the_plans_end_decides_the_exit_code(self):
        failed_job = task_scenarios.failed_task("92")["jobs"]["92"]
        cases = [
            ("plan failed after a finished job", sc.plan_failed({"error": "step 2 failed"}),
             sc.task_job(), 1, '{\n    "error": "step 2 failed"\n}'),
            ("plan finished after a failed job", sc.plan_finished({}), failed_job, 0, "{}"),
        ]
        for name, end, started, code, result in cases:
            with self.subTest(name):
                self.scenario(sc.plan_scenario(
                    [[sc.plan_start("cleanup"), sc.job_start("task_start", 42)],
                     [end, sc.plan_start("after_the_end"), sc.job_start("task_start", 43)]],
                    jobs={"42": started, "43": sc.quick_job()}))
                run = self.run_program("run", "cleanup")
                self.assertEqual((run.code, run.stderr), (code, ""))
                self.assertTrue(run.stdout.endswith("Duration: 1 sec\n\n\n" + result + "\n"),
                                run.stdout)
                self.assertNotIn("after_the_end", run.stdout)
                self.assertNotIn("GET /vandrel/v1/jobs/43", self.request_lines())

    def test_the_result_and_the_duration_as_written(self):
        cases = [
            (sc.plan_finished(None), "null"),
            (sc.plan_finished("done"), '"done"'),
            (sc.plan_finished([]), "[]"),
            (sc.plan_finished([1, 2.5, True]), "[\n    1,\n    2.5,\n    true\n]"),
            (sc.plan_finished({"a": {}}), '{\n    "a": {}\n}'),
        ]
        for end, result in cases:
            with self.subTest(result=result):
                self.scenario(sc.plan_scenario([[end]]))
                run = self.run_program("run", "p")
                self.assertEqual((run.code, run.stderr, run.stdout),
                                 (0, "", HEAD + "\n" + result + "\n"))

        # Six significant digits, as a stream writes a double.
        durations = [(12.0, "12"), (2.5, "2.5"), (0.1234567, "0.123457"),
                     (1234567.0, "1.23457e+06"), (-1.0, "-1"), (0.0, "0")]
        self.scenario(sc.plan_scenario(
            [[sc.plan_end("p", seconds) for seconds, _ in durations] + [sc.plan_finished({})]]))
        run = self.run_program("run", "p")
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertEqual(run.stdout, HEAD + "".join(
            "Finished plan p (%s sec)\n\n" % text for _, text in durations) + "\n{}\n")

    def test_an_unknown_event_type_is_followed_as_a_job(self):
        self.scenario(sc.plan_scenario(
            [[sc.job_start("download_start", 49), sc.message("after"), sc.plan_finished({})]],
            jobs={"49": sc.quick_job(task="fetch")}))
        run = self.run_program("run", "p")
        self.assertEqual((run.code, run.stderr), (0, "Unknown event type: download_start\n"))
        self.assertEqual(run.stdout, HEAD + quick_job_lines(49, "Started ")
                         + "Message: after\n\n{}\n")
        self.assertIn("GET /vandrel/v1/jobs/49/nodes", self.request_lines())

    def test_each_wait_grows_from_100_ms(self):
        # The plan's own waits grow while its pages are empty; the job it then starts is
        # polled from 100 ms again.
        self.scenario(sc.plan_scenario(
            [[], [], [], [], [], [sc.job_start("task_start", 42)], [sc.plan_finished({})]],
            jobs={"42": sc.task_job(passes=4)}))
        run = self.run_program("run", "p")
        self.assertEqual(run.code, 0, run.stderr)

        plan_gaps = self.request_gaps(sc.EVENTS)
        self.assertEqual(len(plan_gaps), 6)
        self.assertGapsNear(plan_gaps, [0.1, 0.2, 0.4, 0.8, 1.0])
        # After the job: the plan's wait goes on from where it was, 1000 ms.
        self.assertGreaterEqual(plan_gaps[5], 1.0 - 0.02, plan_gaps)

        job_gaps = self.request_gaps("/vandrel/v1/jobs/42")
        self.assertEqual(len(job_gaps), 4)
        self.assertGapsNear(job_gaps, [0.1, 0.2, 0.4, 0.8])


if __name__ == "__main__":
    main()
