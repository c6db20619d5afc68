// The task list and the task detail against the local vandrel service: whole outputs,
// the requests sent, and the failures that are left to the tool's main.
#include "task/show.hpp"

#include "lib/src/client_error.hpp"
#include "lib/src/tests/console_trace.hpp"
#include "lib/src/tests/catalog_service.hpp"
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace DeployerClient { namespace Task { namespace Show {
namespace {

using stoutkit::json_container::data_key_error;
using stoutkit::json_container::data_type_error;

// The target placeholder that each usage line ends with, before any " [--noop]".
const char TARGET[] = "<[--nodes, -n <node-names>] | [--query, -q <'query'>]>";
// The closing hint printed after every non-empty list.
const char SHOW_ONE[] =
    "Use `tarvik task show <task-name>` to view details and parameters for a specific task.\n";

// Listed in no particular order; "Zap" sorts before "apply" and "échoir" after "service"
// by bytes. "apply" is not permitted.
const char TASKS[] = R"({"token": "catalog-token", "tasks": {"environment": "production", "items": [
  {"name": "service", "description": "Manage a service", "permitted": true,
   "metadata": {"description": "Manage a service", "parameters": {}}},
  {"name": "apply", "description": "Apply a manifest", "permitted": false, "metadata": {}},
  {"name": "Zap", "description": "", "permitted": true, "metadata": {"parameters": null}},
  {"name": "package", "permitted": true,
   "metadata": {"description": "Manage a package", "supports_noop": true, "parameters": {
     "version": {"type": "Optional[String]", "description": ""},
     "name": {"type": "String", "description": "The package name"},
     "ensure": {"type": "Optional[Enum[present, absent]]"},
     "provider": {"description": "Which provider"}}}},
  {"name": "échoir", "description": "Ü", "permitted": true,
   "metadata": {"description": "", "supports_noop": false, "parameters": {
     "when": {"type": "Optional[String]", "description": "Any time"}}}}
]}})";

// list and detail run show or showTask on a stream whose text capture stores in out, and return
// the exit code.
class TaskShowTest : public DeployerClient::testing::CatalogServiceTest {
protected:
    int list(std::string& out)
    {
        return capture(out, [&](std::ostream& stream) { return show(cfg_, stream); });
    }

    int detail(const std::string& name, std::string& out)
    {
        return capture(out, [&](std::ostream& stream) { return showTask(cfg_, name, stream); });
    }
};

TEST_F(TaskShowTest, ListsThePermittedTasksSortedByName)
{
    service_.load_scenario(TASKS);
    std::string out;
    EXPECT_EQ(list(out), 0);
    // Column widths are the longest entry plus three, counted in characters: "service" 7 + 3 = 10,
    // so "échoir" (six characters, seven bytes) gets 4 blanks. An empty description prints "-", a
    // missing one prints blanks, and "apply" is left out.
    EXPECT_EQ(out, "Zap" + blanks(7) + "-" + blanks(18) + "\n" +
                       "package" + blanks(3) + blanks(19) + "\n" +
                       "service" + blanks(3) + "Manage a service" + blanks(3) + "\n" +
                       "échoir" + blanks(4) + "Ü" + blanks(18) + "\n" +
                       "\n"
                       "Showing your permitted tasks. Use `tarvik task show --all` to show all "
                       "installed tasks.\n" +
                       SHOW_ONE);
}

TEST_F(TaskShowTest, ListsEveryTaskWithAllAndMarksThePermittedOnes)
{
    service_.load_scenario(TASKS);
    cfg_.all = true;
    std::string out;
    EXPECT_EQ(list(out), 0);
    // Each permitted name carries " (permitted)", which widens the name column to 19 + 3 = 22. The
    // "Showing your permitted tasks" note is gone.
    EXPECT_EQ(out, "Zap (permitted)" + blanks(7) + "-" + blanks(18) + "\n" +
                       "apply" + blanks(17) + "Apply a manifest" + blanks(3) + "\n" +
                       "package (permitted)" + blanks(3) + blanks(19) + "\n" +
                       "service (permitted)" + blanks(3) + "Manage a service" + blanks(3) + "\n" +
                       "échoir (permitted)" + blanks(4) + "Ü" + blanks(18) + "\n" +
                       "\n" + SHOW_ONE);
}

