#pragma once

#include "job/run_printer.hpp"
#include "lib/src/client.hpp"
#include "lib/src/color.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/scope.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <string>

namespace DeployerClient {
namespace Job {
namespace Run {

// Submits a deploy job for the target, follows it to an end state through the
// printer chosen by --format, and stops it after the first interrupt.
// Returns 0 when the job finished, 1 when it failed or was stopped or a request
// failed. Ends the process with exit code 130 after a second interrupt, after
// an interrupt before submission, and after the footer of an interrupted run.
int runEnvironment(const Configuration& cfg, const Scope& scope);

// The deploy request body, members in the order the service documents them.
stoutkit::json_container::JsonContainer build_body(const Configuration& cfg, const Scope& scope);

// The URL of the link object at `name` of a reply; throws the JSON library's
// errors when it is missing or not text.
std::string getLink(const stoutkit::json_container::JsonContainer& reply, const std::string& name);

// The state of the last "status" entry of a job; "" for a job without one.
std::string jobState(const stoutkit::json_container::JsonContainer& job);

// Fetches one events page, prints its events and returns its next-events URL.
std::string logEvents(client& api, const std::string& events_url, bool noop, JobPrinter& printer);

// Asks the service to stop the job; true when it accepted.
bool submitStop(client& api, const std::string& job_name, const Color& color, JobPrinter& printer);

}  // namespace Run
}  // namespace Job
}  // namespace DeployerClient
