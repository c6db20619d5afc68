// The plan command body, from a parsed command line as the run action reads it.
#include "plan/run.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"
#include "plan/plan.hpp"
#include "task/action.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using DeployerClient::Action;
using DeployerClient::Configuration;
using DeployerClient::Plan::Run::build_body;

// The body of "tarvik plan <words>", with the parameters read as the run action reads them
// (`args`: the words the parser hands the action) and `configure` standing for the
// configuration's other settings.
std::string body(std::vector<std::string> words, const std::vector<std::string>& args,
                 void (*configure)(Configuration&))
{
    Mustangler::Mustangler cli;
    std::ostringstream framework;
    Mustangler::std::cout.bind(framework);
    Configuration cfg;
    DeployerClient::Plan::initMG(cli, cfg);
    words.insert(words.begin(), "tarvik-plan");
    std::vector<const char*> argv;
    for (const auto& word : words) {
        argv.push_back(word.c_str());
    }
    EXPECT_EQ(cli.parse(static_cast<int>(argv.size()), argv.data()), 0);
    configure(cfg);

    Action action;
    action.set_action(cli, args);
    Mustangler::std::cout.bind(std::cout);
    return build_body(cfg, action).toString();
}

TEST(PlanBody, MembersInTheServiceOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> args;
        void (*configure)(Configuration&);
        const char* body;
    };
    const Case cases[] = {
        {"no parameters, no environment, no description", {"run", "myplan"}, {"myplan"},
         [](Configuration&) {}, R"({"plan_name":"myplan","params":{}})"},
        {"everything",
         {"run", "deploy_app", "version=1.10", "nodes=web1,web2", "force=true"},
         {"deploy_app", "version=1.10", "nodes=web1,web2", "force=true"},
         [](Configuration& c) {
             c.environment = "production";
             c.description = "nightly";
             c.noop = true;  // plans have no noop member
         },
         R"({"environment":"production","description":"nightly","plan_name":"deploy_app",)"
         R"("params":{"version":1.1,"nodes":"web1,web2","force":true}})"},
        {"parameters from --params, description only",
         {"run", "p", "--params", R"({"b": [1], "a": null})"}, {"p"},
         [](Configuration& c) { c.description = "once"; },
         R"({"description":"once","plan_name":"p","params":{"b":[1],"a":null}})"},
        {"environment only", {"run", "p", "n=0x10"}, {"p", "n=0x10"},
         [](Configuration& c) { c.environment = "staging"; },
         R"({"environment":"staging","plan_name":"p","params":{"n":16}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(body(c.words, c.args, c.configure), c.body);
    }
}

}  // namespace
