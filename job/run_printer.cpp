/*
 * Prints a deploy run's progress as human text or as one streamed JSON document, with the printer
 * picked by format name from JOB_PRINTER_FACTORIES. The run calls printHeader once, then
 * printEvent for each event, which splits the event type and hands node events to printNodeInfo,
 * then printFooter, or finishWithError when an error ends it. The human printer writes one line
 * per node event and a summary built from the node list. The JSON printer opens an object in
 * printHeader, adds one element to "items" per node end state, and closes the array and the object
 * in printFooter.
 */
#include "job/run_printer.hpp"

#include "lib/src/color.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/nowide/iostream.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Run {

using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;
using stoutkit::locale::format_n;
using stoutkit::locale::tr;
using PaddingStyle = JsonJobPrinterBase::PaddingStyle;

namespace {


// The "status" history of a job, oldest first. The service always sends at
// least one entry; callers check for none themselves.
std::vector<JsonContainer> statusEntries(const JsonContainer& job)
{
    return job.get<std::vector<JsonContainer>>("status");
}

}  // namespace

// JobPrinterBase is a virtual base: the complete printers initialize it directly with their own
// stream.
JobPrinter::JobPrinter() : JobPrinterBase(boost::nowide::cout) {}

void JobPrinter::printEvent(const JsonContainer& event, bool noop)
{
    auto type = event.get<std::string>("type");
    std::vector<std::string> pieces;
    // Adjacent separators give empty pieces on purpose: "node__x" has no state.
    boost::split(pieces, type, boost::is_any_of("_"), boost::token_compress_off);
    // Example: "node_finished" gives the state "finished"; "job_stopped" prints nothing, and only
    // the second piece is used, so "node_a_b" gives "a".
    if (pieces.size() >= 2 && pieces[0] == "node") {
        printNodeInfo(pieces[1], event.get<JsonContainer>("details"), noop);
    }
}

// ---------------------------------------------------------------------------
// Human output

DefaultJobPrinter::DefaultJobPrinter(bool color) : DefaultJobPrinter(color, boost::nowide::cout) {}

DefaultJobPrinter::DefaultJobPrinter(bool color, std::ostream& out)
    : JobPrinterBase(out), DefaultJobPrinterShared(color)
{
}

void DefaultJobPrinter::printHeader(const JsonContainer& job)
{
    println("");
    printGeneralInfo(job);
}

void DefaultJobPrinter::printNodeInfo(const std::string& state, const JsonContainer& details, bool noop)
{
    // The noop mark goes on the started and finished lines only; a failed line omits it.
    const std::string mark = noop ? " (noop)" : "";
    if (state == "running") {
        auto node = details.get<std::string>("node");
        println(color_.green(format("Started tarvik run on {1}{2} ...", node, mark)));
    } else if (state == "finished") {
        auto node = details.get<std::string>("node");
        println(color_.green(format("Finished tarvik run on {1} - Success!{2}", node, mark)));
        // Finished and failed events carry the node result under "detail", printed as metrics.
        printMetrics(details.get<JsonContainer>("detail"), noop);
    } else if (state == "failed") {
        auto node = details.get<std::string>("node");
        println(color_.red(format("Tarvik run failed on {1}", node)));
        printMetrics(details.get<JsonContainer>("detail"), noop);
    } else if (state == "errored") {
        auto node = details.get<std::string>("node");
        println(color_.red(getNodeErroredMessage(details, node)));
    } else if (state == "skipped") {
        auto node = details.get<std::string>("node");
        println(color_.yellow(getNodeSkippedMessage(details, node)));
    }
}

void DefaultJobPrinter::printFooter(const JsonContainer& job, const NodesReader& get_nodes)
{
    // The nodes are fetched before the status check, so an empty status history still fetches them
    // and then prints nothing.
    auto nodes = get_nodes();
    auto status = statusEntries(job);
    if (status.empty()) {
        return;
    }
    auto state = status.back().get<std::string>("state");
    println("");

    if (state == "finished") {
        // Every listed node counts as succeeded, so with 4 nodes this prints "Success! 4/4 runs
        // succeeded.".
        auto count = std::to_string(nodes.size());
        println(color_.green(format("Success! {1}/{1} runs succeeded.", count)));
    } else if (state == "stopped") {
        println(color_.yellow(
            format("Job {1} is stopped.", job.getWithDefault<std::string>("name", ""))));
    } else {
        // Errored nodes count as failed, and nodes in any other state are not counted. Example:
        // finished, failed, errored and skipped give 2 failed, 1 skipped and 1 succeeded.
        int failed = 0;
        int skipped = 0;
        int succeeded = 0;
        for (const auto& node : nodes) {
            auto node_state = node.get<std::string>("state");
            if (node_state == "finished") {
                ++succeeded;
            } else if (node_state == "failed" || node_state == "errored") {
                ++failed;
            } else if (node_state == "skipped") {
                ++skipped;
            }
        }
        // The four pieces share one line, closed by println(""); format_n picks the singular or
        // plural text from each count.
        print(color_.red(tr("Job failed.")));
        print(color_.red(format_n(" {1} run failed,", " {1} runs failed,", failed,
                                  std::to_string(failed))));
        print(color_.red(format_n(" {1} run skipped,", " {1} runs skipped,", skipped,
                                  std::to_string(skipped))));
        print(color_.red(format_n(" {1} run succeeded.", " {1} runs succeeded.", succeeded,
                                  std::to_string(succeeded))));
        println("");
    }

    // The duration runs from the first status entry's enter_time to the last one's.
    auto start = Util::parse_iso8601(status.front().get<std::string>("enter_time"));
    auto end = Util::parse_iso8601(status.back().get<std::string>("enter_time"));
    println(format("Duration: {1}", Util::duration_to_string(end - start)));
}

