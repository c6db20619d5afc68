// The plan command body, from a parsed command line as the run action reads it.
#include "plan/run.hpp"

#include "lib/src/color.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/tests/tool_command_line.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "plan/plan.hpp"
#include "task/action.hpp"
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using DeployerClient::Action;
using DeployerClient::Configuration;
using DeployerClient::Color;
using DeployerClient::Plan::Run::build_body;
using DeployerClient::Plan::Run::EventStep;
using DeployerClient::Plan::Run::handlePlanEvent;
using DeployerClient::Plan::Run::startedLine;
using DeployerClient::testing::ParsedCommandLine;
using stoutkit::json_container::data_key_error;
using stoutkit::json_container::data_type_error;
using stoutkit::json_container::JsonContainer;

// The body of "tarvik plan <words>", with the parameters read as the run action reads them
// (`args`: the words the parser hands the action) and `configure` standing for the
// configuration's other settings.
std::string body(std::vector<std::string> words, const std::vector<std::string>& args,
                 void (*configure)(Configuration&))
{
    // Parses with the plan tool's parser set-up. A non-zero code would mean the words themselves
    // are wrong, not the body.
    ParsedCommandLine parsed(DeployerClient::Plan::initMG, std::move(words));
    EXPECT_EQ(parsed.code, 0);
    // configure then sets what the words did not, such as environment, description or noop,
    // because build_body reads these from the configuration.
    configure(parsed.cfg);

    Action action;
    // args are given apart from the words, as the parser hands them to the action, and they are
    // the only source of the plan name and parameters.
    action.set_action(parsed.cli, args);
    // The body is compared as one serialized string, so member order and number formatting both
    // count.
    return build_body(parsed.cfg, action).toString();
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
    // Every body lists environment first, then description, plan_name and params. Environment and
    // description are left out when empty, and params is an empty object when there are no
    // parameters. Words of the form name=value are typed: "1.10" becomes 1.1, "true" a boolean and
    // "0x10" the integer 16, while "web1,web2" stays a string. JSON given by --params keeps its
    // own key order, b before a.
    const Case cases[] = {
        {"no parameters, no environment, no description", {"run", "myplan"}, {"myplan"},
         [](Configuration&) {}, R"({"plan_name":"myplan","params":{}})"},
        {"everything",
         {"run", "deploy_app", "version=1.10", "nodes=web1,web2", "force=true"},
         {"deploy_app", "version=1.10", "nodes=web1,web2", "force=true"},
         [](Configuration& c) {
             c.environment = "production";
             c.description = "nightly";
             // noop is set, yet the expected body has no noop member.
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

TEST(PlanEvents, LinesAndWhatFollows)
{
    using Next = EventStep::Next;
    struct Case {
        const char* event;
        const char* out;
        const char* err;
        Next next;
        int exit_code;
        const char* job_id;
        const char* label;
        const char* option;
    };
    // Only plan events write lines. plan_finished and plan_failed print the result pretty-printed
    // with four-space indents after a blank line, then end with Exit, code 0 or 1. Job-start
    // events print nothing and return FollowJob with the integer job-id as text, a label, and the
    // option that startedLine reads later. wait, apply and apply_prep have no option. An unknown
    // type is reported on err but still followed, with an empty label.
    const Case cases[] = {
        {R"({"type": "plan_start", "details": {"plan": "deploy_app", "job_id": "7"}})",
         "Started plan deploy_app\n", "", Next::Continue, 0, "", "", ""},
        {R"({"type": "out_message", "details": {"message": "Deploying to 2 nodes"}})",
         "Message: Deploying to 2 nodes\n", "", Next::Continue, 0, "", "", ""},
        {R"({"type": "plan_end", "details": {"plan": "p", "duration": 12.345678}})",
         "Finished plan p (12.3457 sec)\n\n", "", Next::Continue, 0, "", "", ""},
        {R"({"type": "plan_end", "details": {"plan": "p", "duration": 1234567.0}})",
         "Finished plan p (1.23457e+06 sec)\n\n", "", Next::Continue, 0, "", "", ""},
        {R"({"type": "plan_finished", "details": {"result": {"a": [1, "x"], "b": {}}}})",
         "\n{\n    \"a\": [\n        1,\n        \"x\"\n    ],\n    \"b\": {}\n}\n", "",
         Next::Exit, 0, "", "", ""},
        {R"({"type": "plan_failed", "details": {"result": "step failed"}})",
         "\n\"step failed\"\n", "", Next::Exit, 1, "", "", ""},
        {R"({"type": "task_start", "details": {"job-id": 42}})", "", "", Next::FollowJob, 0,
         "42", "run_task", "task"},
        {R"({"type": "script_start", "details": {"job-id": -7}})", "", "", Next::FollowJob, 0,
         "-7", "run_script", "script"},
        {R"({"type": "command_start", "details": {"job-id": 1}})", "", "", Next::FollowJob, 0,
         "1", "run_command", "command"},
        {R"({"type": "upload_start", "details": {"job-id": 1}})", "", "", Next::FollowJob, 0,
         "1", "upload_file", "source"},
        {R"({"type": "wait_start", "details": {"job-id": 2147483647}})", "", "",
         Next::FollowJob, 0, "2147483647", "wait_until_available", ""},
        {R"({"type": "apply_start", "details": {"job-id": 1}})", "", "", Next::FollowJob, 0,
         "1", "apply", ""},
        {R"({"type": "apply_prep_start", "details": {"job-id": 1}})", "", "", Next::FollowJob,
         0, "1", "apply_prep", ""},
        {R"({"type": "download_start", "details": {"job-id": 5}})", "",
         "Unknown event type: download_start\n", Next::FollowJob, 0, "5", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        std::ostringstream out;
        std::ostringstream err;
        // Durations are printed with six significant digits, so 12.345678 shows as 12.3457 and
        // 1234567.0 switches to 1.23457e+06.
        const auto step = handlePlanEvent(JsonContainer(c.event), Color(false), out, err);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
        EXPECT_EQ(step.next, c.next);
        EXPECT_EQ(step.exit_code, c.exit_code);
        // 2147483647, the largest 32-bit signed value, is still read as a job id.
        EXPECT_EQ(step.job_id, c.job_id);
        EXPECT_EQ(step.label, c.label);
        EXPECT_EQ(step.option, c.option);
    }
}

TEST(PlanEvents, EventsTheRunCannotRead)
{
    struct Case {
        const char* event;
        bool type_error;  // data_type_error, else data_key_error
        const char* message;
        const char* err;
    };
    // A missing key throws data_key_error and a value of the wrong JSON type throws
    // data_type_error. A whole number such as 12 is not read as a double, and 2147483648 is not
    // read as an integer.
    const Case cases[] = {
        {R"({"details": {}})", false, "unknown object entry with key: type", ""},
        {R"({"type": 7})", true, "not a string", ""},
        {R"({"type": "plan_start"})", false, "unknown object entry with key: details", ""},
        {R"({"type": "plan_start", "details": {"plan": ["p"]}})", true, "not a string", ""},
        {R"({"type": "out_message", "details": {}})", false,
         "unknown object entry with key: message", ""},
        {R"({"type": "out_message", "details": null})", true, "not an object", ""},
        {R"({"type": "plan_end", "details": {"plan": "p", "duration": 12}})", true,
         "not a double", ""},
        {R"({"type": "plan_finished", "details": {}})", false,
         "unknown object entry with key: result", ""},
        {R"({"type": "task_start", "details": {"job-id": 2147483648}})", true,
         "not an integer", ""},
        // The unknown type is reported before its job id is read.
        {R"({"type": "reboot_start", "details": {}})", false,
         "unknown object entry with key: job-id", "Unknown event type: reboot_start\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        std::ostringstream out;
        std::ostringstream err;
        const JsonContainer event(c.event);
        if (c.type_error) {
            EXPECT_THROW_EXACT(handlePlanEvent(event, Color(false), out, err), data_type_error,
                               c.message);
        } else {
            EXPECT_THROW_EXACT(handlePlanEvent(event, Color(false), out, err), data_key_error,
                               c.message);
        }
        // No part of a line on standard output ahead of the error.
        EXPECT_EQ(out.str(), "");
        // Only the unknown event type writes to err before the throw.
        EXPECT_EQ(err.str(), c.err);
    }
}

TEST(PlanEvents, StartedLine)
{
    // The job's options hold "task" and an empty "script" but no "command".
    const JsonContainer job(R"({"options": {"task": "package::install", "script": ""}})");
    // The option's value follows the label after one space.
    EXPECT_EQ(startedLine(job, "run_task", "task"), "Started run_task package::install");
    // An empty value still leaves that space.
    EXPECT_EQ(startedLine(job, "run_script", "script"), "Started run_script ");
    // With no option name, neither a space nor a value is added.
    EXPECT_EQ(startedLine(job, "wait_until_available", ""), "Started wait_until_available");
    EXPECT_EQ(startedLine(job, "", ""), "Started ");
    // A named option missing from options throws a key error, and a value that is not a string
    // throws a type error.
    EXPECT_THROW_EXACT(startedLine(job, "run_command", "command"), data_key_error,
                       "unknown object entry with key: command");
    EXPECT_THROW_EXACT(startedLine(JsonContainer(R"({"options": {"task": 1}})"), "run_task",
                                   "task"),
                       data_type_error, "not a string");
}

}  // namespace
