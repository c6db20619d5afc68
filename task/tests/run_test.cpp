// The task command body, from a parsed command line as the run action reads it.
#include "task/run.hpp"

#include "lib/src/configuration.hpp"
#include "lib/src/scope.hpp"
#include "lib/src/tests/tool_command_line.hpp"
#include "task/action.hpp"
#include "task/task.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using DeployerClient::Action;
using DeployerClient::Configuration;
using DeployerClient::Scope;
using DeployerClient::Task::Run::build_body;
using DeployerClient::testing::ParsedCommandLine;

// The body of "tarvik task <words>", with the target and the parameters read as the run
// action reads them (`args`: the words the parser hands the action) and `configure`
// standing for the configuration's other settings.
std::string body(std::vector<std::string> words, const std::vector<std::string>& args,
                 void (*configure)(Configuration&))
{
    ParsedCommandLine parsed(DeployerClient::Task::initMG, std::move(words));
    EXPECT_EQ(parsed.code, 0);
    configure(parsed.cfg);

    Scope scope;
    scope.set_scope(parsed.cli, parsed.cfg);
    Action action;
    action.set_action(parsed.cli, args);
    return build_body(parsed.cfg, scope, action).toString();
}

TEST(TaskBody, MembersInTheServiceOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> args;
        void (*configure)(Configuration&);
        const char* body;
    };
    const Case cases[] = {
        {"no parameters, no environment, no description",
         {"run", "package::install", "--nodes", "web01,web02"}, {"package::install"},
         [](Configuration&) {},
         R"({"noop":false,"scope":{"nodes":["web01","web02"]},"task":"package::install",)"
         R"("params":{}})"},
        {"everything",
         {"run", "t", "--query", R"(["from", "nodes"])", "port=8080", "debug=true", "name=web"},
         {"t", "port=8080", "debug=true", "name=web"},
         [](Configuration& c) {
             c.noop = true;
             c.environment = "production";
             c.description = "nightly";
         },
         R"({"noop":true,"environment":"production","description":"nightly",)"
         R"("scope":{"query":["from","nodes"]},"task":"t",)"
         R"("params":{"port":8080,"debug":true,"name":"web"}})"},
        {"parameters from --params, a node group",
         {"run", "t", "--node-group", "g-1", "--params", R"({"b": [1], "a": null})"},
         {"t"},
         [](Configuration& c) { c.description = "once"; },
         R"({"noop":false,"description":"once","scope":{"node_group":"g-1"},"task":"t",)"
         R"("params":{"b":[1],"a":null}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(body(c.words, c.args, c.configure), c.body);
    }
}

}  // namespace
