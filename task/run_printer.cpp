/*
 * Turns job events and job replies into either human text or one JSON document.
 * JobPrinter::printEvent splits each event type such as "node_finished", keeps only node events,
 * and passes the node, the state and the event's detail to the subclass's printNodeInfo. The
 * expected order is printHeader once, then any number of events, then printFooter or, on failure,
 * finishWithError. The JSON printer relies on that order: the header opens the top object and its
 * "items" array, each node result appends one object, and the footer closes the array and then the
 * object. JOB_PRINTER_FACTORIES maps the format names "human" and "json" to factories that build
 * each printer.
 */
#include "task/run_printer.hpp"

#include "lib/src/api.hpp"
#include "lib/src/color.hpp"
#include "lib/src/result.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/nowide/iostream.hpp>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Task {
namespace Run {

using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;
using stoutkit::locale::format_n;
using stoutkit::locale::tr;
using PaddingStyle = JsonJobPrinterBase::PaddingStyle;

namespace {

// The indentation of a node's task results under its line.
const int RESULTS_INDENT = 2;

// The count that chooses a plural form; a node list longer than an int can count still
// takes the plural.
int pluralChoice(std::size_t count)
{
    // Example: on a 64-bit size_t a count of 3000000000 chooses the form for INT_MAX, which is
    // still plural.
    return static_cast<int>(std::min<std::size_t>(count, INT_MAX));
}

// " {1} node failed," and the like, for the footer of a job that did not finish.
std::string countText(const char* one, const char* many, std::size_t count)
{
    // Only the plural choice is clamped; the count itself is printed in full as plain digits.
    return format_n(one, many, pluralChoice(count), std::to_string(count));
}

}  // namespace

void JobPrinter::printEvent(const JsonContainer& event)
{
    const auto type = event.get<std::string>("type");
    std::vector<std::string> pieces;
    // Adjacent separators give empty pieces on purpose: "node__x" names the empty state.
    boost::split(pieces, type, boost::is_any_of("_"), boost::token_compress_off);
    // Example: "node_errored" gives state "errored", while "job_finished" or a bare "node" is
    // ignored.
    if (pieces.size() < 2 || pieces[0] != "node") {
        return;
    }
    const auto& state = pieces[1];
    const auto details = event.get<JsonContainer>("details");
    const auto node = details.get<std::string>("node");
    // A skipped node, or an event without "detail", passes JSON null as its results.
    if (state == "skipped" || !details.includes("detail")) {
        printNodeInfo(node, state, Util::JSON_NULL);
    } else {
        printNodeInfo(node, state, Api::any_value(details, {"detail"}));
    }
}

// ---------------------------------------------------------------------------
// Human output

DefaultJobPrinter::DefaultJobPrinter(bool color) : DefaultJobPrinter(color, boost::nowide::cout) {}

// The base JobPrinterBase holds the output stream and DefaultJobPrinterBase holds the colour
// setting.
DefaultJobPrinter::DefaultJobPrinter(bool color, std::ostream& out)
    : JobPrinterBase(out), DefaultJobPrinterBase(color)
{
}

void DefaultJobPrinter::printHeader(const JsonContainer& job)
{
    const auto name = job.get<std::string>("name");
    // The job's "node_count" is read as an int.
    const auto node_count = job.get<int>("node_count");
    println(format("New job ID: {1}", name));
    println(format("Nodes: {1}", std::to_string(node_count)));
    println("");
}

void DefaultJobPrinter::printNodeInfo(const std::string& node, const std::string& state,
                                      const JsonContainer& results)
{
    bool with_results = true;
    // Any state not named below, the empty state included, prints as finished with its results.
    if (state == "errored") {
        println(color_.red(format("Errored on {1}", node)));
    } else if (state == "failed") {
        println(color_.red(format("Failed on {1}", node)));
    } else if (state == "skipped") {
        println(color_.yellow(format("Skipped {1} because job was stopped", node)));
        // Skipped and running lines carry no results block.
        with_results = false;
    } else if (state == "running") {
        println(color_.green(format("Started on {1} ...", node)));
        with_results = false;
    } else {
        println(color_.green(format("Finished on node {1}", node)));
    }
    if (with_results) {
        // The results are written two columns in under the node line and flushed, so they appear
        // while the job is still being polled.
        Result(results).write(out_, color_, RESULTS_INDENT);
        flush();
    }
}

void DefaultJobPrinter::printFooter(const JsonContainer& job, const NodesReader& get_nodes)
{
    // Everything is read and computed before anything is written: a reply the footer
    // cannot show leaves no half of it behind.
    const auto nodes = get_nodes();
    const auto first = Api::first_status(job);
    const auto last = Api::last_status(job);
    const auto state = last.get<std::string>("state");
    std::vector<Color::colored_string> outcome;
    // {1} appears twice and takes the node count for both, so five nodes read "5/5 nodes
    // succeeded."
    if (state == "finished") {
        outcome.push_back(color_.green(
            format("Job completed. {1}/{1} nodes succeeded.", std::to_string(nodes.size()))));
    } else if (state == "stopped") {
        outcome.push_back(color_.yellow(format("Job {1} is stopped.", job.get<std::string>("name"))));
    } else {
        // Node states other than the four counted here add to no count, so the three counts can
        // sum to less than the number of nodes.
        std::size_t failed = 0;
        std::size_t skipped = 0;
        std::size_t succeeded = 0;
        for (const auto& node : nodes) {
            const auto node_state = node.get<std::string>("state");
            if (node_state == "finished") {
                ++succeeded;
            } else if (node_state == "failed" || node_state == "errored") {
                ++failed;
            } else if (node_state == "skipped") {
                ++skipped;
            }
        }
        outcome.push_back(color_.red(tr("Job failed.")));
        outcome.push_back(color_.red(countText(" {1} node failed,", " {1} nodes failed,", failed)));
        outcome.push_back(
            color_.red(countText(" {1} node skipped,", " {1} nodes skipped,", skipped)));
        outcome.push_back(
            color_.red(countText(" {1} node succeeded.", " {1} nodes succeeded.", succeeded)));
    }
    // The duration runs from the enter time of the job's first status to that of its last status.
    const auto start = Util::parse_iso8601(first.get<std::string>("enter_time"));
    const auto finish = Util::parse_iso8601(last.get<std::string>("enter_time"));
    const auto duration = Util::duration_to_string(finish - start);

    println("");
    // One line: the pieces of a failed job's counts are written one by one.
    for (const auto& piece : outcome) {
        print(piece);
    }
    println("");
    println(format("Duration: {1}", duration));
}

// Human output has no open document to close, so nothing is written here.
void DefaultJobPrinter::finishWithError(const JsonContainer& /*error*/) {}

// ---------------------------------------------------------------------------
// JSON output

JsonJobPrinter::JsonJobPrinter() : JsonJobPrinter(boost::nowide::cout) {}

JsonJobPrinter::JsonJobPrinter(std::ostream& out) : JobPrinterBase(out) {}

void JsonJobPrinter::printHeader(const JsonContainer& job)
{
    // Each value as the service sent it; all read before the document is opened.
    const auto job_id = Api::any_value(job, {"name"});
    const auto command = Api::any_value(job, {"command"});
    const auto options = Api::any_value(job, {"options"});
    const auto owner = Api::any_value(job, {"owner", "login"});
    const auto start = Api::any_value(Api::first_status(job), {"enter_time"});

    // Opens the top-level object; the "items" array is left open for the node entries that follow.
    startNewComplexValue(PaddingStyle::Newline);
    printSimpleValue("job_id", job_id, PaddingStyle::Newline);
    printSimpleValue("command", command, PaddingStyle::Newline);
    printSimpleValue("options", options, PaddingStyle::Newline);
    printSimpleValue("owner", owner, PaddingStyle::Newline);
    printSimpleValue("start_timestamp", start, PaddingStyle::Newline);
    startNewComplexValue("items", ComplexValueType::Array, PaddingStyle::Newline);
    out_.flush();
}

void JsonJobPrinter::printNodeInfo(const std::string& node, const std::string& state,
                                   const JsonContainer& results)
{
    // Running events add no item, so each item in the JSON document is a node's outcome.
    if (state == "running") {
        return;
    }
    // Each reported node becomes one object of name, state and results inside the open "items"
    // array.
    startNewComplexValue(PaddingStyle::CommaLine);
    printSimpleValue("name", Util::asJsonContainer(node), PaddingStyle::Space);
    printSimpleValue("state", Util::asJsonContainer(state), PaddingStyle::Space);
    printSimpleValue("results", results, PaddingStyle::Space);
    // The node object is closed at once and flushed, so each item is complete as soon as it is
    // written.
    endCurrentComplexValue(PaddingStyle::Space);
    out_.flush();
}

void JsonJobPrinter::printFooter(const JsonContainer& job, const NodesReader& /*get_nodes*/)
{
    // Read before writing, so a reply without the members leaves the document open for
    // finishWithError.
    const auto last = Api::last_status(job);
    const auto state = Api::any_value(last, {"state"});
    const auto finish = Api::any_value(last, {"enter_time"});

    // The closing order mirrors printHeader: first the "items" array, then the state and finish
    // fields, then the top-level object.
    endCurrentComplexValue(PaddingStyle::Newline);
    printSimpleValue("state", state, PaddingStyle::Newline);
    printSimpleValue("finish_timestamp", finish, PaddingStyle::Newline);
    endCurrentComplexValue(PaddingStyle::Newline);
    out_.flush();
}

void JsonJobPrinter::finishWithError(const JsonContainer& error)
{
    // The base class writes the error into the document it left open and closes it.
    finishDocumentWithError(error);
}

// ---------------------------------------------------------------------------
// Factories

std::unique_ptr<JobPrinter> DefaultJobPrinterFactory::getJobPrinter(const Configuration& cfg)
{
    // Only the human printer uses the configured colour; the JSON factory ignores the
    // configuration.
    return std::make_unique<DefaultJobPrinter>(cfg.color);
}

std::unique_ptr<JobPrinter> JsonJobPrinterFactory::getJobPrinter(const Configuration& /*cfg*/)
{
    return std::make_unique<JsonJobPrinter>();
}

// The key is the format name that the configuration looks up to choose the printer.
const std::vector<std::pair<std::string, std::shared_ptr<JobPrinterFactory>>> JOB_PRINTER_FACTORIES{
    {"human", std::make_shared<DefaultJobPrinterFactory>()},
    {"json", std::make_shared<JsonJobPrinterFactory>()},
};

}  // namespace Run
}  // namespace Task
}  // namespace DeployerClient
