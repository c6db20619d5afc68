#pragma once

#include "lib/src/client.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/scope.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "task/action.hpp"
#include "task/run_printer.hpp"

#include <string>

namespace DeployerClient {
namespace Task {
namespace Run {

// Submits the task for the target, follows the job it creates to an end state through
// the printer chosen by --format (waiting 100, 200, 400, 800 ms, then 1000 ms between
// passes), and asks the service to stop the job after the first interrupt. One client,
// and so one connection, serves the whole run.
// Returns 0 when the job finished, 1 when it failed or was stopped or a request failed
// (the failure is then reported on standard error; with name=value parameters a
// validation error of the service is followed by a hint on passing them with --params).
// Ends the process with exit code 130 after a second interrupt, after an interrupt before
// submission, and after the footer of an interrupted run. Any other failure (no access
// token, a reply without a member the run needs) is thrown, after the printer has closed
// its output with it.
int runTask(const Configuration& cfg, const Scope& scope, const Action& action);

// Prints every event of the events page at `url` through the printer and returns the
// page's "next-events" link, where the next pass reads on. Throws client_error when the
// request fails.
std::string logEvents(client& api, const std::string& url, JobPrinter& printer);

// The task command body, members in this order: "noop", "environment" (only when set),
// "description" (only when set), "scope", "task" and "params".
stoutkit::json_container::JsonContainer build_body(const Configuration& cfg, const Scope& scope,
                                                   const Action& action);

}  // namespace Run
}  // namespace Task
}  // namespace DeployerClient
