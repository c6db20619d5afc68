#include "task/run.hpp"

#include "lib/src/api.hpp"
#include "lib/src/client.hpp"
#include "lib/src/client_error.hpp"
#include "lib/src/color.hpp"
#include "lib/src/follow.hpp"
#include "lib/src/signal_latch.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "task/run_printer.hpp"

#include <boost/nowide/iostream.hpp>

#include <ostream>
#include <string>

namespace DeployerClient {
namespace Task {
namespace Run {

using stoutkit::json_container::JsonContainer;
using stoutkit::locale::tr;

namespace {

// The texts of an accepted stop: the service counts running tasks; a count that is not
// above 0 leaves none pending.
const Follow::StopTexts STOP_TEXTS{"Completing {1} running task ...",
                                   "Completing {1} running tasks ...", "No pending tasks", true};

std::string getLink(const JsonContainer& reply, const std::string& name)
{
    return Api::get_link(reply, name);
}

std::string jobState(const JsonContainer& job)
{
    // A job without any status entry cannot say what it is doing: a data error that ends
    // the run, rather than a state that would keep the loop polling.
    return Api::job_state(job);
}

bool submitStop(client& api, const std::string& job_name, const Color& color, JobPrinter& printer)
{
    return Follow::submitStop(api, job_name, color, printer, STOP_TEXTS);
}

}  // namespace

std::string logEvents(client& api, const std::string& url, JobPrinter& printer)
{
    const auto page = api.get_json(url);
    for (const auto& event : Api::items(page)) {
        printer.printEvent(event);
    }
    return getLink(page, "next-events");
}

JsonContainer build_body(const Configuration& cfg, const Scope& scope, const Action& action)
{
    JsonContainer body;
    body.set<bool>("noop", cfg.noop);
    if (!cfg.environment.empty()) {
        body.set<std::string>("environment", cfg.environment);
    }
    if (!cfg.description.empty()) {
        body.set<std::string>("description", cfg.description);
    }
    body.set<JsonContainer>("scope", scope.get_scope());
    body.set<std::string>("task", action.get_task());
    body.set<JsonContainer>("params", action.get_params());
    return body;
}

int runTask(const Configuration& cfg, const Scope& scope, const Action& action)
{
    auto printer = cfg.get_job_printer_factory(JOB_PRINTER_FACTORIES)->getJobPrinter(cfg);
    const Color color(cfg.color);
    SignalLatch latch;
    client api(cfg.service_url, cfg.cacert, cfg.token_file);
    const auto body = build_body(cfg, scope, action);

    if (latch.stopped()) {
        printer->println(color.yellow(tr("Interrupted. No job was created.")));
        Follow::exitInterrupted();
    }

    printer->println(tr("Starting job ..."));

    // From the submission on, a failure that is not reported here (a reply that lacks a
    // member the run needs, a value that cannot be converted) ends the command through
    // the tool's error handler; the printer closes its output with the error first, so
    // JSON output stays one valid document.
    try {
        JsonContainer command;
        try {
            command = api.post_json(api.build_url(Api::TASK_PATH), body);
        } catch (const client_error& e) {
            Follow::reportError(*printer, color, e, "Failed to submit job: {1}");
            hintAtParams(e, action, color, boost::nowide::cerr);
            return 1;
        }

        const auto job_url = getLink(command, "job");
        JsonContainer job;
        try {
            job = api.get_json(job_url);
        } catch (const client_error& e) {
            return Follow::reportError(*printer, color, e, "Couldn't retrieve job status: {1}");
        }

        printer->println(tr("Note: The task will run only on permitted nodes."));

        const auto nodes_url = Api::job_nodes_url(job_url);
        auto events_url = Api::job_events_url(job_url);
        const auto name = job.get<std::string>("name");
        printer->printHeader(job);
        auto state = jobState(job);
        int delay_ms = Follow::FIRST_DELAY_MS;
        bool stop_accepted = false;

        while (!Api::is_end_state(state)) {
            if (latch.stopped() && !stop_accepted) {
                stop_accepted = submitStop(api, name, color, *printer);
            }
            if (latch.killed()) {
                Follow::exitInterrupted();
            }
            try {
                events_url = logEvents(api, events_url, *printer);
                Follow::waitBetweenPasses(*printer, cfg.script_mode, delay_ms);
                delay_ms = Follow::nextDelay(delay_ms);
                job = api.get_json(job_url);
            } catch (const client_error& e) {
                return Follow::reportError(*printer, color, e, "Couldn't retrieve job status: {1}");
            }
            state = jobState(job);
        }

        // Events written just before the end state are still unread.
        logEvents(api, events_url, *printer);

        const auto get_nodes = Follow::nodesReader(api, nodes_url);
        try {
            printer->printFooter(job, get_nodes);
        } catch (const client_error& e) {
            return Follow::reportError(*printer, color, e, "Couldn't retrieve node status: {1}");
        }

        if (latch.stopped()) {
            Follow::exitInterrupted();
        }
        return state == "finished" ? 0 : 1;
    } catch (...) {
        Follow::finishWithCurrentError(*printer);
    }
}

}  // namespace Run
}  // namespace Task
}  // namespace DeployerClient
