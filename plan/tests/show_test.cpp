// The plan list and the plan detail against the local vandrel service: whole outputs,
// the requests sent, and the failures that are left to the tool's main.
#include "plan/show.hpp"

#include "lib/src/tests/catalog_service.hpp"
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace DeployerClient { namespace Plan { namespace Show {
namespace {

// "b_plan" is not permitted. A default makes a parameter optional, also an empty or a
// null one; plans have no noop part, whatever the metadata says.
const char PLANS[] = R"({"plans": {"environment": "production", "items": [
  {"name": "deploy_app", "description": "Deploy the application", "permitted": true,
   "metadata": {"description": "Deploy the application", "supports_noop": true, "parameters": {
     "version": {"type": "String", "description": "Version to deploy"},
     "nodes": {"type": "TargetSpec", "default_value": "web1", "description": "Where to deploy"},
     "force": {"type": "Optional[Boolean]"},
     "region": {"type": "String", "default_value": null},
     "batch": {"type": "Integer", "default_value": "", "description": ""}}}},
  {"name": "cleanup", "description": "", "permitted": true, "metadata": {"parameters": {}}},
  {"name": "b_plan", "description": "Not yours", "permitted": false, "metadata": {}},
  {"name": "broken", "permitted": true,
   "metadata": {"parameters": {"n": {"type": "Integer", "default_value": 5}}}}
]}})";

// list and detail run show and showPlan with the fixture's cfg_ against the loaded scenario. They
// capture what is written into out and return the action's exit code.
class PlanShowTest : public DeployerClient::testing::CatalogServiceTest {
protected:
    int list(std::string& out)
    {
        return capture(out, [&](std::ostream& stream) { return show(cfg_, stream); });
    }

    int detail(const std::string& name, std::string& out)
    {
        return capture(out, [&](std::ostream& stream) { return showPlan(cfg_, name, stream); });
    }
};

TEST_F(PlanShowTest, ListsThePermittedPlansSortedByName)
{
    service_.load_scenario(PLANS);
    std::string out;
    // Only permitted plans are listed, sorted by name. Each column is padded to its longest entry
    // plus three blanks: names to 13 (deploy_app is 10) and descriptions to 25 (22 + 3). An empty
    // description prints "-", while a missing one leaves the column blank.
    EXPECT_EQ(list(out), 0);
    // No line about showing one plan follows.
    EXPECT_EQ(out, "broken" + blanks(7) + blanks(25) + "\n" +
                       "cleanup" + blanks(6) + "-" + blanks(24) + "\n" +
                       "deploy_app" + blanks(3) + "Deploy the application" + blanks(3) + "\n" +
                       "\n"
                       "Showing your permitted plans. Use `tarvik plan show --all` to show all "
                       "installed plans.\n");
}

TEST_F(PlanShowTest, ListsEveryPlanWithAllAndMarksThePermittedOnes)
{
    service_.load_scenario(PLANS);
    // With all set, every plan is listed and permitted names get " (permitted)". This widens the
    // name column to 25 for "deploy_app (permitted)", and a blank line replaces the footer.
    cfg_.all = true;
    std::string out;
    EXPECT_EQ(list(out), 0);
    EXPECT_EQ(out, "b_plan" + blanks(19) + "Not yours" + blanks(16) + "\n" +
                       "broken (permitted)" + blanks(7) + blanks(25) + "\n" +
                       "cleanup (permitted)" + blanks(6) + "-" + blanks(24) + "\n" +
                       "deploy_app (permitted)" + blanks(3) + "Deploy the application" +
                       blanks(3) + "\n" +
                       "\n");
}

TEST_F(PlanShowTest, NothingToList)
{
    // Plans that exist but are not permitted count as nothing to list.
    service_.load_scenario(R"({"plans": {"items": [{"name": "a", "permitted": false}]}})");
    std::string out;
    EXPECT_EQ(list(out), 0);
    EXPECT_EQ(out, "No plans were found\n");
}

TEST_F(PlanShowTest, DetailWithDefaults)
{
    service_.load_scenario(PLANS);
    std::string out;
    // Parameters without a default_value and without an Optional type come first in the usage
    // line, unbracketed. The rest are bracketed, even when the default is null or empty, and each
    // group is sorted by name. A Default line appears only for a non-empty string default, empty
    // descriptions are not printed, and supports_noop is ignored.
    EXPECT_EQ(detail("deploy_app", out), 0);
    EXPECT_EQ(out,
              "\n"
              "deploy_app - Deploy the application\n"
              "\n"
              "USAGE:\n"
              "$ tarvik plan run deploy_app version=<value> [batch=<value>] [force=<value>] "
              "[nodes=<value>] [region=<value>]\n"
              "\n"
              "PARAMETERS:\n"
              "- version : String\n"
              "    Version to deploy\n"
              "- batch : Integer\n"
              "- force : Optional[Boolean]\n"
              "- nodes : TargetSpec\n"
              "    Default: web1\n"
              "    Where to deploy\n"
              "- region : String\n");
}

TEST_F(PlanShowTest, DetailWithoutParameters)
{
    service_.load_scenario(PLANS);
    struct Case {
        const char* name;
        const char* out;
    };
    // A plan whose metadata lacks a description gets the notice. An empty parameters object means
    // no parameters are accepted, while no parameters member at all gives "[parameters]" and
    // nothing documented. A plan that is not permitted can still be shown.
    const Case cases[] = {
        {"cleanup",
         "Notice: documentation for this plan is limited\n"
         "\n"
         "cleanup\n"
         "\n"
         "USAGE:\n"
         "$ tarvik plan run cleanup\n"
         "\n"
         "PARAMETERS:\n"
         "This plan does not accept any parameters\n"},
        {"b_plan",
         "Notice: documentation for this plan is limited\n"
         "\n"
         "b_plan\n"
         "\n"
         "USAGE:\n"
         "$ tarvik plan run b_plan [parameters]\n"
         "\n"
         "PARAMETERS:\n"
         "No parameters are documented for this plan\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(detail(c.name, out), 0);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(PlanShowTest, ANameTheListDoesNotHold)
{
    service_.load_scenario(PLANS);
    std::string out;
    // An unknown name returns 1 and writes one line naming the plan and the environment.
    EXPECT_EQ(detail("nosuch", out), 1);
    EXPECT_EQ(out, "Could not find the nosuch plan in the production environment\n");
}

TEST_F(PlanShowTest, TheEnvironmentGoesInTheQueryOfBothRequests)
{
    service_.load_scenario(PLANS);
    cfg_.environment = "production";
    std::string out;
    ASSERT_EQ(detail("deploy_app", out), 0);
    // showPlan first fetches the plan list and then the plan itself. Both requests carry the
    // environment in the query and go over the same connection.
    const auto log = requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/vandrel/v1/plans");
    EXPECT_EQ(log[0].query, "environment=production&");
    EXPECT_EQ(log[1].path, "/vandrel/v1/plans/deploy_app");
    EXPECT_EQ(log[1].query, "environment=production&");
    EXPECT_EQ(log[1].conn, log[0].conn);
}

TEST_F(PlanShowTest, ADefaultThatIsNotAStringEndsTheAction)
{
    service_.load_scenario(PLANS);
    std::ostringstream out;
    // A default that is not a string is not caught inside showPlan, so the type error reaches the
    // caller.
    EXPECT_THROW_EXACT(showPlan(cfg_, "broken", out), stoutkit::json_container::data_type_error,
                       "not a string");
}

}  // namespace
}}}  // namespace DeployerClient::Plan::Show
