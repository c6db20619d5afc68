#include "plan/run.hpp"

#include "lib/src/api.hpp"
#include "lib/src/client.hpp"
#include "lib/src/client_error.hpp"
#include "lib/src/color.hpp"
#include "lib/src/follow.hpp"
#include "lib/src/signal_latch.hpp"
#include "lib/src/standard_output.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "task/run.hpp"
#include "task/run_printer.hpp"

#include <boost/nowide/iostream.hpp>

#include <locale>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Plan {
namespace Run {

using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;
using stoutkit::locale::format;
using stoutkit::locale::tr;
using Task::Run::DefaultJobPrinter;
using Task::Run::JobPrinter;

namespace {

// A plan event that starts a job: the label shown before the job, and the member of the
// job's "options" that names what runs (none when empty).
struct JobStart {
    const char* type;
    const char* label;
    const char* option;
};

const JobStart JOB_STARTS[] = {
    {"task_start", "run_task", "task"},
    {"script_start", "run_script", "script"},
    {"command_start", "run_command", "command"},
    {"upload_start", "upload_file", "source"},
    {"wait_start", "wait_until_available", ""},
    {"apply_start", "apply", ""},
    {"apply_prep_start", "apply_prep", ""},
};

const JobStart* findJobStart(const std::string& type)
{
    for (const auto& start : JOB_STARTS) {
        if (type == start.type) {
            return &start;
        }
    }
    return nullptr;
}

std::string getLink(const JsonContainer& reply, const std::string& name)
{
    return Api::get_link(reply, name);
}

std::string jobState(const JsonContainer& job)
{
    return Api::job_state(job);
}

// The string at "details", `member` of a plan event.
std::string detailText(const JsonContainer& event, const char* member)
{
    return event.get<std::string>(std::vector<JsonContainerKey>{"details", member});
}

// Seconds as the stream writes a double by default (six significant digits: 2.5, 12,
// 1.23457e+06), whatever the user's locale.
std::string secondsText(double seconds)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << seconds;
    return text.str();
}

std::string logJobEvents(client& api, const std::string& url, JobPrinter& printer)
{
    return Task::Run::logEvents(api, url, printer);
}

// The plan is left running on the service: the tool only stops following it.
void checkSignals(SignalLatch& latch, const Color& color)
{
    if (latch.stopped() || latch.killed()) {
        boost::nowide::cout << color.yellow(format("The plan will continue running in the "
                                                   "background..."))
                            << std::endl;
        Follow::exitInterrupted();
    }
}

client_error jobStatusError(const std::string& label, const client_error& error)
{
    return client_error(
        format("couldn't retrieve {1} job status: {2}", label, std::string(error.what())));
}

// Follows one job that the plan started, from its first fetch to its footer. Throws a
// client_error naming the job's label when a request fails.
void trackJobProgress(SignalLatch& latch, const Configuration& cfg, const Color& color,
                      JobPrinter& printer, client& api, const std::string& job_id,
                      const std::string& label, const std::string& option)
{
    const auto job_url = api.build_url(Api::job_path(job_id));
    const auto nodes_url = Api::job_nodes_url(job_url);
    JsonContainer job;
    try {
        job = api.get_json(job_url);
        printer.println(startedLine(job, label, option));

        auto events_url = Api::job_events_url(job_url);
        printer.printHeader(job);
        auto state = jobState(job);
        int delay_ms = Follow::FIRST_DELAY_MS;

        while (!Api::is_end_state(state)) {
            checkSignals(latch, color);
            events_url = logJobEvents(api, events_url, printer);
            Follow::waitBetweenPasses(printer, cfg.script_mode, delay_ms);
            delay_ms = Follow::nextDelay(delay_ms);
            job = api.get_json(job_url);
            state = jobState(job);
        }

        // Events written just before the end state are still unread.
        logJobEvents(api, events_url, printer);
    } catch (const client_error& e) {
        throw jobStatusError(label, e);
    }

    const auto get_nodes = Follow::nodesReader(api, nodes_url);
    try {
        printer.printFooter(job, get_nodes);
    } catch (const client_error& e) {
        throw client_error(
            format("couldn't retrieve {1} node status: {2}", label, std::string(e.what())));
    }
}

}  // namespace

