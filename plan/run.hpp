#pragma once

#include "lib/src/configuration.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "task/action.hpp"

namespace DeployerClient {
namespace Plan {
namespace Run {

// Submits the plan and follows the plan job's event stream on standard output: progress
// lines for the plan's own events, and every job the plan starts followed to its end with
// the human task run printer before further plan events are read. The event pages are
// fetched after waits of 100, 200, 400, 800, then 1000 ms, and each started job is polled
// with its own waits, again from 100 ms. One client, and so one connection, serves the
// whole run.
//
// Returns 1 when the submission or a request while following fails (the failure is then
// reported on standard error; with name=value parameters a validation error of the
// service is followed by a hint on passing them with --params). Otherwise it does not
// return: the plan's final event ends the process after the plan's result, with exit code
// 0 for "plan_finished" and 1 for "plan_failed", and an interrupt or termination signal
// ends it with exit code 130, leaving the plan running on the service (no stop request is
// sent). Any other failure (no access token, a reply or an event without a member the run
// needs or with a value of another type) is thrown.
int runPlan(const Configuration& cfg, const Action& action);

// The plan command body, members in this order: "environment" (only when set),
// "description" (only when set), "plan_name" and "params".
stoutkit::json_container::JsonContainer build_body(const Configuration& cfg,
                                                   const Action& action);

}  // namespace Run
}  // namespace Plan
}  // namespace DeployerClient
