// The human detail of a deploy job.
#include "job/detail_printers.hpp"

#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/algorithm/string/join.hpp>
#include <boost/nowide/iostream.hpp>

#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Show {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;
using stoutkit::locale::tr;

namespace {

// Each title is a lambda, so tr runs when sectionTitle shows it rather than at static start-up;
// sectionTitle looks the state up with at, and printGroups only asks for these five states, with
// "errored" nodes already moved into "failed".
const DefaultJobDetailPrinter::SectionTitles NODE_SECTION_TITLES{
    {"failed", {[] { return tr("FAILED RUNS"); }, ColorCode::Red}},
    {"finished", {[] { return tr("COMPLETED RUNS"); }, ColorCode::Green}},
    {"skipped", {[] { return tr("SKIPPED RUNS"); }, ColorCode::Yellow}},
    {"running", {[] { return tr("IN-PROGRESS RUNS"); }, ColorCode::None}},
    {"new", {[] { return tr("UPCOMING RUNS"); }, ColorCode::None}},
};

// The command-line form of the job's target.
std::string targetLine(const JsonContainer& job)
{
    // A job with no scope gets an empty container, which includes none of the keys below, so the
    // target option decides.
    auto scope = job.getWithDefault<JsonContainer>(std::vector<JsonContainerKey>{"options", "scope"},
                                                   JsonContainer());
    auto target = job.getWithDefault<std::string>(std::vector<JsonContainerKey>{"options", "target"},
                                                  std::string("whole environment"));
    // The first of nodes, query and node_group wins: a scope with "nodes": ["a","b"] and a query
    // gives "--nodes 'a,b'". The names are joined without escaping.
    if (scope.includes("nodes")) {
        return "--nodes '" + boost::algorithm::join(scope.get<std::vector<std::string>>("nodes"), ",")
               + "'";
    }
    if (scope.includes("query")) {
        // A query that is not a string is written as its JSON text and then escaped like a string
        // query.
        auto query = scope.type("query") == DataType::String ? scope.get<std::string>("query")
                                                              : scope.toString("query");
        return "--query " + Util::escape_command(query);
    }
    if (scope.includes("node_group")) {
        return "--node-group " + Util::escape_command(scope.get<std::string>("node_group"));
    }
    // This covers both an explicit whole_environment scope and a job with neither scope nor
    // target, whose target defaults to "whole environment".
    if (scope.includes("whole_environment") || target == "whole environment") {
        return "No Target, creating jobs without a target is not supported with the 'tarvik job' "
               "command.";
    }
    // Any other target is returned as the service sent it.
    return target;
}

}  // namespace

// Writes to boost::nowide::cout.
DefaultDeployJobDetailPrinter::DefaultDeployJobDetailPrinter(bool color)
    : DefaultDeployJobDetailPrinter(color, boost::nowide::cout)
{
}

DefaultDeployJobDetailPrinter::DefaultDeployJobDetailPrinter(bool color, std::ostream& out)
    : JobPrinterBase(out), DefaultJobDetailPrinter(color)
{
}

// noop is an out-parameter that the header fills from options.noop (default false), for use by the
// node entries' printNodeInfo.
void DefaultDeployJobDetailPrinter::printHeader(const JsonContainer& job, bool& noop)
{
    auto table = getHeaderInfoTableWriter(job);
    // The row appears only when enforce_environment is present and false; an absent one reads as
    // true.
    if (!job.getWithDefault<bool>(std::vector<JsonContainerKey>{"options", "enforce_environment"},
                                  true)) {
        table.addRow({plain(tr("Enforce env:")), plain("false")});
    }

    noop = job.getWithDefault<bool>(std::vector<JsonContainerKey>{"options", "noop"}, false);
    std::string run_mode;
    // noop takes precedence over no_noop; with neither set, the mode is the translated
    // "Enforcement".
    if (noop) {
        run_mode = "--noop";
    } else if (job.getWithDefault<bool>(std::vector<JsonContainerKey>{"options", "no_noop"}, false)) {
        run_mode = "--no-noop";
    } else {
        run_mode = tr("Enforcement");
    }
    table.addRow({plain(tr("Run mode:")), plain(run_mode)});
    // node_count is read strictly, so a job without it throws before the table is written.
    table.addRow({plain(tr("Nodes:")), plain(std::to_string(job.get<int>("node_count")))});

    // Read before anything is written, so a job that cannot be shown leaves no header.
    auto target = targetLine(job);

    table.write(out_, 2);
    println("");
    println(tr("Target:"));
    println(target);
    println("");
}

Color::colored_string DefaultDeployJobDetailPrinter::getNodesSectionTitle(std::string state)
{
    return sectionTitle(NODE_SECTION_TITLES, state);
}

void DefaultDeployJobDetailPrinter::printNodeInfo(const JsonContainer& node, bool noop)
{
    // Both members are read before anything is written, so a node that lacks either one throws and
    // leaves no partial entry.
    auto name = node.get<std::string>("name");
    auto state = node.get<std::string>("state");
    // Lines end with "\n"; the section flushes each entry once it is complete.
    out_ << color_.green(name) << '\n';
    // A node in the "new" state, or in any state not listed here, gets only its name line.
    if (state == "running") {
        printStartedAgo(node);
    } else if (state == "finished" || state == "failed") {
        // Read in place; details that are not an object go through the strict read.
        const auto& raw = node.getRaw();
        // Reading in place means a well-formed details object is not copied into a container.
        auto details = raw.FindMember("details");
        if (details != raw.MemberEnd() && details->value.IsObject()) {
            printMetrics(details->value, noop);
        } else {
            printMetrics(node.get<JsonContainer>("details"), noop);
        }
    } else if (state == "errored") {
        out_ << Util::indent(4)
             << color_.red(getNodeErroredMessage(node.get<JsonContainer>("details"), name)) << '\n';
    } else if (state == "skipped") {
        out_ << Util::indent(4)
             << color_.yellow(getNodeSkippedMessage(node.get<JsonContainer>("details"), name)) << '\n';
    }
}

}  // namespace Show
}  // namespace Job
}  // namespace DeployerClient
