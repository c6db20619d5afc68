// The deploy request body and the readers of service replies.
#include "job/run.hpp"

#include "lib/src/configuration.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using DeployerClient::Configuration;
using DeployerClient::Job::Run::build_body;
using DeployerClient::Job::Run::getLink;
using DeployerClient::Job::Run::jobState;
using stoutkit::json_container::JsonContainer;

// A target without going through the command line: the body takes whatever the
// scope holds.
struct BodyCase {
    // Labels the case in the trace.
    const char* name;
    // Sets the options of the case on a default Configuration.
    void (*configure)(Configuration&);
    // The exact serialised body the case expects.
    const char* body;
};

TEST(DeployBody, MembersInTheServiceOrder)
{
    // The expected strings fix the member order: noop or no_noop first, then environment,
    // enforce_environment, description, scope, and concurrency last. Options that are not set are
    // left out.
    const BodyCase cases[] = {
        {"defaults", [](Configuration&) {},
         R"({"environment":"","enforce_environment":false,"scope":{}})"},
        {"no environment never enforces",
         [](Configuration& c) { c.enforce_environment = true; },
         R"({"environment":"","enforce_environment":false,"scope":{}})"},
        {"everything",
         [](Configuration& c) {
             c.noop = true;
             c.environment = "production";
             c.description = "nightly";
             // enforce_environment is left at its default here and comes out true. The first case
             // shows false only because the environment is empty.
             c.concurrency = 4;
         },
         R"({"noop":true,"environment":"production","enforce_environment":true,)"
         R"("description":"nightly","scope":{},"concurrency":4})"},
        {"no-noop, environment not enforced",
         [](Configuration& c) {
             c.no_noop = true;
             c.environment = "staging";
             c.enforce_environment = false;
         },
         R"({"no_noop":true,"environment":"staging","enforce_environment":false,"scope":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Configuration cfg;
        c.configure(cfg);
        // An empty Scope serialises as an empty object.
        EXPECT_EQ(build_body(cfg, DeployerClient::Scope()).toString(), c.body);
    }
}

TEST(RunReplies, LinksAndStates)
{
    // getLink reads each member's id. A numeric id throws data_type_error, and a missing member
    // throws data_error.
    JsonContainer job(R"({"events": {"id": "https://h/e"}, "nodes": {"id": 3},
        "status": [{"state": "new"}, {"state": "running"}]})");
    EXPECT_EQ(getLink(job, "events"), "https://h/e");
    EXPECT_THROW(getLink(job, "nodes"), stoutkit::json_container::data_type_error);
    EXPECT_THROW(getLink(job, "job"), stoutkit::json_container::data_error);
    // jobState returns the state of the last status entry. An empty status list throws data_error,
    // and a missing status key throws data_key_error.
    EXPECT_EQ(jobState(job), "running");
    EXPECT_THROW(jobState(JsonContainer(R"({"status": []})")), stoutkit::json_container::data_error);
    EXPECT_THROW(jobState(JsonContainer("{}")), stoutkit::json_container::data_key_error);
}

}  // namespace
