"""tarvik-job run: stopping a job on the first interrupt, ending on the second."""

import json
import signal

import job_scenarios as sc
from program_case import ProgramTestCase, main

STOP = "POST /vandrel/v1/command/stop"


class JobSignalTest(ProgramTestCase):
    PROGRAM = "job"

    def test_stop_refused_then_accepted(self):
        self.scenario(sc.endless_job("83", stop={"refuse": 1, "running": 2}))
        run = self.run_interrupted("run", "--nodes", "web01,web02",
                                   after_output="New job created: 83\n")

        self.assertEqual(run.code, 130)
        self.assertEqual(run.stderr,
                         "Failed to contact server. Could not stop job. Trying again ...\n")
        after_creation = run.stdout.split("New job created: 83\n", 1)[1]
        self.assertEqual(after_creation.count("Stopping job 83 ...\n"), 2)
        self.assertIn("Stopping job 83 ...\nCompleting 2 tarvik runs ...\n", after_creation)
        self.assertTrue(run.stdout.endswith(
            "Finished tarvik run on web01 - Success!\n"
            "    Resource events: 0 failed 0 changed 4 unchanged 0 skipped 0 noop\n"
            "Skipped web02 because job was stopped\n"
            "\n"
            "Job 83 is stopped.\n"
            "Duration: 2 sec\n"), run.stdout)

        lines = self.request_lines()
        self.assertEqual(lines.count(STOP), 2)
        for request in self.requests():
            if request["method"] == "POST" and request["path"].endswith("/stop"):
                self.assertEqual(request["body"], '{"job":"83"}')
        # No stop request after the accepted one; the footer reads the nodes once.
        self.assertEqual(lines[-1], "GET /vandrel/v1/jobs/83/nodes")
        self.assertEqual(lines.count("GET /vandrel/v1/jobs/83/nodes"), 1)

    def test_stop_with_json_output(self):
        self.scenario(sc.endless_job("83", stop={"running": 0}))
        run = self.run_interrupted("run", "--nodes", "web01,web02", "--format", "json",
                                   after_output='"items": [', sig=signal.SIGTERM)

        self.assertEqual(run.code, 130)
        document = json.loads(run.stdout)
        self.assertEqual(document["state"], "stopped")
        self.assertEqual([(i["name"], i["state"]) for i in document["items"]],
                         [("web01", "finished"), ("web02", "skipped")])
        self.assertEqual(document["items"][1]["reason"], "job stopping")
        self.assertTrue(run.stdout.endswith("}"))

    def test_finished_job_after_an_interrupt_still_exits_130(self):
        # The stop arrives, but the job finishes anyway: the footer reports success and the
        # exit code still tells that the run was interrupted.
        self.scenario(sc.endless_job("83", stop={"reply": {}, "then": [
            {"state": "finished", "nodes": [sc.node("web01", "finished"),
                                            sc.node("web02", "finished")]}]}))
        run = self.run_interrupted("run", "--nodes", "web01,web02",
                                   after_output="New job created: 83\n")
        self.assertEqual(run.code, 130)
        self.assertIn("No pending tarvik runs\n", run.stdout)
        self.assertIn("\nSuccess! 2/2 runs succeeded.\n", run.stdout)

    def test_two_interrupts(self):
        self.scenario(sc.endless_job("83", stop={"refuse": 100}))
        process = self.spawn("run", "--nodes", "web01,web02")
        self.interrupt(process, after_output="New job created: 83\n")
        self.interrupt(process, after_output="Stopping job 83 ...\n")
        run = self.finish(process)

        self.assertEqual(run.code, 130)
        self.assertNotIn("Duration", run.stdout)
        self.assertNotIn("is stopped", run.stdout)
        self.assertNotIn("GET /vandrel/v1/jobs/83/nodes", self.request_lines())


if __name__ == "__main__":
    main()
