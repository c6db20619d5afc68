"""tarvik-task on a terminal: colours and the waiting spinner; none of it when piped."""

import task_scenarios as sc
from program_case import ESC, GREEN, HINT, RED, RESET, YELLOW, ProgramTestCase, main


class TaskTerminalTest(ProgramTestCase):
    PROGRAM = "task"

    def test_colours_and_spinner_on_a_terminal(self):
        self.scenario(sc.failed_task("92"))
        run = self.run_in_terminal("run", "t", "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertSpinner(run.stdout)
        for text in [RED + "Errored on web01" + RESET,
                     "  " + RED + "Error: no such package" + RESET + "\r\n    " + RED
                     + "at line 1" + RESET,
                     RED + "Failed on web02" + RESET,
                     YELLOW + "Skipped web03 because job was stopped" + RESET,
                     GREEN + "Finished on node web04" + RESET,
                     RED + "Job failed." + RESET + RED + " 2 nodes failed," + RESET]:
            self.assertIn(text, run.stdout)
        # Plain lines stay plain.
        self.assertIn("\r\nNote: The task will run only on permitted nodes.\r\nNew job ID: 92\r\n",
                      run.stdout)

    def test_success_lines_on_a_terminal(self):
        self.scenario(sc.finished_task("91"))
        run = self.run_in_terminal("run", "t", "--nodes", "web01,web02")
        self.assertEqual(run.code, 0)
        self.assertIn(GREEN + "Started on web01 ..." + RESET, run.stdout)
        self.assertIn(GREEN + "Job completed. 2/2 nodes succeeded." + RESET, run.stdout)

    def test_errors_and_the_hint_on_a_terminal(self):
        run = self.run_in_terminal("run", "t", "x", "--nodes", "web01")
        self.assertEqual((run.code, run.stdout),
                         (1, RED + 'Param Parsing Error: No value supplied for param "x"'
                          + RESET + "\r\n"))

        self.scenario(sc.validation_error(sc.finished_task("91")))
        run = self.run_in_terminal("run", "t", "port=8080", "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertTrue(run.stdout.endswith(
            RED + "Failed to submit job: quorvale.validators/validation-error: Parameter 'port' "
            "must be a string." + RESET + "\r\n"
            + YELLOW + HINT.rstrip("\n") + RESET + "\r\n"
            + YELLOW + '{"port":8080}' + RESET + "\r\n"), run.stdout)

    def test_no_colour_flag_on_a_terminal(self):
        self.scenario(sc.failed_task("92"))
        run = self.run_in_terminal("--no-color", "run", "t", "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertNotIn(ESC, run.stdout)
        self.assertIn("/\r", run.stdout)

    def test_script_mode_when_piped(self):
        self.scenario(sc.failed_task("92"))
        run = self.run_program("run", "t", "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertPlainText(run.stdout + run.stderr)
        self.assertNotIn("/", run.stdout.split("Nodes: 4\n")[1])


if __name__ == "__main__":
    main()
