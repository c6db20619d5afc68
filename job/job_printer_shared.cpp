/*
 * Formats the parts of a job and of its node results that the deploy and task printers share, once
 * as text and once as JSON: the general job rows, a node's resource counts and report link, and
 * the error and skip wording. Both printMetrics families first read the counts in place from the
 * raw JSON value without copying, and fall back to JsonContainer's strict reads only for an
 * unusual shape, so such a result is reported by the JSON library's errors. The unchanged and noop
 * counts are not sent; they are derived from totals minus the other counts.
 */
#include "job/job_printer_shared.hpp"

#include "lib/src/api.hpp"
#include "lib/src/color.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/nowide/iostream.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {

using stoutkit::json_container::json_value;
using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

// The resource counts of a node result. The derived counts are computed in 64 bits, so
// that no value the service sends can overflow them.
struct MetricCounts {
    long long failed = 0;
    long long changed = 0;
    long long skipped = 0;
    long long unchanged = 0;
    long long noop = 0;
};

// Null when the member is absent; `object` must already be an object, which every caller checks
// first.
const json_value* findMember(const json_value& object, const char* name)
{
    auto member = object.FindMember(name);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// setCounts reads the values by index, so this order must match it.
const char* const METRIC_NAMES[] = {"failed", "changed", "skipped", "total", "out_of_sync"};

// unchanged is total minus failed, changed and skipped; noop is out_of_sync minus failed and
// changed. For total 10, failed 1, changed 2, skipped 3 and out_of_sync 5 this gives unchanged 4
// and noop 2. The first operand is widened before subtracting, so each whole expression is
// evaluated in 64 bits.
void setCounts(MetricCounts& counts, const int (&values)[5])
{
    counts.failed = values[0];
    counts.changed = values[1];
    counts.skipped = values[2];
    counts.unchanged = static_cast<long long>(values[3]) - values[0] - values[1] - values[2];
    counts.noop = static_cast<long long>(values[4]) - values[0] - values[1];
}

// The counts of the result's "metrics" (default: an empty object) read in place, with
// `has_counts` false when there are none to show. False when the result is not of the
// usual shape (no object, metrics that are not an object, a count that is missing or not
// an int): the caller then reads it strictly, which reports what is wrong.
bool metricsInPlace(const json_value& result, MetricCounts& counts, bool& has_counts)
{
    if (!result.IsObject()) {
        return false;
    }
    const json_value* metrics = findMember(result, "metrics");
    // A missing "metrics" is a valid shape that simply has nothing to show.
    if (metrics == nullptr) {
        has_counts = false;
        return true;
    }
    if (!metrics->IsObject()) {
        return false;
    }
    // An empty object prints as "unknown" rather than five zeros.
    if (metrics->MemberCount() == 0) {
        has_counts = false;
        return true;
    }
    int values[5];
    for (int i = 0; i < 5; ++i) {
        const json_value* value = findMember(*metrics, METRIC_NAMES[i]);
        // One bad count rejects the whole in-place read; counts stay untouched because setCounts
        // runs only after all five are read.
        if (value == nullptr || !value->IsInt()) {
            return false;
        }
        values[i] = value->GetInt();
    }
    setCounts(counts, values);
    has_counts = true;
    return true;
}

// The counts of a non-empty "metrics" object, read strictly.
void strictCounts(const JsonContainer& metrics, MetricCounts& counts)
{
    // A missing or non-int count stops the reads before any field of counts is written.
    int values[5];
    for (int i = 0; i < 5; ++i) {
        values[i] = metrics.get<int>(METRIC_NAMES[i]);
    }
    setCounts(counts, values);
}

// The result's "report-url", read strictly.
std::string reportUrl(const json_value& result)
{
    if (result.IsObject()) {
        const json_value* url = findMember(result, "report-url");
        // A string is copied with its explicit length; anything else goes through the
        // JsonContainer copy, whose strict read reports a missing or wrong member.
        if (url != nullptr && url->IsString()) {
            return std::string(url->GetString(), url->GetStringLength());
        }
    }
    return JsonContainer(result).get<std::string>("report-url");
}

// The text "whole environment" is what the service reports for a job that
// targets every node; both it and an empty target mean "no specific target".
bool isNoTarget(const std::string& target)
{
    return target.empty() || target == "whole environment";
}

std::string skipReason(const JsonContainer& details)
{
    // The nested "detail"."reason" wins over a top-level "reason"; with neither the reason is
    // empty, which both callers treat as failed dependencies.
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
    // The Job ID row appears only for a non-empty name, while target and concurrency are read
    // strictly and must be present.
    auto name = job.getWithDefault<std::string>("name", "");
    if (!name.empty()) {
        table.addRow({tr("Job ID"), name});
    }

    auto target = job.get<std::string>({"options", "target"});
    table.addRow({tr("Target"),
                  isNoTarget(target) ? tr("None") : target});

    auto concurrency = job.get<int>({"options", "concurrency"});
    // A concurrency of 0 means no limit and shows "None"; 5 shows as the locale-formatted number
    // 5.
    table.addRow({tr("Concurrency Limit"),
                  concurrency == 0 ? tr("None") : format("{1,number}", concurrency)});
    return table;
}

// JobPrinterBase is given boost::nowide::cout, the UTF-8 aware console output.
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
    // Appended after the insert, so the negative index above counts only the rows built by
    // getGeneralInfoTableWriter.
    table.addRow({tr("Nodes"), format("{1,number}", job.get<int>("node_count"))});
    table.write(out_, true, 0);
    println("");
}

