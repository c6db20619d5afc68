"""tarvik-plan show: the plan list and one plan's detail."""

import plan_scenarios as sc
from program_case import ProgramTestCase, main


def blanks(n):
    return " " * n


class PlanShowTest(ProgramTestCase):
    PROGRAM = "plan"

    def test_the_list(self):
        cases = [
            (["show"],
             "cleanup" + blanks(6) + "-" + blanks(24) + "\n"
             "deploy_app" + blanks(3) + "Deploy the application" + blanks(3) + "\n"
             "\n"
             "Showing your permitted plans. Use `tarvik plan show --all` to show all installed "
             "plans.\n"),
            (["show", "--all"],
             "b_plan" + blanks(19) + "Not yours" + blanks(16) + "\n"
             "cleanup (permitted)" + blanks(6) + "-" + blanks(24) + "\n"
             "deploy_app (permitted)" + blanks(3) + "Deploy the application" + blanks(3) + "\n"
             "\n"),
        ]
        for args, stdout in cases:
            with self.subTest(args=args):
                self.scenario(sc.catalogue())
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stdout, run.stderr), (0, stdout, ""))
                self.assertEqual(self.request_lines(), ["GET /vandrel/v1/plans"])

    def test_one_plan(self):
        cases = [
            (["show", "deploy_app", "other"],
             "\n"
             "deploy_app - Deploy the application\n"
             "\n"
             "USAGE:\n"
             "$ tarvik plan run deploy_app version=<value> [nodes=<value>]\n"
             "\n"
             "PARAMETERS:\n"
             "- version : String\n"
             "    Version to deploy\n"
             "- nodes : TargetSpec\n"
             "    Default: web1\n",
             "/vandrel/v1/plans/deploy_app"),
            (["show", "cleanup"],
             "Notice: documentation for this plan is limited\n"
             "\n"
             "cleanup\n"
             "\n"
             "USAGE:\n"
             "$ tarvik plan run cleanup\n"
             "\n"
             "PARAMETERS:\n"
             "This plan does not accept any parameters\n",
             "/vandrel/v1/plans/cleanup"),
        ]
        for args, stdout, path in cases:
            with self.subTest(args=args):
                self.scenario(sc.catalogue())
                run = self.run_program(*args)
                self.assertEqual((run.code, run.stdout, run.stderr), (0, stdout, ""))
                self.assertEqual([r["path"] for r in self.requests()],
                                 ["/vandrel/v1/plans", path])

    def test_a_plan_that_is_not_found(self):
        self.scenario(sc.catalogue(environment="staging"))
        run = self.run_program("-e", "staging", "show", "nope")
        self.assertEqual((run.code, run.stdout, run.stderr),
                         (1, "Could not find the nope plan in the staging environment\n", ""))
        self.assertEqual(self.request_lines(), ["GET /vandrel/v1/plans?environment=staging&"])

    def test_a_refused_list(self):
        self.scenario(sc.with_override(sc.catalogue(), method="GET", path="/vandrel/v1/plans",
                                       status=403, body={"kind": "quorvale.rbac/forbidden",
                                                         "msg": "No."}))
        run = self.run_program("show")
        self.assertEqual((run.code, run.stdout, run.stderr),
                         (1, "", "quorvale.rbac/forbidden: No.\n"))


if __name__ == "__main__":
    main()
