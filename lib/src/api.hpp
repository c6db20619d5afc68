#pragma once

// The part of the vandrel API that the programs use: request paths (appended to the base
// URL with client::build_url), the stop request body, and readers for the reply members
// that every tool reads the same way. Readers are strict: a missing member or a value of
// the wrong type throws the JSON library's data_error (data_key_error, data_type_error,
// data_index_error), which ends the command with exit code 1. Nothing reads outside a
// reply: an empty "status" array and a node event type without a state are data errors
// too.

#include "lib/stoutkit/json_container/json_container.hpp"

#include <optional>
#include <string>
#include <vector>

namespace DeployerClient { namespace Api {

constexpr char DEPLOY_PATH[] = "/command/deploy";
constexpr char TASK_PATH[] = "/command/task";
constexpr char PLAN_RUN_PATH[] = "/command/plan_run";
constexpr char STOP_PATH[] = "/command/stop";
constexpr char JOBS_PATH[] = "/jobs";
constexpr char TASKS_PATH[] = "/tasks";
constexpr char PLANS_PATH[] = "/plans";

// "/jobs/" followed by a job name as typed (or a job id in decimal).
std::string job_path(const std::string& job);
// "/plan_jobs/" followed by the plan job's name and "/events".
std::string plan_job_events_path(const std::string& plan_job);
// The job URL followed by "/events" and "/nodes" (the task and plan tools' way to them).
std::string job_events_url(const std::string& job_url);
std::string job_nodes_url(const std::string& job_url);

// "finished", "failed" and "stopped": a followed job ends in one of them.
bool is_end_state(const std::string& state);

// The URL of the link object at `name`: the string at name, "id".
std::string get_link(const stoutkit::json_container::JsonContainer& reply,
                     const std::string& name);

// The first and the last entry of the job's "status" array (an array of objects). An
// empty array throws data_index_error.
stoutkit::json_container::JsonContainer first_status(
    const stoutkit::json_container::JsonContainer& job);
stoutkit::json_container::JsonContainer last_status(
    const stoutkit::json_container::JsonContainer& job);

// The job's state: the "state" of its last "status" entry.
std::string job_state(const stoutkit::json_container::JsonContainer& job);

// The value at `path` as the JSON value it is, read strictly (a missing member throws
// data_key_error); null stays null, where reading it as a container would give an empty
// object.
stoutkit::json_container::JsonContainer any_value(
    const stoutkit::json_container::JsonContainer& reply,
    const std::vector<stoutkit::json_container::JsonContainerKey>& path);

// The "items" array of an events page, a node list or a job list (objects).
std::vector<stoutkit::json_container::JsonContainer> items(
    const stoutkit::json_container::JsonContainer& reply);

// The node state of a node event ("node_" followed by the state: "node_finished" gives
// "finished", "node_" gives ""); no value for other events. The type "node" alone, which
// names no state, throws data_type_error.
std::optional<std::string> node_event_state(const stoutkit::json_container::JsonContainer& event);

// The stop request body: {"job": <the job's name>}.
stoutkit::json_container::JsonContainer stop_body(const std::string& job_name);

// The number of node runs still going after an accepted stop: the integer at "job",
// "nodes", "running" of the reply body, 0 when that path is absent. A body that is not
// JSON throws data_parse_error; a count that is not an integer data_type_error.
int stop_running_count(const std::string& reply_body);

}}  // namespace DeployerClient::Api
