"""tarvik-job: the command line, help and version, and their exit codes."""

import json

import job_scenarios as sc
from program_case import ProgramTestCase, main

FORMAT_ERROR = "Validation Error: --format must be one of: human, json\n"


class JobCommandLineTest(ProgramTestCase):
    PROGRAM = "job"

    def test_command_line_errors(self):
        cases = [
            (["run", "--nodes", "web01", "--noop", "--no-noop"], 2, "",
             "Validation Error: --noop and --no-noop are mutually exclusive flags. Specify at "
             "most one of them.\n"),
            (["run", "--nodes", "web01", "--format", "xml"], 2, "", FORMAT_ERROR),
            (["show", "--format", "yaml"], 2, "", FORMAT_ERROR),
            (["show", "--job-type", "plan"], 2, "",
             "Validation Error: --job-type must be either tarvik or task\n"),
            (["--url", "https://a.example", "--service-url", "https://b.example", "run",
              "--nodes", "web01"], 2, "",
             "Validation Error: Please only use the --service-url option. It does the same\n"
             "as --url, which is only supported for legacy purposes.\n"),
            (["run", "--nodes", "web01", "--concurrency", "abc"], 2,
             "Flag 'concurrency' expects a value of type integer\n", "Invalid flag.\n"),
            (["run", "--nodes", "web01", "--noop=maybe"], 1,
             "Flag 'noop' expects a value of 'true' or 'false'\n",
             "Failed to parse the command line input.\n"),
            (["deploy"], 1, "Unknown action: deploy\n",
             "Failed to parse the command line input.\n"),
            (["run"], 1, "",
             "Validation Error: Found no targets. Specify a single target with --nodes, "
             "--query, or --node-group.\n"),
            (["run", "--nodes", "web01", "--node-group", "it's"], 1, "",
             "Validation Error: Found multiple targets `--nodes web01 --node-group "
             "'it'\\''s'`. Specify a single target with --nodes, --query, or --node-group.\n"),
            (["run", "--nodes", "@/nonexistent/targets"], 1, "",
             "Validation Error: nodes file /nonexistent/targets does not exist.\n"),
        ]
        self.scenario(sc.finished_job("81"))
        for args, code, stdout, stderr in cases:
            with self.subTest(args=args):
                run = self.run_program(*args)
                self.assertEqual(run.code, code)
                self.assertEqual(run.stdout, stdout)
                self.assertEqual(run.stderr, stderr)
        self.assertEqual(self.requests(), [])

    def test_chained_actions_run_the_first_with_its_own_flags(self):
        # Neither action is chainable: the first one runs, with the flags given to it, and
        # the framework names it as it skips the rest.
        skipped = "Skipping the following actions; 'run' is not chainable.\n"
        cases = [
            (["run", "--nodes", "web01,web02", "--noop", "+", "run", "--nodes", "web03"],
             '{"noop":true,"environment":"","enforce_environment":false,'
             '"scope":{"nodes":["web01","web02"]}}'),
            (["run", "--nodes", "web01,web02", "+", "show"],
             '{"environment":"","enforce_environment":false,'
             '"scope":{"nodes":["web01","web02"]}}'),
            (["run", "--nodes", "web01,web02", "--concurrency", "5", "_then", "run", "--nodes",
              "web03"],
             '{"environment":"","enforce_environment":false,'
             '"scope":{"nodes":["web01","web02"]},"concurrency":5}'),
            # A later action's --concurrency is not the setting of the one that runs.
            (["run", "--nodes", "web01,web02", ";", "run", "--nodes", "web03", "--concurrency",
              "5"],
             '{"environment":"","enforce_environment":false,'
             '"scope":{"nodes":["web01","web02"]}}'),
        ]
        for args, body in cases:
            with self.subTest(args=args):
                self.scenario(sc.finished_job("81"))
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stderr), (0, ""))
                self.assertTrue(run.stdout.startswith("Starting deployment ...\n"), run.stdout)
                self.assertTrue(run.stdout.endswith("Duration: 3 sec\n" + skipped), run.stdout)
                deploys = [r for r in self.requests() if r["path"].endswith("/command/deploy")]
                self.assertEqual([r["body"] for r in deploys], [body])

        self.scenario(sc.finished_job("81"))
        run = self.run_program("run", "--nodes", "web01,web02", "--format", "json", "+", "run",
                               "--nodes", "web03")
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertTrue(run.stdout.endswith("}" + skipped), run.stdout)
        document = json.loads(run.stdout[:-len(skipped)])
        self.assertEqual(document["state"], "finished")

        self.scenario(sc.finished_job("81"))
        run = self.run_program("show", "81", "--format", "json", "+", "run", "--nodes", "web01")
        self.assertEqual((run.code, run.stderr), (0, ""))
        skipped = "Skipping the following actions; 'show' is not chainable.\n"
        self.assertTrue(run.stdout.endswith("}" + skipped), run.stdout)
        self.assertEqual(json.loads(run.stdout[:-len(skipped)])["job_id"], "81")
        self.assertNotIn("POST /vandrel/v1/command/deploy", self.request_lines())

    def test_no_action(self):
        run = self.run_program()
        self.assertEqual(run.code, 0)
        self.assertEqual(run.stdout,
                         'No action specified. See "tarvik job --help" for available actions.\n')

    def test_version(self):
        run = self.run_program("--version")
        self.assertEqual((run.code, run.stdout, run.stderr),
                         (0, "tarvik job version - 2.5.4\n", ""))

    def test_global_help(self):
        run = self.run_program("--help")
        self.assertEqual(run.code, 0)
        self.assertEqual(run.stderr, "")
        self.assertTrue(run.stdout.startswith(
            "Usage: tarvik job <action> [flags]\n\nGlobal options:\n"
            + "   -h".ljust(36) + "\n"
            + "  --help".ljust(36) + "Show this message\n"), run.stdout)
        self.assertIn("\n" + "  --service-url <str>".ljust(36) + "The URL of the Vandrel service "
                      "(config file\n" + " " * 36 + "setting)\n", run.stdout)
        self.assertIn("\n" + "  --environment <str>".ljust(36) + "\n"
                      + "   -e <str>".ljust(36) + "Sets the environment for a job.",
                      run.stdout)
        self.assertNotIn("--url", run.stdout)
        self.assertIn("\n\nActions:\n  run                               ", run.stdout)
        self.assertIn("https://docs.example.com/", run.stdout)
        self.assertTrue(run.stdout.endswith(
            '\nFor action specific help run "tarvik job <action> --help"\n\n'), run.stdout)

    def test_action_help(self):
        run = self.run_program("run", "--help")
        self.assertEqual(run.code, 0)
        self.assertIn("\nUsage: tarvik job run --nodes <nodes> | --query <qxl-query> | "
                      "--node-group <node-group UUID> [--environment <environment>] "
                      "[--description <description>] [--noop | -no-noop]\n"
                      "  run specific flags:\n", run.stdout)
        self.assertIn("  --concurrency <int>", run.stdout)
        self.assertIn('"example\\.com"}\' Eg.', run.stdout)

        run = self.run_program("show", "--help")
        self.assertEqual(run.code, 0)
        self.assertTrue(run.stdout.startswith(
            "Shows status and details of jobs, whether complete or in-progress.\n"
            "Usage: tarvik job show [<job>]\n  show specific flags:\n"), run.stdout)


if __name__ == "__main__":
    main()
