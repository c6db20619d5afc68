#include "job/run.hpp"

#include "lib/src/api.hpp"
#include "lib/src/client_error.hpp"
#include "lib/src/follow.hpp"
#include "lib/src/signal_latch.hpp"
#include "lib/stoutkit/curl/http_exceptions.hpp"
#include "lib/stoutkit/curl/request.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <memory>
#include <string>

namespace DeployerClient {
namespace Job {
namespace Run {

using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

// One pass a second, whatever happens: the deploy run does not back off.
const int DELAY_MS = 1000;

// The texts of an accepted stop: the service counts node runs of Tarvik.
const Follow::StopTexts STOP_TEXTS{"Completing {1} tarvik run ...",
                                   "Completing {1} tarvik runs ...", "No pending tarvik runs"};

}  // namespace

JsonContainer build_body(const Configuration& cfg, const Scope& scope)
{
    JsonContainer body;
    if (cfg.noop) {
        body.set<bool>("noop", true);
    }
    if (cfg.no_noop) {
        body.set<bool>("no_noop", true);
    }
    body.set<std::string>("environment", cfg.environment);
    body.set<bool>("enforce_environment", cfg.environment.empty() ? false : cfg.enforce_environment);
    if (!cfg.description.empty()) {
        body.set<std::string>("description", cfg.description);
    }
    scope.set_body(body);
    if (cfg.concurrency != 0) {
        body.set<int>("concurrency", cfg.concurrency);
    }
    return body;
}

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

std::string logEvents(client& api, const std::string& events_url, bool noop, JobPrinter& printer)
{
    auto page = api.get_json(events_url);
    for (const auto& event : Api::items(page)) {
        printer.printEvent(event, noop);
    }
    return getLink(page, "next-events");
}

bool submitStop(client& api, const std::string& job_name, const Color& color, JobPrinter& printer)
{
    return Follow::submitStop(api, job_name, color, printer, STOP_TEXTS);
}

int runEnvironment(const Configuration& cfg, const Scope& scope)
{
    auto printer = cfg.get_job_printer_factory(JOB_PRINTER_FACTORIES)->getJobPrinter(cfg);
    const bool noop = cfg.noop;
    const Color color(cfg.color);
    SignalLatch latch;
    client api(cfg.service_url, cfg.cacert, cfg.token_file);
    const auto body = build_body(cfg, scope);

    if (latch.stopped()) {
        printer->println(color.yellow(tr("Interrupted. No job was created.")));
        Follow::exitInterrupted();
    }

    printer->println(tr("Starting deployment ..."));

    // From the submission on, a failure that is not reported here (a reply that
    // lacks a member the run needs, a value that cannot be converted) ends the
    // command through the tool's error handler; the printer closes its output
    // with the error first, so JSON output stays one valid document.
    try {
        const auto deploy_url = api.build_url(Api::DEPLOY_PATH);
        stoutkit::curl::response reply;
        try {
            reply = api.post(deploy_url, body);
        } catch (const stoutkit::curl::http_exception& e) {
            return Follow::reportError(*printer, color,
                                       connection_error::create(e.what(), deploy_url),
                                       "Failed to submit job: {1}");
        }

        JsonContainer command;
        std::string deprecation;
        try {
            if (const auto* header = reply.header("X-Deprecation")) {
                deprecation = *header;
            }
            command = api.process_response(deploy_url, reply);
        } catch (const client_error& e) {
            return Follow::reportError(*printer, color, e, "Failed to submit job: {1}");
        }
        if (!deprecation.empty()) {
            printer->println(color.yellow(deprecation));
        }

        const auto job_url = getLink(command, "job");
        JsonContainer job;
        try {
            job = api.get_json(job_url);
        } catch (const client_error& e) {
            return Follow::reportError(*printer, color, e, "Couldn't retrieve job status: {1}");
        }

        const auto nodes_url = getLink(job, "nodes");
        auto events_url = getLink(job, "events");
        const auto name = job.get<std::string>("name");

        printer->printHeader(job);
        printer->println(format("New job created: {1}", name));

        auto state = jobState(job);
        bool stop_accepted = false;

        while (!Api::is_end_state(state)) {
            try {
                if (latch.stopped() && !stop_accepted) {
                    stop_accepted = submitStop(api, name, color, *printer);
                }
                if (latch.killed()) {
                    Follow::exitInterrupted();
                }
                events_url = logEvents(api, events_url, noop, *printer);
                Follow::waitBetweenPasses(*printer, cfg.script_mode, DELAY_MS);
                job = api.get_json(job_url);
                state = jobState(job);
            } catch (const client_error& e) {
                return Follow::reportError(*printer, color, e, "Couldn't retrieve job status: {1}");
            }
        }

        // Events written just before the end state are still unread.
        logEvents(api, events_url, noop, *printer);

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
}  // namespace Job
}  // namespace DeployerClient
