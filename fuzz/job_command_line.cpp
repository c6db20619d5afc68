// The command line of tarvik-job: the input, cut at NUL bytes, is the argument list after
// the program name. It goes through the tool's real definitions (initMG), the parse, help
// and version text, the copy of the options into the configuration and, for a run, the
// target and the deploy body. Validation errors are the expected refusals; a target read
// from a file ("@...") is left out, so that no input reads this machine's files.

#include "fuzz/fuzz_support.hpp"
#include "fuzz/json_equal.hpp"

#include "cli/mustangler.hpp"
#include "job/job.hpp"
#include "job/run.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/scope.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using DeployerClient::Configuration;
using stoutkit::json_container::JsonContainer;

// Argument lists longer than this say nothing new.
const size_t MAX_ARGUMENTS = 64;

bool readsAFile(Mustangler::Mustangler& cli)
{
    for (const char* flag : {"nodes", "query"}) {
        const auto value = cli.getFlagValue<std::string>(flag);
        if (!value.empty() && value[0] == '@') {
            return true;
        }
    }
    return false;
}

void runTarget(Mustangler::Mustangler& cli, const Configuration& cfg)
{
    if (readsAFile(cli)) {
        return;
    }
    DeployerClient::Scope scope;
    try {
        scope.set_scope(cli, cfg);
    } catch (const Mustangler::flag_validation_error&) {
        return;
    }
    const JsonContainer body = DeployerClient::Job::Run::build_body(cfg, scope);
    // The body is sent as compact JSON text: it must read back.
    TARVIK_FUZZ_CHECK(tarvik_fuzz::same_json(JsonContainer(body.toString()).getRaw(), body.getRaw()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tarvik_fuzz::null_stream discard;
    Mustangler::std::cout.bind(discard);

    const auto pieces = tarvik_fuzz::split(data, size, MAX_ARGUMENTS);
    std::vector<std::string> arguments{"tarvik-job"};
    arguments.insert(arguments.end(), pieces.begin(), pieces.end());
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    argv.push_back(nullptr);

    Mustangler::Mustangler cli;
    Configuration cfg;
    DeployerClient::Job::initMG(cli, cfg);

    int result = 0;
    try {
        result = cfg.parse_cli(static_cast<int>(arguments.size()), argv.data(), cli);
    } catch (const Mustangler::flag_validation_error&) {
        return 0;
    } catch (const Mustangler::action_validation_error&) {
        return 0;
    }
    TARVIK_FUZZ_CHECK(result >= 0 && result <= 4);
    if (result == 1) {
        cli.help(true);
        return 0;
    }
    if (result == 2) {
        cli.version();
        return 0;
    }
    if (result != 0) {
        return 0;
    }

    // As the program does: the option copy and the target read the flags of the first
    // action, the one that runs.
    Mustangler::FirstActionContext first_action(cli);
    try {
        DeployerClient::Job::setOptsFromCLI(cli, cfg);
    } catch (const Mustangler::flag_validation_error&) {
        return 0;
    }
    const auto actions = cli.getParsedActions();
    if (!actions.empty() && actions.front() == "run") {
        runTarget(cli, cfg);
    }
    return 0;
}