EventStep handlePlanEvent(const JsonContainer& event, const Color& color, std::ostream& out,
                          std::ostream& err)
{
    EventStep step;
    const auto type = event.get<std::string>("type");
    if (type == "plan_finished" || type == "plan_failed") {
        const auto result = Api::any_value(event, {"details", "result"});
        out << "\n" << result.toPrettyJson(4) << std::endl;
        step.next = EventStep::Next::Exit;
        step.exit_code = type == "plan_finished" ? 0 : 1;
    } else if (type == "out_message") {
        // Each text is read before its line is begun: an event without it leaves no part
        // of a line on standard output before the error.
        const auto message = detailText(event, "message");
        out << "Message: " << message << std::endl;
    } else if (type == "plan_start") {
        const auto plan = detailText(event, "plan");
        out << "Started plan " << plan << std::endl;
    } else if (type == "plan_end") {
        const auto plan = detailText(event, "plan");
        const auto duration =
            event.get<double>(std::vector<JsonContainerKey>{"details", "duration"});
        out << "Finished plan " << plan << " (" << secondsText(duration) << " sec)\n"
            << std::endl;
    } else {
        const JobStart* start = findJobStart(type);
        if (start == nullptr) {
            // Followed all the same: a newer service may start jobs in other ways.
            err << color.red(format("Unknown event type: {1}", type)) << std::endl;
        }
        const int job_id = event.get<int>(std::vector<JsonContainerKey>{"details", "job-id"});
        step.next = EventStep::Next::FollowJob;
        step.job_id = std::to_string(job_id);
        step.label = start != nullptr ? start->label : "";
        step.option = start != nullptr ? start->option : "";
    }
    return step;
}

std::string startedLine(const JsonContainer& job, const std::string& label,
                        const std::string& option)
{
    std::string started = "Started " + label;
    if (!option.empty()) {
        started += " " + job.get<std::string>(std::vector<JsonContainerKey>{"options", option});
    }
    return started;
}

JsonContainer build_body(const Configuration& cfg, const Action& action)
{
    JsonContainer body;
    if (!cfg.environment.empty()) {
        body.set<std::string>("environment", cfg.environment);
    }
    if (!cfg.description.empty()) {
        body.set<std::string>("description", cfg.description);
    }
    body.set<std::string>("plan_name", action.get_task());
    body.set<JsonContainer>("params", action.get_params());
    return body;
}

int runPlan(const Configuration& cfg, const Action& action)
{
    auto& out = boost::nowide::cout;
    auto& err = boost::nowide::cerr;
    const Color color(cfg.color);
    SignalLatch latch;
    client api(cfg.service_url, cfg.cacert, cfg.token_file);
    const auto body = build_body(cfg, action);

    if (latch.stopped()) {
        out << color.yellow(tr("Interrupted. No plan job was created.")) << std::endl;
        Follow::exitInterrupted();
    }

    out << format("Starting plan job ...") << std::endl;

    JsonContainer reply;
    try {
        reply = api.post_json(api.build_url(Api::PLAN_RUN_PATH), body);
    } catch (const client_error& e) {
        err << color.red(format("Failed to submit plan job: {1}", std::string(e.what())))
            << std::endl;
        hintAtParams(e, action, color, err);
        return 1;
    }

    const auto name = reply.get<std::string>("name");
    out << format("New Plan Job ID: {1}", name) << "\n" << std::endl;

    int delay_ms = Follow::FIRST_DELAY_MS;
    auto events_url = api.build_url(Api::plan_job_events_path(name));
    const std::unique_ptr<JobPrinter> printer = std::make_unique<DefaultJobPrinter>(cfg.color);

    while (true) {
        checkSignals(latch, color);
        try {
            const auto page = api.get_json(events_url);
            for (const auto& event : Api::items(page)) {
                // The plan's final event ends the run; later events of the page are not
                // read. A started job is followed to its end before the next event.
                const auto step = handlePlanEvent(event, color, out, err);
                if (step.next == EventStep::Next::Exit) {
                    exitProgram(step.exit_code);
                }
                if (step.next == EventStep::Next::FollowJob) {
                    trackJobProgress(latch, cfg, color, *printer, api, step.job_id, step.label,
                                     step.option);
                    out << std::endl;
                }
            }
            events_url = getLink(page, "next-events");
        } catch (const client_error& e) {
            err << color.red(format("Couldn't retrieve plan job status: {1}",
                                    std::string(e.what())))
                << std::endl;
            return 1;
        }
        Follow::waitBetweenPasses(out, cfg.script_mode, delay_ms);
        delay_ms = Follow::nextDelay(delay_ms);
    }
}

}  // namespace Run
}  // namespace Plan
}  // namespace DeployerClient