void DefaultJobPrinterShared::printMetrics(const JsonContainer& result, bool noop)
{
    // A run shows each line as soon as it is written.
    writeMetrics(result.getRaw(), noop, true);
}

void DefaultJobPrinterShared::printMetrics(const json_value& result, bool noop)
{
    // Without flushing, these lines wait in the stream's buffer.
    writeMetrics(result, noop, false);
}

void DefaultJobPrinterShared::writeMetrics(const json_value& result, bool noop, bool flush_lines)
{
    // Every line end goes through this lambda, so a run's output is flushed line by line while
    // detail output is not.
    auto endLine = [this, flush_lines] {
        out_ << '\n';
        if (flush_lines) {
            out_.flush();
        }
    };

    out_ << Util::indent(4)
         << (noop ? tr("Expected resource events:")
                  : tr("Resource events:"));

    MetricCounts counts;
    bool has_counts = false;
    // Unusual shapes fall back to the JsonContainer reads; a missing "metrics" gives the empty
    // default and so "unknown".
    if (!metricsInPlace(result, counts, has_counts)) {
        auto metrics = JsonContainer(result).getWithDefault<JsonContainer>("metrics", JsonContainer());
        has_counts = !metrics.empty();
        if (has_counts) {
            strictCounts(metrics, counts);
        }
    }
    if (!has_counts) {
        out_ << " " << tr("unknown");
    } else {
        // For failed 1, changed 2, total 10, skipped 3 and out_of_sync 5 this prints " 1 failed 2
        // changed 4 unchanged 3 skipped 2 noop", each part in its colour when colour is on.
        out_ << color_.red(format(" {1,number} failed", counts.failed))
             << color_.cyan(format(" {1,number} changed", counts.changed))
             << color_.green(format(" {1,number} unchanged", counts.unchanged))
             << color_.yellow(format(" {1,number} skipped", counts.skipped))
             << color_.magenta(format(" {1,number} noop", counts.noop));
    }
    endLine();

    // reportUrl needs the member to exist; an empty "report-url" prints no Report line.
    auto report = reportUrl(result);
    if (!report.empty()) {
        out_ << Util::indent(4) << format("Report: {1}", report);
        endLine();
    }
}

