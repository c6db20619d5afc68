#include "job/job_printer_shared.hpp"

#include "lib/src/color.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/nowide/iostream.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {

using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {


// The text "whole environment" is what the service reports for a job that
// targets every node; both it and an empty target mean "no specific target".
bool isNoTarget(const std::string& target)
{
    return target.empty() || target == "whole environment";
}

// The resource counts of a node result's "metrics": the five the service sends, each a
// 32-bit integer, and the two derived from them. The derived counts are differences of
// up to four such integers, so they are computed in 64 bits: whatever the service sends,
// the result is the exact difference, never an overflow.
struct ResourceCounts {
    long long failed;
    long long changed;
    long long skipped;
    long long unchanged;
    long long noop;
};

// Reads the five counts strictly (a missing member or one that is not a 32-bit integer
// throws the JSON library's error).
ResourceCounts resourceCounts(const JsonContainer& metrics)
{
    const long long failed = metrics.get<int>("failed");
    const long long changed = metrics.get<int>("changed");
    const long long skipped = metrics.get<int>("skipped");
    const long long total = metrics.get<int>("total");
    const long long out_of_sync = metrics.get<int>("out_of_sync");
    return {failed, changed, skipped, total - failed - changed - skipped,
            out_of_sync - failed - changed};
}

std::string skipReason(const JsonContainer& details)
{
    if (details.includes(std::vector<stoutkit::json_container::JsonContainerKey>{"detail", "reason"})) {
        return details.get<std::string>(
            std::vector<stoutkit::json_container::JsonContainerKey>{"detail", "reason"});
    }
    if (details.includes("reason")) {
        return details.get<std::string>("reason");
    }
    return "";
}

}  // namespace

Util::TableWriter<std::string> getGeneralInfoTableWriter(const JsonContainer& job)
{
    Util::TableWriter<std::string> table;
    auto name = job.getWithDefault<std::string>("name", "");
    if (!name.empty()) {
        table.addRow({tr("Job ID"), name});
    }

    auto target = job.get<std::string>({"options", "target"});
    table.addRow({tr("Target"),
                  isNoTarget(target) ? tr("None") : target});

    auto concurrency = job.get<int>({"options", "concurrency"});
    table.addRow({tr("Concurrency Limit"),
                  concurrency == 0 ? tr("None") : format("{1,number}", concurrency)});
    return table;
}

DefaultJobPrinterShared::DefaultJobPrinterShared(bool color)
    : JobPrinterBase(boost::nowide::cout), DefaultJobPrinterBase(color)
{
}

void DefaultJobPrinterShared::printGeneralInfo(const JsonContainer& job)
{
    auto table = getGeneralInfoTableWriter(job);
    auto environment = job.getWithDefault<std::string>({"options", "environment"}, std::string());
    if (!environment.empty()) {
        // Before the last two rows, so the environment comes right before "Target".
        table.insertRow(-3, {tr("Environment"), environment});
    }
    table.addRow({tr("Nodes"), format("{1,number}", job.get<int>("node_count"))});
    table.write(out_, true, 0);
    println("");
}

void DefaultJobPrinterShared::printMetrics(const JsonContainer& result, bool noop)
{
    out_ << Util::indent(4)
         << (noop ? tr("Expected resource events:")
                  : tr("Resource events:"));

    auto metrics = result.getWithDefault<JsonContainer>("metrics", JsonContainer());
    if (metrics.empty()) {
        out_ << " " << tr("unknown") << std::endl;
    } else {
        const auto counts = resourceCounts(metrics);
        out_ << color_.red(format(" {1,number} failed", counts.failed))
             << color_.cyan(format(" {1,number} changed", counts.changed))
             << color_.green(format(" {1,number} unchanged", counts.unchanged))
             << color_.yellow(format(" {1,number} skipped", counts.skipped))
             << color_.magenta(format(" {1,number} noop", counts.noop)) << std::endl;
    }

    auto report = result.get<std::string>("report-url");
    if (!report.empty()) {
        out_ << Util::indent(4) << format("Report: {1}", report) << std::endl;
    }
}

std::string DefaultJobPrinterShared::getNodeErroredMessage(const JsonContainer& details,
                                                           const std::string& node)
{
    if (details.includes("detail")) {
        return format("Error running tarvik on {1}: {2}", node, details.get<std::string>("detail"));
    }
    return format("Unknown Error running tarvik on {1}", node);
}

std::string DefaultJobPrinterShared::getNodeSkippedMessage(const JsonContainer& details,
                                                           const std::string& node)
{
    if (skipReason(details) == "job_stopping") {
        return format("Skipped {1} because job was stopped", node);
    }
    return format("Skipped {1} due to failed dependencies", node);
}

JsonJobPrinterShared::JsonJobPrinterShared() : JobPrinterBase(boost::nowide::cout) {}

void JsonJobPrinterShared::printGeneralInfo_Bare(const JsonContainer& job,
                                                 const std::string& environment)
{
    auto name = job.getWithDefault<std::string>("name", "");
    if (!name.empty()) {
        printSimpleValue("job_id", Util::asJsonContainer(name), PaddingStyle::Newline);
    }
    if (!environment.empty()) {
        printSimpleValue("environment", Util::asJsonContainer(environment), PaddingStyle::Newline);
    }
    auto target = job.get<std::string>({"options", "target"});
    printSimpleValue("target", isNoTarget(target) ? Util::JSON_NULL : Util::asJsonContainer(target),
                     PaddingStyle::Newline);
    printSimpleValue("concurrency", Util::asJsonContainer(job.get<int>({"options", "concurrency"})),
                     PaddingStyle::Newline);
}

void JsonJobPrinterShared::printMetrics(const JsonContainer& result,
                                        JsonJobPrinterBase::PaddingStyle style)
{
    auto metrics = result.getWithDefault<JsonContainer>("metrics", JsonContainer());
    startNewComplexValue("metrics", style);
    if (!metrics.empty()) {
        const auto counts = resourceCounts(metrics);
        printSimpleValue("failed", Util::asJsonContainer(counts.failed), PaddingStyle::Space);
        printSimpleValue("changed", Util::asJsonContainer(counts.changed), PaddingStyle::Space);
        printSimpleValue("skipped", Util::asJsonContainer(counts.skipped), PaddingStyle::Space);
        printSimpleValue("unchanged", Util::asJsonContainer(counts.unchanged), PaddingStyle::Space);
        printSimpleValue("noop", Util::asJsonContainer(counts.noop), PaddingStyle::Space);
    }
    endCurrentComplexValue(PaddingStyle::Space);

    auto report = result.get<std::string>("report-url");
    if (!report.empty()) {
        printSimpleValue("report", Util::asJsonContainer(report), PaddingStyle::Newline);
    }
}

JsonContainer JsonJobPrinterShared::getErrorDetail(const JsonContainer& details)
{
    if (details.includes("detail")) {
        // Reading null as a container would give an empty object; the value goes out unchanged.
        if (details.type("detail") == stoutkit::json_container::DataType::Null) {
            return Util::JSON_NULL;
        }
        return details.get<JsonContainer>("detail");
    }
    return Util::asJsonContainer(std::string("unknown"));
}

JsonContainer JsonJobPrinterShared::getSkippedReason(const JsonContainer& details)
{
    return Util::asJsonContainer(std::string(
        skipReason(details) == "job_stopping" ? "job stopping" : "failed dependencies"));
}

}  // namespace Job
}  // namespace DeployerClient
