#pragma once

// The "show" action of tarvik plan: the list of plans offered in the configured
// environment, or one plan's description, usage line and parameters.
// The client's errors and the JSON library's errors for a reply of another shape (among
// them a "default_value" that is not a string) pass to the caller.

#include "lib/src/configuration.hpp"

#include <ostream>
#include <string>

namespace DeployerClient { namespace Plan { namespace Show {

// Lists the plans on the console's standard output (or on `out`); returns 0.
int show(const Configuration& cfg);
int show(const Configuration& cfg, std::ostream& out);

// Shows the plan named `name` on the console's standard output (or on `out`); returns 0,
// or 1 after a line saying that the environment has no such plan.
int showPlan(const Configuration& cfg, const std::string& name);
int showPlan(const Configuration& cfg, const std::string& name, std::ostream& out);

}}}  // namespace DeployerClient::Plan::Show