TEST_F(TaskShowTest, WithoutPermissionsEveryTaskIsListedPlain)
{
    service_.load_scenario(R"({"tasks": {"items": [
      {"name": "b", "description": "second"}, {"name": "a", "description": "first"},
      {"name": "c"}]}})");
    // No item carries "permitted", so every task is listed with no mark and no note, whether or
    // not all is set.
    const std::string expected = "a" + blanks(3) + "first" + blanks(4) + "\n" +
                                 "b" + blanks(3) + "second" + blanks(3) + "\n" +
                                 "c" + blanks(3) + blanks(9) + "\n" +
                                 "\n" + SHOW_ONE;
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "--all" : "no --all");
        cfg_.all = all;
        std::string out;
        EXPECT_EQ(list(out), 0);
        EXPECT_EQ(out, expected);
    }
}

TEST_F(TaskShowTest, NothingToList)
{
    // An empty list, and a list with no permitted task, both give only the "No tasks were found"
    // line, without the closing hint.
    const char* scenarios[] = {
        R"({"tasks": {"items": []}})",
        R"({"tasks": {"items": [{"name": "a", "permitted": false}]}})",
    };
    for (const auto* scenario : scenarios) {
        SCOPED_TRACE(scenario);
        service_.load_scenario(scenario);
        std::string out;
        EXPECT_EQ(list(out), 0);
        // The closing hint is left out when nothing is listed.
        EXPECT_EQ(out, "No tasks were found\n");
    }
}

TEST_F(TaskShowTest, TheEnvironmentGoesInTheQueryOfEveryRequest)
{
    service_.load_scenario(TASKS);
    std::string out;
    ASSERT_EQ(list(out), 0);
    cfg_.environment = "staging";
    ASSERT_EQ(list(out), 0);
    ASSERT_EQ(detail("package", out), 0);

    // Four requests: two lists, then two for the detail.
    const auto log = requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].path, "/vandrel/v1/tasks");
    // With no environment configured, the query is empty.
    EXPECT_EQ(log[0].query, "");
    EXPECT_EQ(log[1].path, "/vandrel/v1/tasks");
    // A configured environment is sent as "environment=<name>&", with the trailing ampersand.
    EXPECT_EQ(log[1].query, "environment=staging&");
    // The detail reuses one connection for the list and the task.
    EXPECT_EQ(log[2].path, "/vandrel/v1/tasks");
    EXPECT_EQ(log[2].query, "environment=staging&");
    EXPECT_EQ(log[3].method, "GET");
    EXPECT_EQ(log[3].path, "/vandrel/v1/tasks/package");
    EXPECT_EQ(log[3].query, "environment=staging&");
    // The detail's list request and task request share one connection.
    EXPECT_EQ(log[3].conn, log[2].conn);
}

TEST_F(TaskShowTest, DetailWithParametersRequiredFirst)
{
    service_.load_scenario(TASKS);
    std::string out;
    EXPECT_EQ(detail("package", out), 0);
    // Required parameters come first: those whose type does not start with Optional, including
    // "provider", which has no type. Each group is in name order, and optional ones are bracketed.
    // supports_noop adds " [--noop]". A parameter without a type gets no " : type", and an empty
    // or missing description prints no line.
    EXPECT_EQ(out, std::string("\n"
                               "package - Manage a package\n"
                               "\n"
                               "USAGE:\n"
                               "$ tarvik task run package name=<value> provider=<value> "
                               "[ensure=<value>] [version=<value>] ") +
                       TARGET + " [--noop]\n"
                       "\n"
                       "PARAMETERS:\n"
                       "- name : String\n"
                       "    The package name\n"
                       "- provider\n"
                       "    Which provider\n"
                       "- ensure : Optional[Enum[present, absent]]\n"
                       "- version : Optional[String]\n");
}

