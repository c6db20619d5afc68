"""tarvik-task run: parameters from --params (text or file), their errors, and the hint
after a validation error of the service."""

import json
import os

import task_scenarios as sc
from program_case import HINT, ProgramTestCase, main

REFUSED = ("Failed to submit job: quorvale.validators/validation-error: Parameter 'port' must "
           "be a string.\n")


class TaskParamsTest(ProgramTestCase):
    PROGRAM = "task"

    def params_file(self, name, text):
        path = os.path.join(self.home, name)
        self.write_file(path, text)
        return path

    def body_params(self):
        return json.loads(self.requests()[0]["body"])["params"]

    def test_params_from_the_flag(self):
        cases = [
            (["--params", '{"port": "8080", "list": [1, {"a": null}]}'],
             {"port": "8080", "list": [1, {"a": None}]}),
            (["-p", "@" + self.params_file("params.json", '{"message": "hi!"}\n')],
             {"message": "hi!"}),
            # An empty file counts as no --params at all: the name=value words are read.
            (["port=8080", "--params", "@" + self.params_file("empty.json", "")],
             {"port": 8080}),
        ]
        for args, params in cases:
            with self.subTest(args=args):
                self.scenario(sc.finished_task("91"))
                run = self.run_program("run", "t", "--nodes", "web01", *args)
                self.assertEqual((run.code, run.stderr), (0, ""))
                self.assertEqual(self.body_params(), params)

    def test_parameter_errors_send_nothing(self):
        array_file = self.params_file("array.json", "[1, 2]")
        broken_file = self.params_file("broken.json", '{"a": ')
        missing = os.path.join(self.home, "missing.json")
        cases = [
            (["x"], 'Param Parsing Error: No value supplied for param "x"'),
            (["a=1", "=5"], 'Param Parsing Error: No param name specified for param 2 with '
                            'value "5"'),
            (["a=1", "--params", '{"a": 1}'],
             "Validation Error: Cannot use --params flag and command line params."),
            (["--params", "[1,2]"], "Validation Error: The value specified for the --params "
                                    "flag is valid JSON but does not define a JSON object"),
            (["--params", '{"a":'], "Validation Error: Parsing of the value specified for the "
                                    "--params flag failed: invalid json"),
            (["--params", "@" + array_file],
             "Validation Error: Params file '%s' contains valid JSON but does not define a "
             "JSON object" % array_file),
            (["--params", "@" + broken_file],
             "Validation Error: Parsing of params file '%s' failed: invalid json" % broken_file),
            (["--params", "@" + missing],
             "Validation Error: params file %s does not exist." % missing),
        ]
        self.scenario(sc.finished_task("91"))
        for args, message in cases:
            with self.subTest(args=args):
                for output in ([], ["--format", "json"]):
                    run = self.run_program("run", "t", "--nodes", "web01", *(args + output))
                    self.assertEqual((run.code, run.stdout, run.stderr), (1, "", message + "\n"))
        # The target is read first: its error comes before a parameter error.
        run = self.run_program("run", "t", "x")
        self.assertEqual((run.code, run.stderr),
                         (1, "Validation Error: Found no targets. Specify a single target with "
                             "--nodes, --query, or --node-group.\n"))
        self.assertEqual(self.requests(), [])

    def test_hint_after_a_validation_error(self):
        cases = [
            (["port=8080", "name=web"], HINT + '{"port":8080,"name":"web"}\n'),
            ([], HINT + "{}\n"),
            # Parameters given as JSON need no hint.
            (["--params", '{"port": 8080}'], ""),
        ]
        for args, hint in cases:
            with self.subTest(args=args):
                self.scenario(sc.validation_error(sc.finished_task("91")))
                run = self.run_program("run", "t", "--nodes", "web01", *args)
                self.assertEqual(run.code, 1)
                self.assertEqual(run.stdout, "Starting job ...\n")
                self.assertEqual(run.stderr, REFUSED + hint)
                self.assertEqual(self.request_lines(), ["POST /vandrel/v1/command/task"])

        self.scenario(sc.validation_error(sc.finished_task("91")))
        document = self.run_program("run", "t", "--nodes", "web01", "port=8080",
                                    "--format", "json")
        self.assertEqual(document.code, 1)
        self.assertEqual(document.stdout,
                         '{\n  "error": {"kind":"quorvale.validators/validation-error",'
                         '"msg":"Parameter \'port\' must be a string."}\n}')
        self.assertEqual(document.stderr, REFUSED + HINT + '{"port":8080}\n')

    def test_no_hint_for_other_failures(self):
        self.scenario(sc.with_override(sc.finished_task("91"), method="POST", path=sc.TASK,
                                       status=403, body={"kind": "quorvale.vandrel/forbidden",
                                                         "msg": "Not allowed."}))
        run = self.run_program("run", "t", "--nodes", "web01", "port=8080")
        self.assertEqual((run.code, run.stderr),
                         (1, "Failed to submit job: quorvale.vandrel/forbidden: Not allowed.\n"))

        run = self.run_program("--service-url", "https://127.0.0.1:9", "run", "t", "port=8080",
                               "--nodes", "web01")
        self.assertEqual(run.code, 1)
        self.assertRegex(run.stderr, r"^Failed to submit job: Request to "
                                     r"'https://127\.0\.0\.1:9/vandrel/v1/command/task' "
                                     r"failed: [^\n]+\n$")


if __name__ == "__main__":
    main()
