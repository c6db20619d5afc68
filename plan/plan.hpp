#pragma once

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"

#include <string>
#include <vector>

namespace DeployerClient {
namespace Plan {

// The tool's entry after platform start-up and the picture check (Program::runTool with
// this tool's definitions): defines and parses the command line, reads the configuration
// files, runs the chosen action and returns the process exit code (0, 1, 2 or 130). Every
// framework error raised while the command line is parsed ends with its message and exit
// code 2. Never throws.
int main(int argc, char** argv);

// Defines the whole command line of "tarvik plan". The action callbacks keep references
// to `cli` and `cfg`.
void initMG(Mustangler::Mustangler& cli, Configuration& cfg);

// Copies the values given on the command line over the configuration: the global flags,
// then the flags of the first parsed action, read from the current context
// (Program::prepare makes that the first action's): the description of "run" (also when
// empty), the all flag of "show". Throws Mustangler::flag_validation_error for --url with
// --service-url.
void setOptsFromCLI(Mustangler::Mustangler& cli, Configuration& cfg);

// Argument check of "run": the plan name is required. Throws
// Mustangler::action_validation_error for an empty list.
void validateRunArgsCallback(const std::vector<std::string>& args);

// The "run" action: reads the plan name and its parameters from `args` and the --params
// flag (parameter errors are thrown) and runs the plan (Run::runPlan).
int run(Configuration& cfg, Mustangler::Mustangler& cli, const std::vector<std::string>& args);

// The "show" action: lists the plans, or shows the plan named by the first argument
// (further arguments are ignored).
int show(Configuration& cfg, const std::vector<std::string>& args);

}  // namespace Plan
}  // namespace DeployerClient
