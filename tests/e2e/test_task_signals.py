"""tarvik-task run: stopping the job on the first interrupt, ending on the second."""

import json
import signal

import task_scenarios as sc
from program_case import ProgramTestCase, main

STOP = "POST /vandrel/v1/command/stop"
CREATED = "New job ID: 93\n"


class TaskSignalTest(ProgramTestCase):
    PROGRAM = "task"

    def test_stop_refused_then_accepted(self):
        self.scenario(sc.endless_task("93", stop={"refuse": 1, "running": 2}))
        run = self.run_interrupted("run", "t", "--nodes", "web01,web02", after_output=CREATED)

        self.assertEqual(run.code, 130)
        self.assertEqual(run.stderr,
                         "Failed to contact server. Could not stop job. Trying again ...\n")
        after_creation = run.stdout.split(CREATED, 1)[1]
        self.assertEqual(after_creation.count("Stopping job 93 ...\n"), 2)
        self.assertIn("Stopping job 93 ...\nCompleting 2 running tasks ...\n", after_creation)
        self.assertTrue(run.stdout.endswith(
            "Finished on node web01\n"
            "  STDOUT:\n"
            "    done\n"
            "Skipped web02 because job was stopped\n"
            "\n"
            "Job 93 is stopped.\n"
            "Duration: 2 sec\n"), run.stdout)

        lines = self.request_lines()
        self.assertEqual(lines.count(STOP), 2)
        for request in self.requests():
            if request["path"].endswith("/command/stop"):
                self.assertEqual(request["body"], '{"job":"93"}')
        # No stop request after the accepted one; the footer reads the nodes once.
        self.assertEqual(lines[-1], "GET /vandrel/v1/jobs/93/nodes")
        self.assertEqual(lines.count("GET /vandrel/v1/jobs/93/nodes"), 1)
        self.assertEqual(len({r["conn"] for r in self.requests()}), 1)

    def test_what_an_accepted_stop_reports(self):
        cases = [
            ({"running": 1}, "Completing 1 running task ...\n"),
            ({"running": 0}, "No pending tasks\n"),
            ({"running": -1}, "No pending tasks\n"),
            ({"reply": {}}, "No pending tasks\n"),
        ]
        for stop, line in cases:
            with self.subTest(stop=stop):
                self.scenario(sc.endless_task("93", stop=stop))
                run = self.run_interrupted("run", "t", "--nodes", "web01,web02",
                                           after_output=CREATED)
                self.assertEqual((run.code, run.stderr), (130, ""))
                self.assertIn("Stopping job 93 ...\n" + line, run.stdout)
                self.assertIn("\nJob 93 is stopped.\n", run.stdout)

    def test_stop_with_json_output(self):
        self.scenario(sc.endless_task("93", stop={"running": 3}))
        run = self.run_interrupted("run", "t", "--nodes", "web01,web02", "--format", "json",
                                   after_output='"items": [', sig=signal.SIGTERM)

        self.assertEqual((run.code, run.stderr), (130, ""))
        document = json.loads(run.stdout)
        self.assertEqual(document["state"], "stopped")
        self.assertEqual([(i["name"], i["state"], i["results"]) for i in document["items"]],
                         [("web01", "finished", {"_output": "done"}), ("web02", "skipped", None)])
        self.assertTrue(run.stdout.endswith("}"))
        self.assertNotIn("Stopping", run.stdout)

    def test_a_job_that_finishes_after_an_interrupt_still_exits_130(self):
        self.scenario(sc.endless_task("93", stop={"then": [
            {"state": "finished", "nodes": [sc.node("web01", "finished"),
                                            sc.node("web02", "finished")]}]}))
        run = self.run_interrupted("run", "t", "--nodes", "web01,web02", after_output=CREATED)
        self.assertEqual(run.code, 130)
        self.assertIn("\nJob completed. 2/2 nodes succeeded.\n", run.stdout)

    def test_two_interrupts(self):
        self.scenario(sc.endless_task("93", stop={"refuse": 1000}))
        process = self.spawn("run", "t", "--nodes", "web01,web02")
        self.interrupt(process, after_output=CREATED)
        self.interrupt(process, after_output="Stopping job 93 ...\n")
        run = self.finish(process)

        self.assertEqual(run.code, 130)
        self.assertNotIn("Duration", run.stdout)
        self.assertNotIn("is stopped", run.stdout)
        self.assertNotIn("GET /vandrel/v1/jobs/93/nodes", self.request_lines())


if __name__ == "__main__":
    main()