TEST_F(TaskShowTest, DetailWithoutDescription)
{
    service_.load_scenario(TASKS);
    std::string out;
    EXPECT_EQ(detail("échoir", out), 0);
    // An empty metadata description gives the notice and the bare name in place of the "name -
    // description" header. supports_noop false adds no [--noop].
    EXPECT_EQ(out, std::string("Notice: documentation for this task is limited\n"
                               "\n"
                               "échoir\n"
                               "\n"
                               "USAGE:\n"
                               "$ tarvik task run échoir [when=<value>] ") +
                       TARGET + "\n"
                       "\n"
                       "PARAMETERS:\n"
                       "- when : Optional[String]\n"
                       "    Any time\n");
}

TEST_F(TaskShowTest, DetailWithoutParameters)
{
    service_.load_scenario(TASKS);
    struct Case {
        const char* name;
        std::string out;
    };
    // For null or missing parameters the usage line shows "[parameters]" and the list says none
    // are documented. An empty object instead says the task takes none.
    const std::string undocumented = std::string("USAGE:\n") +
                                     "$ tarvik task run Zap [parameters] " + TARGET + "\n"
                                     "\n"
                                     "PARAMETERS:\n"
                                     "No parameters are documented for this task\n";
    const Case cases[] = {
        // "parameters" is an empty object
        {"service", std::string("\n"
                                "service - Manage a service\n"
                                "\n"
                                "USAGE:\n"
                                "$ tarvik task run service ") +
                        TARGET + "\n"
                        "\n"
                        "PARAMETERS:\n"
                        "This task does not accept any parameters\n"},
        // "parameters" is null
        {"Zap", "Notice: documentation for this task is limited\n\nZap\n\n" + undocumented},
        // no "parameters" member
        {"apply", std::string("Notice: documentation for this task is limited\n\napply\n\n"
                              "USAGE:\n"
                              "$ tarvik task run apply [parameters] ") +
                      TARGET + "\n"
                      "\n"
                      "PARAMETERS:\n"
                      "No parameters are documented for this task\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        EXPECT_EQ(detail(c.name, out), 0);
        EXPECT_EQ(out, c.out);
    }
}

TEST_F(TaskShowTest, ANameTheListDoesNotHold)
{
    service_.load_scenario(TASKS);
    struct Case {
        const char* environment;
        const char* name;
        const char* out;
    };
    const Case cases[] = {
        {"", "nosuch", "Could not find the nosuch task in the production environment\n"},
        // exact and case-sensitive
        {"", "Package", "Could not find the Package task in the production environment\n"},
        {"staging", "package ", "Could not find the package  task in the staging environment\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cfg_.environment = c.environment;
        std::string out;
        // Exit code 1. Without a configured environment the message names the environment the list
        // reply holds, and with staging configured it names staging.
        EXPECT_EQ(detail(c.name, out), 1);
        EXPECT_EQ(out, c.out);
    }
    // Only the lists were fetched.
    EXPECT_EQ(requests().size(), 3u);
}

TEST_F(TaskShowTest, OnlyTheParameterNamesAreColoured)
{
    service_.load_scenario(TASKS);
    cfg_.color = true;
    DeployerClient::testing::console_trace console;
    // Colour is taken from cfg_.color.
    EXPECT_EQ(showTask(cfg_, "package", console.stream), 0);
    // Only the parameter names are green; the header, the usage line and the types stay plain.
    EXPECT_EQ(console.trace, std::string("\n"
                                         "package - Manage a package\n"
                                         "\n"
                                         "USAGE:\n"
                                         "$ tarvik task run package name=<value> provider=<value> "
                                         "[ensure=<value>] [version=<value>] ") +
                                 TARGET + " [--noop]\n"
                                 "\n"
                                 "PARAMETERS:\n"
                                 "- <flush><0A>name<flush><07> : String\n"
                                 "    The package name\n"
                                 "- <flush><0A>provider<flush><07>\n"
                                 "    Which provider\n"
                                 "- <flush><0A>ensure<flush><07> : "
                                 "Optional[Enum[present, absent]]\n"
                                 "- <flush><0A>version<flush><07> : Optional[String]\n");
}

TEST_F(TaskShowTest, RepliesOfAnotherShapeEndTheAction)
{
    struct Case {
        const char* scenario;
        bool detail;
        const char* message;
    };
    // Each reply lacks a member the list or the detail reads. Once one item carries "permitted",
    // an item without it fails.
    const Case key_errors[] = {
        {R"({"overrides": [{"path": "/vandrel/v1/tasks",
                            "body": {"environment": {"name": "p"}}}]})",
         false, "unknown object entry with key: items"},
        // some items carry "permitted", others do not
        {R"({"tasks": {"items": [{"name": "a", "permitted": true}, {"name": "b"}]}})", false,
         "unknown object entry with key: permitted"},
        {R"({"overrides": [{"path": "/vandrel/v1/tasks",
                            "body": {"items": [{"description": "no name"}]}}]})",
         false, "unknown object entry with key: name"},
        {R"({"tasks": {"items": [{"name": "a"}]},
             "overrides": [{"path": "/vandrel/v1/tasks/a", "body": {"name": "a"}}]})",
         true, "unknown object entry with key: metadata"},
    };
    for (const auto& c : key_errors) {
        SCOPED_TRACE(c.scenario);
        service_.load_scenario(c.scenario);
        std::ostringstream out;
        // The detail cases ask for task "a", which each scenario lists.
        EXPECT_THROW_EXACT(c.detail ? showTask(cfg_, "a", out) : show(cfg_, out), data_key_error,
                           c.message);
    }

    // Members of the wrong type throw data_type_error with the kind that was expected.
    const Case type_errors[] = {
        {R"({"tasks": {"items": [{"name": "a", "description": 7}]}})", false, "not a string"},
        {R"({"tasks": {"items": [{"name": "a", "permitted": "yes"}]}})", false, "not a boolean"},
        {R"({"tasks": {"items": [{"name": "a", "metadata": {"parameters": [1]}}]}})", true,
         "not an object"},
        {R"({"tasks": {"items": [{"name": "a", "metadata": {"supports_noop": "yes"}}]}})", true,
         "not a boolean"},
    };
    for (const auto& c : type_errors) {
        SCOPED_TRACE(c.scenario);
        service_.load_scenario(c.scenario);
        std::ostringstream out;
        EXPECT_THROW_EXACT(c.detail ? showTask(cfg_, "a", out) : show(cfg_, out), data_type_error,
                           c.message);
    }
}

TEST_F(TaskShowTest, AServiceFailureIsNotCaughtHere)
{
    service_.load_scenario(
        R"({"overrides": [{"path": "/vandrel/v1/tasks", "status": 503, "body": "busy"}]})");
    std::ostringstream out;
    // An HTTP 503 reply throws unexpected_response, whose text holds the URL, the status and the
    // body, and nothing is written.
    EXPECT_THROW_EXACT(show(cfg_, out), unexpected_response,
                       "Got an unexpected response from " + service_.url() +
                           "/vandrel/v1/tasks\nHTTP 503\nbusy");
    EXPECT_EQ(out.str(), "");

    service_.load_scenario(R"({"token": "another-token", "tasks": {"items": []}})");
    // A scenario with another token makes showTask throw qv_error, again before any output.
    EXPECT_THROW(showTask(cfg_, "a", out), qv_error);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
}}}  // namespace DeployerClient::Task::Show
