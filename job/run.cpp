#include "job/run.hpp"

#include "lib/src/api.hpp"
#include "lib/src/client_error.hpp"
#include "lib/src/signal_latch.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/curl/http_exceptions.hpp"
#include "lib/stoutkit/curl/request.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/nowide/iostream.hpp>
#include <boost/thread/thread.hpp>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Run {

using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;
using stoutkit::locale::format_n;
using stoutkit::locale::tr;

namespace {

const int DELAY_MS = 1000;
const char* const SPINNER_FRAMES = "/-\\|";

// Ends the process for an interrupt. Printer output is flushed first so that
// everything written so far reaches a pipe.
[[noreturn]] void exitInterrupted()
{
    boost::nowide::cout.flush();
    boost::nowide::cerr.flush();
    std::exit(130);
}

// Reports a client error of the run: the printer closes its output with the
// error, then one red line on standard error. Returns the run's exit code.
int report(JobPrinter& printer, const Color& color, const client_error& error, const char* message)
{
    printer.finishWithError(error.to_json());
    boost::nowide::cerr << color.red(format(message, std::string(error.what()))) << std::endl;
    return 1;
}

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
    for (const auto& event : page.get<std::vector<JsonContainer>>("items")) {
        printer.printEvent(event, noop);
    }
    return getLink(page, "next-events");
}

bool submitStop(client& api, const std::string& job_name, const Color& color, JobPrinter& printer)
{
    printer.println(color.yellow(format("Stopping job {1} ...", job_name)));

    stoutkit::curl::response reply;
    bool sent = true;
    try {
        reply = api.post(api.build_url(Api::STOP_PATH), Api::stop_body(job_name));
    } catch (const stoutkit::curl::http_exception&) {
        sent = false;
    }

    if (sent && reply.status_code() >= 200 && reply.status_code() <= 299) {
        // A reply such as {} means no pending runs.
        const int running = Api::stop_running_count(reply.body());
        if (running != 0) {
            printer.println(color.green(format_n("Completing {1} tarvik run ...",
                                                 "Completing {1} tarvik runs ...", running,
                                                 std::to_string(running))));
        } else {
            printer.println(color.green(tr("No pending tarvik runs")));
        }
        return true;
    }

    boost::nowide::cerr
        << color.red(tr("Failed to contact server. Could not stop job. Trying again ..."))
        << std::endl;
    return false;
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
        exitInterrupted();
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
            return report(*printer, color, connection_error::create(e.what(), deploy_url),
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
            return report(*printer, color, e, "Failed to submit job: {1}");
        }
        if (!deprecation.empty()) {
            printer->println(color.yellow(deprecation));
        }

        const auto job_url = getLink(command, "job");
        JsonContainer job;
        try {
            job = api.get_json(job_url);
        } catch (const client_error& e) {
            return report(*printer, color, e, "Couldn't retrieve job status: {1}");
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
                    exitInterrupted();
                }
                events_url = logEvents(api, events_url, noop, *printer);
                if (cfg.script_mode) {
                    boost::this_thread::sleep_for(boost::chrono::milliseconds(DELAY_MS));
                } else {
                    Util::spinner(*printer, SPINNER_FRAMES, DELAY_MS);
                }
                job = api.get_json(job_url);
                state = jobState(job);
            } catch (const client_error& e) {
                return report(*printer, color, e, "Couldn't retrieve job status: {1}");
            }
        }

        // Events written just before the end state are still unread.
        logEvents(api, events_url, noop, *printer);

        const NodesReader get_nodes = [&api, &nodes_url]() {
            return api.get_json(nodes_url).get<std::vector<JsonContainer>>("items");
        };
        try {
            printer->printFooter(job, get_nodes);
        } catch (const client_error& e) {
            return report(*printer, color, e, "Couldn't retrieve node status: {1}");
        }

        if (latch.stopped()) {
            exitInterrupted();
        }
        return state == "finished" ? 0 : 1;
    } catch (const client_error& e) {
        printer->finishWithError(e.to_json());
        throw;
    } catch (const std::exception& e) {
        printer->finishWithError(Util::asJsonContainer(std::string(e.what())));
        throw;
    }
}

}  // namespace Run
}  // namespace Job
}  // namespace DeployerClient
