// The command line of tarvik-plan: the input, cut at NUL bytes, is the argument list after
// the program name. It goes through the tool's real definitions (initMG), the parse, help
// and version text, the copy of the options into the configuration and, for a run, what
// the run action reads: the plan name and its parameters, and the plan body. Validation
// errors and the "Param Parsing Error" of a malformed parameter are the expected
// refusals; parameters read from a file ("@...") are left out, so that no input reads
// this machine's files.

#include "fuzz/action.hpp"
#include "fuzz/command_line.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/json_equal.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "plan/plan.hpp"
#include "plan/run.hpp"
#include "task/action.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using DeployerClient::Configuration;
using stoutkit::json_container::JsonContainer;

// As the run action reads its command line, up to the body it would send.
void runAction(Mustangler::Mustangler& cli, const Configuration& cfg)
{
    if (tarvik_fuzz::reads_a_file(cli, "params")) {
        return;
    }
    const auto args = cli.getActionArguments();
    const auto action = tarvik_fuzz::check_action(cli, args);
    if (!action) {
        return;
    }

    const JsonContainer body = DeployerClient::Plan::Run::build_body(cfg, *action);
    TARVIK_FUZZ_CHECK(body.get<std::string>("plan_name") == args.front());
    // The body is sent as compact JSON text: it must read back.
    TARVIK_FUZZ_CHECK(tarvik_fuzz::reads_back(body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tarvik_fuzz::run_command_line(data, size, "tarvik-plan", DeployerClient::Plan::initMG,
                                  DeployerClient::Plan::setOptsFromCLI, runAction);
    return 0;
}
