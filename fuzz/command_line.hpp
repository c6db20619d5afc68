#pragma once

// The part every command-line harness shares: the input, cut at NUL bytes, is the argument
// list after the program name. It goes through the tool's real definitions (initMG), the
// parse, help and version text and the copy of the options into the configuration, then,
// when the first action is "run", to the harness's own check of what the run action reads.
// As in the programs, the option copy and the run action read the flags and arguments of
// the first action, the one that runs. Validation errors are the expected refusals.
// Below the driver: pieces that the harnesses' run checks share.

#include "fuzz/fuzz_support.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/scope.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik_fuzz {

// Argument lists longer than this say nothing new.
const size_t MAX_ARGUMENTS = 64;

using ToolDefinition = void (*)(Mustangler::Mustangler&, DeployerClient::Configuration&);
using RunCheck = void (*)(Mustangler::Mustangler&, const DeployerClient::Configuration&);

inline void run_command_line(const uint8_t* data, size_t size, const char* program,
                             ToolDefinition initMG, ToolDefinition setOptsFromCLI,
                             RunCheck check_run)
{
    static null_stream discard;
    Mustangler::std::cout.bind(discard);

    const auto pieces = split(data, size, MAX_ARGUMENTS);
    std::vector<std::string> arguments{program};
    arguments.insert(arguments.end(), pieces.begin(), pieces.end());
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);

    Mustangler::Mustangler cli;
    DeployerClient::Configuration cfg;
    initMG(cli, cfg);

    int result = 0;
    try {
        result = cfg.parse_cli(static_cast<int>(arguments.size()), argv.data(), cli);
    } catch (const Mustangler::flag_validation_error&) {
        return;
    } catch (const Mustangler::action_validation_error&) {
        return;
    }
    TARVIK_FUZZ_CHECK(result >= 0 && result <= 4);
    if (result == 1) {
        cli.help(true);
        return;
    }
    if (result == 2) {
        cli.version();
        return;
    }
    if (result != 0) {
        return;
    }

    Mustangler::FirstActionContext first_action(cli);
    try {
        setOptsFromCLI(cli, cfg);
    } catch (const Mustangler::flag_validation_error&) {
        return;
    }
    const auto actions = cli.getParsedActions();
    if (!actions.empty() && actions.front() == "run") {
        check_run(cli, cfg);
    }
}

// Whether the flag's value names a file to read ("@" and the file name). The run checks
// leave such command lines out, so that no input reads this machine's files.
inline bool reads_a_file(Mustangler::Mustangler& cli, const char* flag)
{
    const auto value = cli.getFlagValue<std::string>(flag);
    return !value.empty() && value[0] == '@';
}

// The run's target, read from the target flags as the run action reads it. Nothing when
// "nodes" or "query" names a file (left out, as above) or when the flags are refused, the
// expected refusal.
inline std::optional<DeployerClient::Scope> read_target(Mustangler::Mustangler& cli,
                                                        const DeployerClient::Configuration& cfg)
{
    std::optional<DeployerClient::Scope> scope;
    if (reads_a_file(cli, "nodes") || reads_a_file(cli, "query")) {
        return scope;
    }
    scope.emplace();
    try {
        scope->set_scope(cli, cfg);
    } catch (const Mustangler::flag_validation_error&) {
        scope.reset();
    }
    return scope;
}

}  // namespace tarvik_fuzz
