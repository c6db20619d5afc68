"""tarvik-task: the command line, help and version, their exit codes, and output that cannot
be written."""

import json
import os

import task_scenarios as sc
from program_case import BAD_DESCRIPTOR, BROKEN_PIPE, CLOSED, NO_SPACE, ProgramTestCase, main

TOO_FEW = ("Validation Error: You supplied too few arguments to the task command. task-name is "
           "required\n")


class TaskCommandLineTest(ProgramTestCase):
    PROGRAM = "task"

    def test_command_line_errors(self):
        cases = [
            (["run"], 2, "", TOO_FEW),
            (["run", "--nodes", "web01"], 2, "", TOO_FEW),
            (["run", "t", "--nodes", "web01", "--format", "xml"], 2, "",
             "Validation Error: --format must be one of: human, json\n"),
            (["--url", "https://a.example", "--service-url", "https://b.example", "run", "t",
              "--nodes", "web01"], 2, "",
             "Validation Error: Please only use the --service-url option. It does the same\n"
             "as --url, which is only supported for legacy purposes.\n"),
            (["run", "t", "--nodes", "web01", "--concurrency", "2"], 1,
             "Unknown flag: concurrency\n", "Failed to parse the command line input.\n"),
            (["deploy"], 1, "Unknown action: deploy\n",
             "Failed to parse the command line input.\n"),
            (["run", "t"], 1, "",
             "Validation Error: Found no targets. Specify a single target with --nodes, "
             "--query, or --node-group.\n"),
            (["run", "t", "--nodes", "web01", "--query", "nodes {}"], 1, "",
             "Validation Error: Found multiple targets `--nodes web01 --query 'nodes {}'`. "
             "Specify a single target with --nodes, --query, or --node-group.\n"),
        ]
        self.scenario(sc.finished_task("91"))
        for args, code, stdout, stderr in cases:
            with self.subTest(args=args):
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stdout, run.stderr), (code, stdout, stderr))
        self.assertEqual(self.requests(), [])

    def test_version_help_and_no_action(self):
        run = self.run_program("--version")
        self.assertEqual((run.code, run.stdout, run.stderr),
                         (0, "tarvik task version - 2.5.4\n", ""))

        run = self.run_program()
        self.assertEqual((run.code, run.stdout),
                         (0, 'No action specified. See "tarvik task --help" for available '
                             'actions.\n'))

        run = self.run_program("show", "--help")
        self.assertEqual(run.code, 0)
        self.assertTrue(run.stdout.startswith(
            "Shows a list of your permitted tasks if no task name is provided. Use `show "
            "<task-name>` to view details and parameters for a specific task. Use `show "
            "\u2014all` to view a list of all installed tasks.\n"
            "Usage: tarvik task show [<task-name>]\n"), run.stdout)

        run = self.run_program("--help")
        self.assertEqual(run.code, 0)
        self.assertIn("Use `show \u2014all` to", run.stdout)
        self.assertNotIn("--url", run.stdout)

    def test_the_first_action_runs_with_its_own_flags(self):
        skipped = "Skipping the following actions; 'run' is not chainable.\n"
        cases = [
            (["run", "t", "--nodes", "web01", "--noop", "+", "run", "u", "--nodes", "web02"],
             '{"noop":true,"scope":{"nodes":["web01"]},"task":"t","params":{}}'),
            (["run", "t", "a=1", "--nodes", "web01", ";", "run", "u", "--noop", "--nodes",
              "web02", "--format", "json"],
             '{"noop":false,"scope":{"nodes":["web01"]},"task":"t","params":{"a":1}}'),
            # A word after the task's arguments that names an action ends them.
            (["run", "t", "--nodes", "web01", "show"],
             '{"noop":false,"scope":{"nodes":["web01"]},"task":"t","params":{}}'),
        ]
        for args, body in cases:
            with self.subTest(args=args):
                self.scenario(sc.finished_task("91"))
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stderr), (0, ""))
                self.assertTrue(run.stdout.startswith("Starting job ...\n"), run.stdout)
                self.assertTrue(run.stdout.endswith("Duration: 2 sec\n" + skipped), run.stdout)
                tasks = [r["body"] for r in self.requests() if r["path"] == sc.TASK]
                self.assertEqual(tasks, [body])

    def test_output_that_cannot_be_written(self):
        device = self.full_device()
        cases = [
            (["run", "t", "--nodes", "web01,web02"], "GET /vandrel/v1/jobs/91/nodes"),
            (["run", "t", "--nodes", "web01,web02", "--format", "json"],
             "GET /vandrel/v1/jobs/91/events?start=4"),
            (["show"], "GET /vandrel/v1/tasks"),
            (["--version"], None),
        ]
        for args, last_request in cases:
            with self.subTest(args=args):
                scenario = sc.finished_task("91")
                scenario.update(sc.catalogue())
                self.scenario(scenario)
                run = self.run_program(*args, stdout=device)
                self.assertEqual((run.code, run.stderr), (1, NO_SPACE))
                lines = self.request_lines()
                self.assertEqual(lines[-1] if lines else None, last_request)

        self.scenario(sc.catalogue())
        run = self.run_program("show", stdout=CLOSED)
        self.assertEqual((run.code, run.stderr), (1, BAD_DESCRIPTOR))

    def test_a_pipe_without_reader(self):
        self.scenario(sc.finished_task("91"))
        reader, writer = os.pipe()
        os.close(reader)
        try:
            run = self.run_program("run", "t", "--nodes", "web01,web02", "--format", "json",
                                   stdout=writer, ignore_sigpipe=True)
        finally:
            os.close(writer)
        self.assertEqual((run.code, run.stderr), (1, BROKEN_PIPE))
        # The job is still followed to its end.
        self.assertEqual(json.loads(self.requests()[0]["body"])["task"], "t")
        self.assertEqual(self.request_lines()[-1], "GET /vandrel/v1/jobs/91/events?start=4")


if __name__ == "__main__":
    main()
