/*
 * Prints the job list as a text table or as one streamed JSON document. The table printer reads
 * each job's name, state, task, timestamp and target into rows, shortening the target through
 * listTarget and leaving the timestamp blank for running jobs, then writes the table in one call.
 * The JSON printer opens an object holding an "items" array, writes one object per job with its
 * id, owner and four members taken from the job, then closes both and flushes.
 */
#include "job/list_printers.hpp"

#include "lib/src/api.hpp"
#include "lib/src/table_writer.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/algorithm/string/join.hpp>
#include <boost/nowide/iostream.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Show {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;
using stoutkit::locale::tr;
using PaddingStyle = JsonJobPrinterBase::PaddingStyle;

namespace {


// A target longer than 30 bytes keeps at most 27 bytes and gains "...", so the column never
// exceeds 30 bytes; the limits count bytes, not characters.
constexpr std::size_t TARGET_WIDTH = 30;
constexpr std::size_t TARGET_CUT = 27;

// Bytes of the form 10xxxxxx continue a multi-byte UTF-8 character and never start one.
bool isContinuationByte(char c)
{
    auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 && byte <= 0xBF;
}

// At most `limit` bytes of UTF-8 text, ending on a whole character: a cut inside a
// multi-byte character would leave invalid UTF-8 on the console.
std::string utf8Prefix(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    // Steps back while text[end] continues a character, so the cut falls just before that
    // character's lead byte. Example: limit 27 with a two-byte character at bytes 26 and 27;
    // text[27] is a continuation byte, end becomes 26, and the prefix keeps bytes 0 to 25.
    while (end > 0 && isContinuationByte(text[end])) {
        --end;
    }
    return text.substr(0, end);
}

// A scope overrides options.target, checked in the order nodes, query, node_group; node names are
// joined with commas, and a query that is not a string is shown as its JSON text.
std::string listTarget(const JsonContainer& job)
{
    auto target = job.getWithDefault<std::string>(std::vector<JsonContainerKey>{"options", "target"},
                                                  std::string("whole environment"));
    auto scope = job.getWithDefault<JsonContainer>(std::vector<JsonContainerKey>{"options", "scope"},
                                                   JsonContainer());
    if (scope.includes("nodes")) {
        target = boost::algorithm::join(scope.get<std::vector<std::string>>("nodes"), ",");
    } else if (scope.includes("query")) {
        target = scope.type("query") == DataType::String ? scope.get<std::string>("query")
                                                          : scope.toString("query");
    } else if (scope.includes("node_group")) {
        target = scope.get<std::string>("node_group");
    }

    // Length is tested first, so a long target is cut even before the "none" check.
    if (target.size() > TARGET_WIDTH) {
        return utf8Prefix(target, TARGET_CUT) + "...";
    }
    // A job without options.target gets the "whole environment" default, so it shows as "none", as
    // does an empty target.
    if (target.empty() || target == "whole environment") {
        return tr("none");
    }
    return target;
}

std::string listTimestamp(const JsonContainer& job, const std::string& state)
{
    // Other states need a "timestamp"; it is parsed as ISO 8601, moved to local time and shown in
    // the locale's date and time formats.
    if (state == "running") {
        return "";
    }
    auto time = Util::parse_iso8601(job.get<std::string>("timestamp"));
    return Util::format_ptime(Util::utc_to_local(time), "%x %X");
}

}  // namespace

// ---------------------------------------------------------------------------
// Human output

DefaultJobListPrinter::DefaultJobListPrinter(bool color)
    : DefaultJobListPrinter(color, boost::nowide::cout)
{
}

DefaultJobListPrinter::DefaultJobListPrinter(bool color, std::ostream& out)
    : JobPrinterBase(out), DefaultJobPrinterBase(color)
{
}

void DefaultJobListPrinter::printJobs(const std::vector<JsonContainer>& jobs)
{
    Util::TableWriter<std::string> table;
    table.insertHeader({tr("ID"), tr("STATUS"),
                        tr("JOB TYPE"), tr("TIMESTAMP"),
                        tr("TARGET")});
    for (const auto& job : jobs) {
        auto name = job.get<std::string>("name");
        auto state = job.get<std::string>("state");
        // A job without options.task is listed with the type "tarvik run".
        auto type = job.getWithDefault<std::string>(std::vector<JsonContainerKey>{"options", "task"},
                                                    std::string("tarvik run"));
        auto timestamp = listTimestamp(job, state);
        table.addRow({name, state, type, timestamp, listTarget(job)});
    }
    table.write(out_, 2);
    // The table is followed by one empty line.
    println("");
}

// ---------------------------------------------------------------------------
// JSON output

JsonJobListPrinter::JsonJobListPrinter() : JsonJobListPrinter(boost::nowide::cout) {}

JsonJobListPrinter::JsonJobListPrinter(std::ostream& out) : JobPrinterBase(out) {}

void JsonJobListPrinter::printJobs(const std::vector<JsonContainer>& jobs)
{
    // The outer object opens first; the "items" array inside it holds one object per job.
    startNewComplexValue(PaddingStyle::Newline);
    startNewComplexValue("items", ComplexValueType::Array, PaddingStyle::Newline);
    for (const auto& job : jobs) {
        startNewComplexValue(PaddingStyle::Newline);
        // job_id takes the job's name, and owner the nested owner.login.
        printSimpleValue("job_id", Api::any_value(job, {"name"}), PaddingStyle::Newline);
        printSimpleValue("owner", Api::any_value(job, {"owner", "login"}), PaddingStyle::Newline);
        // These four members are copied under their own names as complex values.
        for (const char* member : {"command", "state", "options", "timestamp"}) {
            printComplexValue(member, Api::any_value(job, {member}), PaddingStyle::Newline);
        }
        endCurrentComplexValue(PaddingStyle::Newline);
    }
    // Closes the "items" array, then the outer object.
    endCurrentComplexValue(PaddingStyle::Newline);
    endCurrentComplexValue(PaddingStyle::Newline);
    // No line end follows the final brace, so the flush pushes the document out.
    out_.flush();
}

}  // namespace Show
}  // namespace Job
}  // namespace DeployerClient
