"""tarvik-plan run: an interrupt or termination signal ends the program at its next check
and leaves the plan running on the service."""

import signal

import plan_scenarios as sc
from program_case import ProgramTestCase, main

HEAD = "Starting plan job ...\nNew Plan Job ID: p-7\n\n"
LEFT_RUNNING = "The plan will continue running in the background...\n"


class PlanSignalTest(ProgramTestCase):
    PROGRAM = "plan"

    def test_a_signal_while_following(self):
        following_job = sc.plan_scenario(
            [[sc.plan_start("p"), sc.job_start("task_start", 42)]],
            jobs={"42": sc.endless_job()})
        # Only empty pages after the first one: the plan runs on.
        following_plan = sc.plan_scenario([[sc.plan_start("p")]])
        cases = [
            ("SIGINT in a started job", following_job, "Started on web01 ...\n", signal.SIGINT,
             HEAD + "Started plan p\nStarted run_task service::restart\nNew job ID: 42\n"
             "Nodes: 1\n\nStarted on web01 ...\n"),
            ("SIGTERM in a started job", following_job, "Started on web01 ...\n",
             signal.SIGTERM, None),
            ("SIGINT between plan pages", following_plan, "Started plan p\n", signal.SIGINT,
             HEAD + "Started plan p\n"),
            ("SIGTERM between plan pages", following_plan, "Started plan p\n", signal.SIGTERM,
             None),
        ]
        for name, scenario, after_output, sig, before in cases:
            with self.subTest(name):
                self.scenario(scenario)
                run = self.run_interrupted("run", "p", after_output=after_output, sig=sig)
                self.assertEqual((run.code, run.stderr), (130, ""))
                self.assertTrue(run.stdout.endswith(LEFT_RUNNING), run.stdout)
                if before is not None:
                    self.assertEqual(run.stdout, before + LEFT_RUNNING)
                lines = self.request_lines()
                # No stop request: the plan goes on; the job's footer is not reached.
                self.assertNotIn("POST /vandrel/v1/command/stop", lines)
                self.assertNotIn("GET /vandrel/v1/jobs/42/nodes", lines)

    def test_two_signals(self):
        self.scenario(sc.plan_scenario([[sc.job_start("task_start", 42)]],
                                       jobs={"42": sc.endless_job()}))
        process = self.spawn("run", "p")
        self.wait_for_output(process, "Started on web01 ...\n")
        process.send_signal(signal.SIGINT)
        process.send_signal(signal.SIGINT)
        run = self.finish(process)
        self.assertEqual((run.code, run.stderr), (130, ""))
        self.assertEqual(run.stdout.count(LEFT_RUNNING), 1)
        self.assertTrue(run.stdout.endswith(LEFT_RUNNING), run.stdout)
        self.assertNotIn("POST /vandrel/v1/command/stop", self.request_lines())


if __name__ == "__main__":
    main()