// Human output has no open structure to close, so nothing is written.
void DefaultJobPrinter::finishWithError(const JsonContainer& /*error*/) {}

// ---------------------------------------------------------------------------
// JSON output

JsonJobPrinter::JsonJobPrinter() : JsonJobPrinter(boost::nowide::cout) {}

JsonJobPrinter::JsonJobPrinter(std::ostream& out) : JobPrinterBase(out) {}

void JsonJobPrinter::printHeader(const JsonContainer& job)
{
    // Opens the outer object and leaves the "items" array open for node elements; the flush makes
    // the header visible before the first poll.
    startNewComplexValue(PaddingStyle::Newline);
    printGeneralInfo_Bare(job, job.getWithDefault<std::string>({"options", "environment"},
                                                               std::string()));
    auto status = statusEntries(job);
    printSimpleValue("start_timestamp",
                     status.empty() ? Util::JSON_NULL : status.front().get<JsonContainer>("enter_time"),
                     PaddingStyle::Newline);
    startNewComplexValue("items", ComplexValueType::Array, PaddingStyle::Newline);
    out_.flush();
}

void JsonJobPrinter::printNodeInfo(const std::string& state, const JsonContainer& details, bool noop)
{
    // Only end states produce an element; "running" and unknown states are skipped.
    if (state != "finished" && state != "failed" && state != "errored" && state != "skipped") {
        return;
    }
    auto node = details.get<std::string>("node");
    startNewComplexValue(PaddingStyle::CommaLine);
    printSimpleValue("name", Util::asJsonContainer(node), PaddingStyle::Newline);
    printSimpleValue("state", Util::asJsonContainer(state), PaddingStyle::Space);
    printSimpleValue("noop", Util::asJsonContainer(noop), PaddingStyle::Space);
    // Finished and failed nodes get metrics, errored nodes a "detail", and skipped nodes a
    // "reason".
    if (state == "finished" || state == "failed") {
        printMetrics(details.get<JsonContainer>("detail"), PaddingStyle::Space);
    } else if (state == "errored") {
        printSimpleValue("detail", getErrorDetail(details), PaddingStyle::Space);
    } else {
        printSimpleValue("reason", getSkippedReason(details), PaddingStyle::Space);
    }
    endCurrentComplexValue(PaddingStyle::Newline);
    out_.flush();
}

void JsonJobPrinter::printFooter(const JsonContainer& job, const NodesReader& /*get_nodes*/)
{
    // Read before writing, so a reply without the members leaves the
    // document open for finishWithError.
    auto status = statusEntries(job);
    // State and finish_timestamp come from the last status entry, or are null when there is none.
    auto state = status.empty() ? Util::JSON_NULL : status.back().get<JsonContainer>("state");
    auto finish = status.empty() ? Util::JSON_NULL : status.back().get<JsonContainer>("enter_time");

    // Closes the "items" array, writes the two members into the outer object, then closes it.
    endCurrentComplexValue(PaddingStyle::Newline);
    printSimpleValue("state", state, PaddingStyle::Newline);
    printSimpleValue("finish_timestamp", finish, PaddingStyle::Newline);
    endCurrentComplexValue(PaddingStyle::Newline);
    out_.flush();
}

void JsonJobPrinter::finishWithError(const JsonContainer& error)
{
    finishDocumentWithError(error);
}

// ---------------------------------------------------------------------------
// Factories

std::unique_ptr<JobPrinter> DefaultJobPrinterFactory::getJobPrinter(const Configuration& cfg)
{
    // The JSON factory ignores the configuration, so only human output uses the colour setting.
    return std::make_unique<DefaultJobPrinter>(cfg.color);
}

std::unique_ptr<JobPrinter> JsonJobPrinterFactory::getJobPrinter(const Configuration& /*cfg*/)
{
    return std::make_unique<JsonJobPrinter>();
}

const std::vector<std::pair<std::string, std::shared_ptr<JobPrinterFactory>>> JOB_PRINTER_FACTORIES{
    {"human", std::make_shared<DefaultJobPrinterFactory>()},
    {"json", std::make_shared<JsonJobPrinterFactory>()},
};

}  // namespace Run
}  // namespace Job
}  // namespace DeployerClient
