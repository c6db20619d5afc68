#pragma once

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"

#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {

// The tool's entry after platform start-up (Program::runTool with this tool's
// definitions): defines and parses the command line, reads the configuration
// files, runs the chosen action and returns the process exit code (0, 1, 2 or
// 130). Never throws.
int main(int argc, char** argv);

// Defines the whole command line of "tarvik job". The action callbacks keep
// references to `cli` and `cfg`.
void initMG(Mustangler::Mustangler& cli, Configuration& cfg);

// Defines the target flags --nodes, --node-group and --query on an action.
void defineScopeFlags(Mustangler::Mustangler& cli, const std::string& action);

// Copies the values given on the command line over the configuration: the
// global flags, then the flags of the first parsed action, read from the current
// context (Program::prepare makes that the first action's). Throws
// Mustangler::flag_validation_error for contradicting flags.
void setOptsFromCLI(Mustangler::Mustangler& cli, Configuration& cfg);

// Argument check of "run": at most one argument word.
void validateRunArgsCallback(const std::vector<std::string>& args);

// The "run" action: builds the target and follows a deploy job.
int run(Configuration& cfg, Mustangler::Mustangler& cli, const std::vector<std::string>& args);

// The "show" action: lists jobs, or shows the job named by the first argument.
int show(Configuration& cfg, const std::vector<std::string>& args);

}  // namespace Job
}  // namespace DeployerClient
