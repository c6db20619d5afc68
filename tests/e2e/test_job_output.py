"""tarvik-job: standard output that cannot be written ends the program with exit code 1."""

import os

import job_scenarios as sc
from program_case import BAD_DESCRIPTOR, BROKEN_PIPE, CLOSED, NO_SPACE, ProgramTestCase, main


class JobOutputTest(ProgramTestCase):
    PROGRAM = "job"

    def test_a_full_device(self):
        self.scenario(sc.finished_job("81"))
        cases = [
            (["show"], ["GET /vandrel/v1/jobs"]),
            (["show", "81", "--format", "json"],
             ["GET /vandrel/v1/jobs/81", "GET /vandrel/v1/jobs/81/nodes"]),
            (["--help"], []),
        ]
        for args, requests in cases:
            with self.subTest(args=args):
                mark = len(self.requests())
                run = self.run_program(*args, stdout=self.full_device())
                self.assertEqual((run.code, run.stderr), (1, NO_SPACE))
                self.assertEqual(self.request_lines()[mark:], requests)

    def test_a_closed_standard_output(self):
        # Nothing the program opens takes the closed descriptor's place: the requests are
        # those of any listing, and the output is reported lost.
        self.scenario(sc.finished_job("81"))
        run = self.run_program("show", stdout=CLOSED)
        self.assertEqual((run.code, run.stderr), (1, BAD_DESCRIPTOR))
        self.assertEqual(self.request_lines(), ["GET /vandrel/v1/jobs"])

    def test_a_pipe_without_reader(self):
        for ignore_sigpipe, code, stderr in [
                (True, 1, BROKEN_PIPE),
                # With SIGPIPE at its default, the signal ends the program as usual.
                (False, -13, "")]:
            with self.subTest(ignore_sigpipe=ignore_sigpipe):
                self.scenario(sc.finished_job("81"))
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    run = self.run_program("run", "--nodes", "web01,web02", stdout=writer,
                                           ignore_sigpipe=ignore_sigpipe)
                finally:
                    os.close(writer)
                self.assertEqual((run.code, run.stderr), (code, stderr))
                if ignore_sigpipe:
                    # The job is still followed to its end.
                    self.assertEqual(self.request_lines()[-1], "GET /vandrel/v1/jobs/81/nodes")

    def test_an_interrupted_run(self):
        # The run ends from inside its loop with exit code 130, unless its output was lost.
        self.scenario(sc.endless_job("83"))
        run = self.run_interrupted("run", "--nodes", "web01,web02", stdout=self.full_device(),
                                   after_request="GET /vandrel/v1/jobs/83/events")
        self.assertEqual((run.code, run.stderr), (1, NO_SPACE))
        self.assertIn("POST /vandrel/v1/command/stop", self.request_lines())


if __name__ == "__main__":
    main()
