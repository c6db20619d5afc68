#pragma once

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"

#include <string>
#include <vector>

namespace DeployerClient {
namespace Task {

// The tool's entry after platform start-up (Program::runTool with this tool's
// definitions): defines and parses the command line, reads the configuration files, runs
// the chosen action and returns the process exit code (0, 1, 2 or 130). Every framework
// error raised while the command line is parsed ends with its message and exit code 2.
// Never throws.
int main(int argc, char** argv);

// Defines the whole command line of "tarvik task". The action callbacks keep references
// to `cli` and `cfg`.
void initMG(Mustangler::Mustangler& cli, Configuration& cfg);

// Defines the target flags --nodes, --node-group and --query on an action.
void defineScopeFlags(Mustangler::Mustangler& cli, const std::string& action);

// Copies the values given on the command line over the configuration: the global flags,
// then the flags of the first parsed action, read from the current context
// (Program::prepare makes that the first action's). Throws
// Mustangler::flag_validation_error for --url with --service-url and for an unknown
// --format.
void setOptsFromCLI(Mustangler::Mustangler& cli, Configuration& cfg);

// Argument check of "run": the task name is required. Throws
// Mustangler::action_validation_error for an empty list.
void validateRunArgsCallback(const std::vector<std::string>& args);

// The "run" action: reads the target, then the task name and its parameters from `args`
// and the --params flag, and follows the task's job. Target and parameter errors are
// thrown (the target's first).
int run(Configuration& cfg, Mustangler::Mustangler& cli, const std::vector<std::string>& args);

// The "show" action: lists the tasks, or shows the task named by the first argument
// (further arguments are ignored).
int show(Configuration& cfg, const std::vector<std::string>& args);

}  // namespace Task
}  // namespace DeployerClient
