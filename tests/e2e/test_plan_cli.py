"""tarvik-plan: the start-up picture, the command line, help and version, their exit codes,
and output that cannot be written."""

import os

import plan_scenarios as sc
from program_case import BAD_DESCRIPTOR, CLOSED, NO_SPACE, ProgramTestCase, main

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "plan", "picture.txt")
TOO_FEW = ("Validation Error: You supplied too few arguments to the plan command. plan-name is "
           "required\n")
PARSE_FAILURE = "Failed to parse the command line input.\n"


class PlanCommandLineTest(ProgramTestCase):
    PROGRAM = "plan"

    def test_the_picture(self):
        with open(PICTURE, encoding="utf-8") as f:
            picture = f.read()
        # Neither the configuration nor the service is looked at: a broken configuration
        # file stays unread.
        self.write_file(self.user_config_path, "not json")
        self.scenario(sc.plan_scenario([[sc.plan_finished({})]]))
        run = self.run_program("plan", "plan", "plan", "plan")
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertEqual(run.stdout, picture)
        self.assertEqual(self.requests(), [])

        # Any other command line is parsed as usual.
        cases = [
            ["plan", "plan", "plan"],
            ["plan", "plan", "plan", "plan", "plan"],
            ["plan", "plan", "plan", "Plan"],
            ["plan", "plan", "plan", "plan "],
        ]
        for args in cases:
            with self.subTest(args=args):
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stdout, run.stderr),
                                 (1, "Unknown action: plan\n", PARSE_FAILURE))
        self.assertEqual(self.requests(), [])

    def test_four_arguments_that_are_a_run(self):
        self.scenario(sc.plan_scenario([[sc.plan_finished({})]]))
        run = self.run_program("run", "myplan", "a=1", "b=2")
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertEqual(run.stdout, "Starting plan job ...\nNew Plan Job ID: p-7\n\n\n{}\n")
        self.assertEqual(self.requests()[0]["body"],
                         '{"plan_name":"myplan","params":{"a":1,"b":2}}')

    def test_command_line_errors(self):
        cases = [
            (["run"], 2, "", TOO_FEW),
            (["run", "--description", "nightly"], 2, "", TOO_FEW),
            (["run", "p", "--format", "json"], 1, "Unknown flag: format\n", PARSE_FAILURE),
            (["run", "p", "--nodes", "web01"], 1, "Unknown flag: nodes\n", PARSE_FAILURE),
            (["show", "--format", "json"], 1, "Unknown flag: format\n", PARSE_FAILURE),
            (["deploy"], 1, "Unknown action: deploy\n", PARSE_FAILURE),
            (["--url", "https://a.example", "--service-url", "https://b.example", "run", "p"], 2,
             "", "Validation Error: Please only use the --service-url option. It does the same\n"
                 "as --url, which is only supported for legacy purposes.\n"),
        ]
        self.scenario(sc.plan_scenario([[sc.plan_finished({})]]))
        for args, code, stdout, stderr in cases:
            with self.subTest(args=args):
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stdout, run.stderr), (code, stdout, stderr))
        self.assertEqual(self.requests(), [])

    def test_version_help_and_no_action(self):
        run = self.run_program("--version")
        self.assertEqual((run.code, run.stdout, run.stderr),
                         (0, "tarvik plan version - 2.5.4\n", ""))

        run = self.run_program()
        self.assertEqual((run.code, run.stdout),
                         (0, 'No action specified. See "tarvik plan --help" for available '
                             'actions.\n'))

        run = self.run_program("run", "--help")
        self.assertEqual(run.code, 0)
        self.assertTrue(run.stdout.startswith(
            "Runs a Tarvik Plan. Supply plan parameters on the command-line in a "
            "param_name=param_val format or use --params to specify them as json.\n"
            "Usage: tarvik plan run <plan-name> [planarg=val] [planarg2=val2] [--params "
            "<params-json>] [--description <description>]\n"), run.stdout)

        run = self.run_program("--help")
        self.assertEqual(run.code, 0)
        self.assertIn("Use\n                                    `show \u2014all` to view",
                      run.stdout)
        self.assertNotIn("--url", run.stdout)

    def test_a_user_locale_the_system_does_not_have(self):
        # Such a locale is common over ssh (LC_CTYPE=UTF-8 from another system): the
        # messages stay English and every program runs as usual.
        for variables in ({"LC_ALL": "xx_YY.UTF-8"}, {"LC_ALL": "", "LC_CTYPE": "UTF-8"}):
            for program in ("job", "task", "plan"):
                with self.subTest(program=program, **variables):
                    run = self.run_program("--version", program=program, env=variables)
                    self.assertEqual((run.code, run.stdout, run.stderr),
                                     (0, "tarvik %s version - 2.5.4\n" % program, ""))
            with self.subTest("a plan run", **variables):
                self.scenario(sc.plan_scenario([[sc.plan_start("p"), sc.plan_finished({})]]))
                run = self.run_program("run", "p", env=variables)
                self.assertEqual((run.code, run.stderr), (0, ""))
                self.assertEqual(run.stdout, "Starting plan job ...\nNew Plan Job ID: p-7\n\n"
                                             "Started plan p\n\n{}\n")

    def test_the_first_action_runs_and_the_plans_end_ends_the_program(self):
        # The plan's end leaves at once: the later action is not even reported as skipped.
        self.scenario(sc.plan_scenario([[sc.plan_finished({})]]))
        run = self.run_program("run", "p", "--description", "first", "+", "show")
        self.assertEqual((run.code, run.stderr), (0, ""))
        self.assertTrue(run.stdout.endswith("\n{}\n"), run.stdout)
        self.assertEqual(self.requests()[0]["body"],
                         '{"description":"first","plan_name":"p","params":{}}')
        self.assertEqual(len(self.requests()), 2)

    def test_output_that_cannot_be_written(self):
        device = self.full_device()
        cases = [
            (sc.plan_finished({}), ["run", "p"], "GET " + sc.EVENTS),
            (sc.plan_failed({}), ["run", "p"], "GET " + sc.EVENTS),
            (sc.plan_finished({}), ["plan", "plan", "plan", "plan"], None),
            (sc.plan_finished({}), ["show"], "GET /vandrel/v1/plans"),
        ]
        for end, args, last_request in cases:
            with self.subTest(args=args, end=end["type"]):
                scenario = sc.plan_scenario([[end]])
                scenario.update(sc.catalogue())
                self.scenario(scenario)
                run = self.run_program(*args, stdout=device)
                self.assertEqual((run.code, run.stderr), (1, NO_SPACE))
                lines = self.request_lines()
                self.assertEqual(lines[-1] if lines else None, last_request)

        run = self.run_program("plan", "plan", "plan", "plan", stdout=CLOSED)
        self.assertEqual((run.code, run.stderr), (1, BAD_DESCRIPTOR))


if __name__ == "__main__":
    main()
