"""tarvik-task show: the task list and one task's detail."""

import task_scenarios as sc
from program_case import ProgramTestCase, main

SHOW_ONE = ("Use `tarvik task show <task-name>` to view details and parameters for a specific "
            "task.\n")
TARGET = "<[--nodes, -n <node-names>] | [--query, -q <'query'>]>"


class TaskShowTest(ProgramTestCase):
    PROGRAM = "task"

    def test_the_list(self):
        cases = [
            (["show"],
             "package::install   Install a package   \n"
             "service            -                   \n"
             "\n"
             "Showing your permitted tasks. Use `tarvik task show --all` to show all installed "
             "tasks.\n" + SHOW_ONE),
            (["show", "--all"],
             "apply                          Apply a manifest    \n"
             "package::install (permitted)   Install a package   \n"
             "service (permitted)            -                   \n"
             "\n" + SHOW_ONE),
        ]
        for args, stdout in cases:
            with self.subTest(args=args):
                self.scenario(sc.catalogue())
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stdout, run.stderr), (0, stdout, ""))
                self.assertEqual(self.request_lines(), ["GET /vandrel/v1/tasks"])

    def test_one_task(self):
        cases = [
            (["show", "package::install", "other"],
             "\n"
             "package::install - Install a package\n"
             "\n"
             "USAGE:\n"
             "$ tarvik task run package::install name=<value> [version=<value>] " + TARGET
             + " [--noop]\n"
             "\n"
             "PARAMETERS:\n"
             "- name : String\n"
             "    The package\n"
             "- version : Optional[String]\n"
             "    Which one\n",
             "/vandrel/v1/tasks/package%3A%3Ainstall"),
            (["show", "service"],
             "\nservice - Manage a service\n\nUSAGE:\n$ tarvik task run service " + TARGET
             + "\n\nPARAMETERS:\nThis task does not accept any parameters\n",
             "/vandrel/v1/tasks/service"),
            (["show", "apply"],
             "Notice: documentation for this task is limited\n\napply\n\nUSAGE:\n"
             "$ tarvik task run apply [parameters] " + TARGET
             + "\n\nPARAMETERS:\nNo parameters are documented for this task\n",
             "/vandrel/v1/tasks/apply"),
        ]
        for args, stdout, path in cases:
            with self.subTest(args=args):
                self.scenario(sc.catalogue())
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stdout, run.stderr), (0, stdout, ""))
                self.assertEqual([r["path"] for r in self.requests()], ["/vandrel/v1/tasks", path])

    def test_a_task_that_is_not_found(self):
        self.scenario(sc.catalogue(environment="staging"))
        run = self.run_program("-e", "staging", "show", "nope")
        self.assertEqual((run.code, run.stdout, run.stderr),
                         (1, "Could not find the nope task in the staging environment\n", ""))
        self.assertEqual(self.request_lines(), ["GET /vandrel/v1/tasks?environment=staging&"])

    def test_a_refused_list(self):
        self.scenario(sc.with_override(sc.catalogue(), method="GET", path="/vandrel/v1/tasks",
                                       status=403, body={"kind": "quorvale.rbac/forbidden",
                                                         "msg": "No."}))
        run = self.run_program("show")
        self.assertEqual((run.code, run.stdout, run.stderr),
                         (1, "", "quorvale.rbac/forbidden: No.\n"))


if __name__ == "__main__":
    main()
