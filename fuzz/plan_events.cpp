// The plan tool's handling of the plan job's event stream, fed with pages as an attacker
// or a broken service may send them. The input is one JSON object with the members
// "pages" (the event pages, in order) and "job" (the reply for every job the plan
// starts); missing members are empty. The pages are read the way the plan run reads
// them: each page's "items" in order through the event handling, a started job's
// "Started ..." line from the job reply, the page's next link; the first failure or the
// plan's final event ends the run.
//
// Checked for each event: a failure is the JSON library's data_error and leaves no part
// of a line on standard output; the final events write the plan's result as JSON that
// reads back as the result and end with 0 for "plan_finished", 1 for "plan_failed";
// progress lines are whole lines; a job-starting event names its job by an int in decimal
// and its label by the type, and only an unknown type writes on standard error.

#include "fuzz/fuzz_support.hpp"
#include "fuzz/json_equal.hpp"
#include "fuzz/json_input.hpp"

#include "lib/src/api.hpp"
#include "lib/src/color.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "plan/run.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using DeployerClient::Plan::Run::EventStep;
using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;

using Path = std::vector<JsonContainerKey>;

// The labels of the job-starting types.
const std::map<std::string, std::string> LABELS = {
    {"task_start", "run_task"},
    {"script_start", "run_script"},
    {"command_start", "run_command"},
    {"upload_start", "upload_file"},
    {"wait_start", "wait_until_available"},
    {"apply_start", "apply"},
    {"apply_prep_start", "apply_prep"},
};

// The pretty result between the empty line and the line end reads back as the result.
void checkResult(const JsonContainer& event, const std::string& out)
{
    TARVIK_FUZZ_CHECK(out.size() >= 2 && out.front() == '\n' && out.back() == '\n');
    const JsonContainer written(out.substr(1, out.size() - 2));
    const JsonContainer result = DeployerClient::Api::any_value(event, Path{"details", "result"});
    TARVIK_FUZZ_CHECK(tarvik_fuzz::same_json(written.getRaw(), result.getRaw()));
}

bool startsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

// The progress lines, whole, with the texts of the event.
void checkProgress(const JsonContainer& event, const std::string& type, const std::string& out)
{
    if (type == "out_message") {
        TARVIK_FUZZ_CHECK(out == "Message: " + event.get<std::string>(Path{"details", "message"}) + "\n");
    } else if (type == "plan_start") {
        TARVIK_FUZZ_CHECK(out == "Started plan " + event.get<std::string>(Path{"details", "plan"}) + "\n");
    } else {
        TARVIK_FUZZ_CHECK(type == "plan_end");
        const std::string head = "Finished plan " + event.get<std::string>(Path{"details", "plan"}) + " (";
        const std::string tail = " sec)\n\n";
        TARVIK_FUZZ_CHECK(out.size() > head.size() + tail.size() && startsWith(out, head) &&
                          out.compare(out.size() - tail.size(), tail.size(), tail) == 0);
    }
}

void checkJobStart(const std::string& type, const EventStep& step, const std::string& err)
{
    const auto known = LABELS.find(type);
    TARVIK_FUZZ_CHECK(known == LABELS.end() ? step.label.empty() && step.option.empty()
                                            : step.label == known->second);
    TARVIK_FUZZ_CHECK(err == (known == LABELS.end() ? "Unknown event type: " + type + "\n" : ""));
    // The job id is an int written in decimal, as the job's path takes it.
    errno = 0;
    char* end = nullptr;
    const long long id = std::strtoll(step.job_id.c_str(), &end, 10);
    TARVIK_FUZZ_CHECK(errno == 0 && *end == '\0' && !step.job_id.empty());
    TARVIK_FUZZ_CHECK(std::to_string(static_cast<int>(id)) == step.job_id);
}

// One event as the run handles it. Returns whether the run reads on.
bool handle(const JsonContainer& event, const JsonContainer& job)
{
    const DeployerClient::Color color(false);
    std::ostringstream out;
    std::ostringstream err;
    EventStep step;
    try {
        step = DeployerClient::Plan::Run::handlePlanEvent(event, color, out, err);
    } catch (const stoutkit::json_container::data_error&) {
        // A line is written whole or not at all.
        TARVIK_FUZZ_CHECK(out.str().empty());
        return false;
    }
    const auto type = event.get<std::string>("type");
    switch (step.next) {
    case EventStep::Next::Exit:
        TARVIK_FUZZ_CHECK(type == "plan_finished" || type == "plan_failed");
        TARVIK_FUZZ_CHECK(step.exit_code == (type == "plan_finished" ? 0 : 1));
        TARVIK_FUZZ_CHECK(err.str().empty());
        checkResult(event, out.str());
        return false;
    case EventStep::Next::Continue:
        checkProgress(event, type, out.str());
        TARVIK_FUZZ_CHECK(err.str().empty());
        return true;
    case EventStep::Next::FollowJob:
        TARVIK_FUZZ_CHECK(out.str().empty());
        checkJobStart(type, step, err.str());
        break;
    }
    std::string started;
    try {
        started = DeployerClient::Plan::Run::startedLine(job, step.label, step.option);
    } catch (const stoutkit::json_container::data_error&) {
        return false;
    }
    const std::string head = "Started " + step.label;
    TARVIK_FUZZ_CHECK(startsWith(started, head));
    TARVIK_FUZZ_CHECK(step.option.empty() ? started == head
                                          : started == head + " " +
                                                job.get<std::string>(Path{"options", step.option}));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto input = tarvik_fuzz::object_input(data, size);
    if (!input) {
        return 0;
    }
    const JsonContainer pages = tarvik_fuzz::member(*input, "pages", "[]");
    const JsonContainer job = tarvik_fuzz::member(*input, "job", "{}");
    if (pages.type() != DataType::Array) {
        return 0;
    }

    for (size_t i = 0; i < pages.size(); ++i) {
        const auto page = pages.get<JsonContainer>(i);
        std::vector<JsonContainer> events;
        try {
            events = DeployerClient::Api::items(page);
        } catch (const stoutkit::json_container::data_error&) {
            return 0;
        }
        for (const auto& event : events) {
            if (!handle(event, job)) {
                return 0;
            }
        }
        try {
            DeployerClient::Api::get_link(page, "next-events");
        } catch (const stoutkit::json_container::data_error&) {
            return 0;
        }
    }
    return 0;
}
