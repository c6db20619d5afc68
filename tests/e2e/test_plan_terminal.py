"""tarvik-plan on a terminal: colours and the waiting spinner; none of it when piped."""

import plan_scenarios as sc
from program_case import ESC, GREEN, HINT, RED, RESET, YELLOW, ProgramTestCase, main


def a_plan_with_an_unknown_step():
    return sc.plan_scenario(
        [[sc.plan_start("p"), sc.job_start("download_start", 49),
          sc.job_start("task_start", 42)], [sc.plan_end("p", 2.5)], [sc.plan_finished({})]],
        jobs={"49": sc.quick_job(), "42": sc.task_job()})


class PlanTerminalTest(ProgramTestCase):
    PROGRAM = "plan"

    def test_colours_and_spinner_on_a_terminal(self):
        self.scenario(a_plan_with_an_unknown_step())
        run = self.run_in_terminal("run", "p")
        self.assertEqual(run.code, 0)
        self.assertSpinner(run.stdout)
        for text in [RED + "Unknown event type: download_start" + RESET + "\r\nStarted \r\n",
                     GREEN + "Started on web01 ..." + RESET,
                     GREEN + "Job completed. 2/2 nodes succeeded." + RESET]:
            self.assertIn(text, run.stdout)
        # The plan's own lines stay plain.
        for text in ["\r\nStarted plan p\r\n", "\r\nStarted run_task package::install\r\n",
                     "Finished plan p (2.5 sec)\r\n\r\n", "\r\n{}\r\n"]:
            self.assertIn(text, run.stdout)

    def test_the_interrupt_notice_on_a_terminal(self):
        self.scenario(sc.plan_scenario([[sc.job_start("task_start", 42)]],
                                       jobs={"42": sc.endless_job()}))
        run = self.run_in_terminal("run", "p", signal_after="Started on web01 ...")
        self.assertEqual(run.code, 130)
        self.assertTrue(run.stdout.endswith(
            YELLOW + "The plan will continue running in the background..." + RESET + "\r\n"),
            run.stdout)
        self.assertNotIn("POST /vandrel/v1/command/stop", self.request_lines())

    def test_a_refusal_and_the_hint_on_a_terminal(self):
        self.scenario(sc.validation_error(sc.plan_scenario([])))
        run = self.run_in_terminal("run", "p", "version=1.10")
        self.assertEqual(run.code, 1)
        self.assertEqual(
            run.stdout,
            "Starting plan job ...\r\n"
            + RED + "Failed to submit plan job: quorvale.validators/validation-error: "
            "Parameter 'version' must be a string." + RESET + "\r\n"
            + YELLOW + HINT.rstrip("\n") + RESET + "\r\n"
            + YELLOW + '{"version":1.1}' + RESET + "\r\n")

    def test_no_colour_flag_on_a_terminal(self):
        self.scenario(a_plan_with_an_unknown_step())
        run = self.run_in_terminal("--no-color", "run", "p")
        self.assertEqual(run.code, 0)
        self.assertNotIn(ESC, run.stdout)
        self.assertIn("/\r", run.stdout)

    def test_script_mode_when_piped(self):
        self.scenario(a_plan_with_an_unknown_step())
        run = self.run_program("run", "p")
        self.assertEqual(run.code, 0)
        self.assertEqual(run.stderr, "Unknown event type: download_start\n")
        # No spinner: its frames would each be followed by a carriage return.
        self.assertPlainText(run.stdout + run.stderr)


if __name__ == "__main__":
    main()