std::string DefaultJobPrinterShared::getNodeErroredMessage(const JsonContainer& details,
                                                           const std::string& node)
{
    // A present "detail" must be a string; a missing one gives the generic message.
    if (details.includes("detail")) {
        return format("Error running tarvik on {1}: {2}", node, details.get<std::string>("detail"));
    }
    return format("Unknown Error running tarvik on {1}", node);
}

std::string DefaultJobPrinterShared::getNodeSkippedMessage(const JsonContainer& details,
                                                           const std::string& node)
{
    // Only the reason "job_stopping" counts as a stopped job; any other reason, or none, is
    // reported as failed dependencies.
    if (skipReason(details) == "job_stopping") {
        return format("Skipped {1} because job was stopped", node);
    }
    return format("Skipped {1} due to failed dependencies", node);
}

JsonJobPrinterShared::JsonJobPrinterShared() : JobPrinterBase(boost::nowide::cout) {}

void JsonJobPrinterShared::printGeneralInfo_Bare(const JsonContainer& job,
                                                 const std::string& environment)
{
    // These are the same facts as the text table, but the environment comes from the caller, a job
    // without a specific target writes null and a concurrency of 0 stays 0 rather than "None".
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
    printMetrics(result.getRaw(), style);
}

void JsonJobPrinterShared::printMetrics(const json_value& result,
                                        JsonJobPrinterBase::PaddingStyle style)
{
    MetricCounts counts;
    bool has_counts = false;
    // The in-place path opens "metrics" once the counts are known; an empty or missing "metrics"
    // is still written, as an empty object.
    if (metricsInPlace(result, counts, has_counts)) {
        startNewComplexValue("metrics", style);
    } else {
        // In the order of the strict reads: the object is open when a count is wrong.
        auto metrics = JsonContainer(result).getWithDefault<JsonContainer>("metrics", JsonContainer());
        startNewComplexValue("metrics", style);
        has_counts = !metrics.empty();
        if (has_counts) {
            strictCounts(metrics, counts);
        }
    }
    if (has_counts) {
        printIntegerValue("failed", counts.failed, PaddingStyle::Space);
        printIntegerValue("changed", counts.changed, PaddingStyle::Space);
        printIntegerValue("skipped", counts.skipped, PaddingStyle::Space);
        printIntegerValue("unchanged", counts.unchanged, PaddingStyle::Space);
        printIntegerValue("noop", counts.noop, PaddingStyle::Space);
    }
    endCurrentComplexValue(PaddingStyle::Space);

    // A string URL is written straight from the raw value and an empty one writes no "report"
    // member; any other shape goes to the strict read in reportUrl.
    const json_value* url = result.IsObject() ? findMember(result, "report-url") : nullptr;
    if (url != nullptr && url->IsString()) {
        if (url->GetStringLength() != 0) {
            printSimpleValue("report", *url, PaddingStyle::Newline);
        }
        return;
    }
    auto report = reportUrl(result);
    if (!report.empty()) {
        printSimpleValue("report", Util::asJsonContainer(report), PaddingStyle::Newline);
    }
}

JsonContainer JsonJobPrinterShared::getErrorDetail(const JsonContainer& details)
{
    if (details.includes("detail")) {
        // "detail" is passed through Api::any_value, whereas the text message reads it strictly as
        // a string; without it the value is the string "unknown".
        return Api::any_value(details, {"detail"});
    }
    return Util::asJsonContainer(std::string("unknown"));
}

JsonContainer JsonJobPrinterShared::getSkippedReason(const JsonContainer& details)
{
    // The JSON text uses a space, "job stopping", where the raw reason has an underscore; every
    // other reason becomes "failed dependencies".
    return Util::asJsonContainer(std::string(
        skipReason(details) == "job_stopping" ? "job stopping" : "failed dependencies"));
}

}  // namespace Job
}  // namespace DeployerClient
