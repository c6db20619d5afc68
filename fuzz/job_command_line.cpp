// The command line of tarvik-job: the input, cut at NUL bytes, is the argument list after
// the program name. It goes through the tool's real definitions (initMG), the parse, help
// and version text, the copy of the options into the configuration and, for a run, the
// target and the deploy body. Validation errors are the expected refusals; a target read
// from a file ("@...") is left out, so that no input reads this machine's files.

#include "fuzz/command_line.hpp"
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

void runTarget(Mustangler::Mustangler& cli, const Configuration& cfg)
{
    const auto scope = tarvik_fuzz::read_target(cli, cfg);
    if (!scope) {
        return;
    }
    const JsonContainer body = DeployerClient::Job::Run::build_body(cfg, *scope);
    // The body is sent as compact JSON text: it must read back.
    TARVIK_FUZZ_CHECK(tarvik_fuzz::reads_back(body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tarvik_fuzz::run_command_line(data, size, "tarvik-job", DeployerClient::Job::initMG,
                                  DeployerClient::Job::setOptsFromCLI, runTarget);
    return 0;
}
