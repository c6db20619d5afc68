"""tarvik-job run on a terminal: colour and the waiting spinner; none of it when piped."""

import job_scenarios as sc
from program_case import ESC, RED, RESET, YELLOW, ProgramTestCase, main


class JobTerminalTest(ProgramTestCase):
    PROGRAM = "job"

    def test_colour_and_spinner_on_a_terminal(self):
        scenario = sc.finished_job("81")
        scenario["deploy"]["headers"] = {"X-Deprecation": "This endpoint goes away in 2027."}
        self.scenario(scenario)
        run = self.run_in_terminal("run", "--nodes", "web01,web02")
        self.assertEqual(run.code, 0)
        self.assertIn("Starting deployment ...\r\n" + YELLOW + "This endpoint goes away in 2027.",
                      run.stdout)
        self.assertSpinner(run.stdout)
        self.assertIn(ESC + "[", run.stdout)
        self.assertIn("Success! 2/2 runs succeeded.", run.stdout)
        green = run.stdout.split("Success! 2/2 runs succeeded.")[0].rsplit(ESC, 1)[-1]
        self.assertEqual(green, "[92m")

    def test_failure_in_red_on_a_terminal(self):
        run = self.run_in_terminal("run")
        self.assertEqual(run.code, 1)
        self.assertEqual(run.stdout, RED + "Validation Error: Found no targets. Specify a "
                         "single target with --nodes, --query, or --node-group." + RESET + "\r\n")

    def test_no_colour_flag_on_a_terminal(self):
        self.scenario(sc.finished_job("81"))
        run = self.run_in_terminal("--no-color", "run", "--nodes", "web01,web02")
        self.assertEqual(run.code, 0)
        self.assertNotIn(ESC, run.stdout)
        self.assertIn("/\r", run.stdout)

    def test_script_mode_when_piped(self):
        self.scenario(sc.finished_job("81"))
        run = self.run_program("run", "--nodes", "web01,web02")
        self.assertEqual(run.code, 0)
        self.assertPlainText(run.stdout + run.stderr)
        self.assertNotIn("Started tarvik run on web02 ...\n/", run.stdout)


if __name__ == "__main__":
    main()
