#pragma once

// The "show" action of tarvik task: the list of tasks offered in the configured
// environment, or one task's description, usage line and parameters.
// The client's errors and the JSON library's errors for a reply of another shape pass
// to the caller.

#include "lib/src/configuration.hpp"

#include <ostream>
#include <string>

namespace DeployerClient { namespace Task { namespace Show {

// Lists the tasks on the console's standard output (or on `out`); returns 0.
int show(const Configuration& cfg);
int show(const Configuration& cfg, std::ostream& out);

// Shows the task named `name` on the console's standard output (or on `out`); returns 0,
// or 1 after a line saying that the environment has no such task.
int showTask(const Configuration& cfg, const std::string& name);
int showTask(const Configuration& cfg, const std::string& name, std::ostream& out);

}}}  // namespace DeployerClient::Task::Show
