// The task tool's run printers fed with service replies as an attacker or a broken
// service may send them. The input is one JSON object with the members "job" (a job
// reply), "events" (the events of the run, in order) and "nodes" (a node list reply);
// missing members are empty. Each printer is driven the way the task run drives it, human
// output to a stream that keeps nothing, JSON output kept: the JSON document, completed
// by the footer or closed with the error that ended the run, must parse back, with an
// "error" member exactly when the run failed.

#include "fuzz/fuzz_support.hpp"
#include "fuzz/json_input.hpp"

#include "lib/src/api.hpp"
#include "lib/src/run_printer_base.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "task/run_printer.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DeployerClient::Task::Run;
using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;

using Path = std::vector<stoutkit::json_container::JsonContainerKey>;

// As the task run drives its printer: the job's name before the header, the state after
// it, every event, then the footer with the node list; any failure closes the output.
// Returns whether the run failed.
bool run(JobPrinter& printer, const JsonContainer& job, const JsonContainer& events,
         const JsonContainer& nodes)
{
    try {
        printer.println("Note: The task will run only on permitted nodes.");
        job.get<std::string>("name");
        printer.printHeader(job);
        DeployerClient::Api::job_state(job);
        for (const auto& event : events.get<std::vector<JsonContainer>>(Path{})) {
            printer.printEvent(event);
        }
        printer.printFooter(job, [&nodes] { return DeployerClient::Api::items(nodes); });
        return false;
    } catch (const std::exception& e) {
        printer.finishWithError(DeployerClient::Util::asJsonContainer(std::string(e.what())));
        return true;
    }
}

void expectDocument(const std::string& text, bool failed)
{
    const JsonContainer parsed = tarvik_fuzz::expect_json(text);
    TARVIK_FUZZ_CHECK(parsed.type() == DataType::Object);
    TARVIK_FUZZ_CHECK(parsed.includes("error") == failed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tarvik_fuzz::null_stream discard;
    const auto input = tarvik_fuzz::object_input(data, size);
    if (!input) {
        return 0;
    }
    const JsonContainer job = tarvik_fuzz::member(*input, "job");
    const JsonContainer events = tarvik_fuzz::member(*input, "events", "[]");
    const JsonContainer nodes = tarvik_fuzz::member(*input, "nodes");

    DefaultJobPrinter human(true, discard);
    run(human, job, events, nodes);

    std::ostringstream out;
    JsonJobPrinter json(out);
    const bool failed = run(json, job, events, nodes);
    expectDocument(out.str(), failed);
    return 0;
}
