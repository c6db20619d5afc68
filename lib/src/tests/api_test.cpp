/*
 * Unit tests for the Api helpers that build paths and URLs and read the service's JSON replies:
 * end states, links, status history, item lists, node event states and the stop request. Each test
 * feeds small inline JSON documents and checks either the value read or the exact stoutkit
 * json_container exception type, and in some cases the message, that a malformed reply raises. No
 * service is started.
 */
#include "lib/src/api.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace DeployerClient { namespace Api {
namespace {

using stoutkit::json_container::data_index_error;
using stoutkit::json_container::data_key_error;
using stoutkit::json_container::data_parse_error;
using stoutkit::json_container::data_type_error;
using stoutkit::json_container::JsonContainer;

TEST(Api, Paths)
{
    EXPECT_EQ(job_path("81"), "/jobs/81");
    EXPECT_EQ(plan_job_events_path("p1"), "/plan_jobs/p1/events");
    // The URL helpers append to a full link as they receive it, while job_path and
    // plan_job_events_path build paths relative to the API base.
    EXPECT_EQ(job_events_url("https://h/vandrel/v1/jobs/81"), "https://h/vandrel/v1/jobs/81/events");
    EXPECT_EQ(job_nodes_url("https://h/vandrel/v1/jobs/81"), "https://h/vandrel/v1/jobs/81/nodes");
}

TEST(Api, EndStates)
{
    for (const char* state : {"finished", "failed", "stopped"}) {
        EXPECT_TRUE(is_end_state(state)) << state;
    }
    // Matching is exact and case-sensitive: the empty string and the capitalised "Finished" are
    // not end states, and neither are states in progress such as "stopping".
    for (const char* state : {"new", "running", "stopping", "", "Finished"}) {
        EXPECT_FALSE(is_end_state(state)) << state;
    }
}

TEST(Api, LinksAreReadStrictly)
{
    // In "bad" the id is a number, and "flat" is a string where an object is expected; both must
    // raise data_type_error rather than be converted.
    const JsonContainer reply(R"({"job":{"id":"https://h/vandrel/v1/jobs/81","name":"81"},
                                  "bad":{"id":7},"flat":"https://h"})");
    EXPECT_EQ(get_link(reply, "job"), "https://h/vandrel/v1/jobs/81");
    EXPECT_THROW(get_link(reply, "events"), data_key_error);
    EXPECT_THROW(get_link(reply, "bad"), data_type_error);
    EXPECT_THROW(get_link(reply, "flat"), data_type_error);
}

TEST(Api, StatusHistory)
{
    const JsonContainer job(R"({"status":[{"state":"new","enter_time":"t0"},
                                          {"state":"running","enter_time":"t1"},
                                          {"state":"finished","enter_time":"t2"}]})");
    // first_status and last_status take the two ends of the array in order, and job_state here
    // agrees with the last entry's state.
    EXPECT_EQ(first_status(job).get<std::string>("enter_time"), "t0");
    EXPECT_EQ(last_status(job).get<std::string>("enter_time"), "t2");
    EXPECT_EQ(job_state(job), "finished");

    // Every malformed history is a JSON data error, never a read past the reply.
    const auto state_of = [](const char* text) { return job_state(JsonContainer(text)); };
    // An empty history raises data_index_error with a message written for the user instead of the
    // library's own text.
    EXPECT_THROW_EXACT(state_of(R"({"status":[]})"), data_index_error,
                       "The service sent a job without any status.");
    EXPECT_THROW_EXACT(state_of(R"({})"), data_key_error, "unknown object entry with key: status");
    EXPECT_THROW_EXACT(state_of(R"({"status":{"state":"new"}})"), data_type_error, "not an array");
    EXPECT_THROW_EXACT(state_of(R"({"status":["new"]})"), data_type_error, "not an object");
    EXPECT_THROW_EXACT(state_of(R"({"status":[{"enter_time":"t0"}]})"), data_key_error,
                       "unknown object entry with key: state");
    EXPECT_THROW_EXACT(state_of(R"({"status":[{"state":3}]})"), data_type_error, "not a string");
    EXPECT_THROW(first_status(JsonContainer(R"({"status":[]})")), data_index_error);
}

TEST(Api, Items)
{
    EXPECT_EQ(items(JsonContainer(R"({"items":[{"a":1},{"b":2}]})")).size(), 2u);
    EXPECT_TRUE(items(JsonContainer(R"({"items":[]})")).empty());
    // A reply without "items", such as one keyed "next-events", is refused rather than read as
    // empty, and an item that is not an object is a type error.
    EXPECT_THROW(items(JsonContainer(R"({"next-events":{}})")), data_key_error);
    EXPECT_THROW(items(JsonContainer(R"({"items":[1]})")), data_type_error);
}

TEST(Api, NodeEventState)
{
    struct Case {
        const char* type;
        std::optional<std::string> state;
    };
    // A type that starts with "node_" yields the word up to the next underscore. An empty word
    // yields an empty string rather than nullopt, and any other prefix, "nodes_" included, yields
    // nullopt.
    const Case cases[] = {
        {"node_finished", "finished"},
        {"node_running", "running"},
        {"node_", ""},
        {"node__x", ""},
        {"node_errored_late", "errored"},
        {"job_running", std::nullopt},
        {"nodes_running", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        JsonContainer event;
        event.set<std::string>("type", c.type);
        EXPECT_EQ(node_event_state(event), c.state);
    }

    // A bare "node" has no underscore, so it is refused with its own message rather than treated
    // as a non-node event; a missing type is a key error.
    EXPECT_THROW_EXACT(node_event_state(JsonContainer(R"({"type":"node"})")), data_type_error,
                       "The service sent a node event of type 'node' without a node state.");
    EXPECT_THROW(node_event_state(JsonContainer(R"({"details":{}})")), data_key_error);
}

TEST(Api, StopRequest)
{
    EXPECT_EQ(stop_body("81").toString(), R"({"job":"81"})");

    struct Case {
        const char* body;
        int running;
    };
    // A missing job, nodes or running entry, and a null running value, all count as 0 running
    // nodes.
    const Case cases[] = {
        {R"({"job":{"name":"81","nodes":{"running":3}}})", 3},
        {"{}", 0},
        {R"({"job":{"name":"81"}})", 0},
        {R"({"job":{"nodes":{}}})", 0},
        {R"({"job":{"nodes":{"running":null}}})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(stop_running_count(c.body), c.running);
    }
    // Only a body that is not JSON, such as an empty or HTML body, or a running count of the wrong
    // type raises; the string "2" is not converted.
    EXPECT_THROW(stop_running_count(""), data_parse_error);
    EXPECT_THROW(stop_running_count("<html>accepted</html>"), data_parse_error);
    EXPECT_THROW(stop_running_count(R"({"job":{"nodes":{"running":"2"}}})"), data_type_error);
}

}  // namespace
}}  // namespace DeployerClient::Api
