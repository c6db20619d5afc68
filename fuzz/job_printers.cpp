// The job tool's printers fed with service replies as an attacker or a broken service may
// send them. The input is one JSON object with the members "job" (a job reply), "nodes" (a
// node list reply), "events" (the events of a run, in order), "jobs" (a job list) and
// "noop"; missing members are empty. Each printer is driven the way the run and show
// actions drive it, human output to a stream that keeps nothing, JSON output kept: a JSON
// document the printer completed, normally or by closing it with an error as the run
// does, must parse back.

#include "fuzz/fuzz_support.hpp"
#include "fuzz/json_input.hpp"

#include "job/detail_printers.hpp"
#include "job/list_printers.hpp"
#include "job/run_printer.hpp"
#include "lib/src/api.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace DeployerClient::Job;
using stoutkit::json_container::JsonContainer;

using Path = std::vector<stoutkit::json_container::JsonContainerKey>;

// As the deploy run drives its printer: the job's name before the header, the state after
// it, every event, then the footer with the node list; any failure closes the output.
void run(Run::JobPrinter& printer, const JsonContainer& job, const JsonContainer& events,
         const JsonContainer& nodes, bool noop)
{
    try {
        job.get<std::string>("name");
        printer.printHeader(job);
        DeployerClient::Api::job_state(job);
        for (const auto& event : events.get<std::vector<JsonContainer>>(Path{})) {
            printer.printEvent(event, noop);
        }
        printer.printFooter(job, [&nodes] { return nodes.get<std::vector<JsonContainer>>("items"); });
    } catch (const std::exception& e) {
        printer.finishWithError(DeployerClient::Util::asJsonContainer(std::string(e.what())));
    }
}

// As the show action drives a detail printer; a failure ends the command with the
// document unfinished, so only a completed one is checked.
bool show(Show::JobDetailPrinter& printer, const JsonContainer& job, const JsonContainer& nodes)
{
    try {
        bool noop = false;
        printer.printHeader(job, noop);
        printer.printNodes(nodes, noop);
        printer.printFooter();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool list(Show::JobListPrinter& printer, const JsonContainer& jobs)
{
    try {
        printer.printJobs(jobs.get<std::vector<JsonContainer>>(Path{}));
        return true;
    } catch (const std::exception&) {
        return false;
    }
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
    const JsonContainer nodes = tarvik_fuzz::member(*input, "nodes");
    const JsonContainer events = tarvik_fuzz::member(*input, "events", "[]");
    const JsonContainer jobs = tarvik_fuzz::member(*input, "jobs", "[]");
    bool noop = false;
    try {
        noop = input->getWithDefault<bool>("noop", false);
    } catch (const stoutkit::json_container::data_error&) {
    }

    {
        Run::DefaultJobPrinter human(true, discard);
        run(human, job, events, nodes, noop);
        std::ostringstream out;
        Run::JsonJobPrinter json(out);
        run(json, job, events, nodes, noop);
        tarvik_fuzz::expect_json(out.str());
    }
    {
        Show::DefaultDeployJobDetailPrinter deploy(true, discard);
        show(deploy, job, nodes);
        Show::DefaultTaskJobDetailPrinter task(false, discard);
        show(task, job, nodes);
        std::ostringstream deploy_out;
        Show::JsonDeployJobDetailPrinter json_deploy(deploy_out);
        if (show(json_deploy, job, nodes)) {
            tarvik_fuzz::expect_json(deploy_out.str());
        }
        std::ostringstream task_out;
        Show::JsonTaskJobDetailPrinter json_task(task_out);
        if (show(json_task, job, nodes)) {
            tarvik_fuzz::expect_json(task_out.str());
        }
    }
    {
        Show::DefaultJobListPrinter human(true, discard);
        list(human, jobs);
        std::ostringstream out;
        Show::JsonJobListPrinter json(out);
        if (list(json, jobs)) {
            tarvik_fuzz::expect_json(out.str());
        }
    }
    return 0;
}
