// The human detail of a task or plan-task job.
#include "job/detail_printers.hpp"

#include "lib/src/result.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/nowide/iostream.hpp>

#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Show {

using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;
using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

// Maps each node state to its section title and colour. The titles are lambdas, so tr runs when a
// title is needed rather than during static initialisation.
const DefaultJobDetailPrinter::SectionTitles NODE_SECTION_TITLES{
    {"failed", {[] { return tr("FAILED"); }, ColorCode::Red}},
    {"finished", {[] { return tr("SUCCEEDED"); }, ColorCode::Green}},
    {"skipped", {[] { return tr("SKIPPED"); }, ColorCode::Yellow}},
    {"running", {[] { return tr("IN-PROGRESS"); }, ColorCode::None}},
    {"new", {[] { return tr("UPCOMING"); }, ColorCode::None}},
};

}  // namespace

// Delegates to the stream constructor with standard output; the tests use the stream form to
// capture the text.
DefaultTaskJobDetailPrinter::DefaultTaskJobDetailPrinter(bool color)
    : DefaultTaskJobDetailPrinter(color, boost::nowide::cout)
{
}

// The stream goes to JobPrinterBase and the colour flag goes to DefaultJobDetailPrinter.
DefaultTaskJobDetailPrinter::DefaultTaskJobDetailPrinter(bool color, std::ostream& out)
    : JobPrinterBase(out), DefaultJobDetailPrinter(color)
{
}

void DefaultTaskJobDetailPrinter::printHeader(const JsonContainer& job, bool& /*noop*/)
{
    auto table = getHeaderInfoTableWriter(job);
    table.addRow({plain(tr("Environment:")),
                  plain(job.get<std::string>(std::vector<JsonContainerKey>{"options", "environment"}))});
    // node_count must be an integer, and its decimal text becomes the table cell.
    table.addRow({plain(tr("Nodes:")), plain(std::to_string(job.get<int>("node_count")))});

    // Read before anything is written, so a job that cannot be shown leaves no header.
    auto task = job.get<std::string>(std::vector<JsonContainerKey>{"options", "task"});
    // The parameters are optional. A missing entry yields an empty container, and the parameters
    // block below is then skipped.
    auto params = job.getWithDefault<JsonContainer>(std::vector<JsonContainerKey>{"options", "params"},
                                                    JsonContainer());

    table.write(out_, 2);
    println("");
    out_ << tr("Task name: ") << task << std::endl;
    if (!params.empty()) {
        println(tr("Task parameters:"));
        out_ << Util::pretty_json(params, 2);
    }
    println("");
}

Color::colored_string DefaultTaskJobDetailPrinter::getNodesSectionTitle(std::string state)
{
    return sectionTitle(NODE_SECTION_TITLES, state);
}

void DefaultTaskJobDetailPrinter::printNodeInfo(const JsonContainer& node, bool /*noop*/)
{
    auto name = node.get<std::string>("name");
    auto state = node.get<std::string>("state");
    // Lines end with "\n"; the section flushes each entry once it is complete.
    out_ << color_.green(name) << '\n';
    // A new node prints only its name, and a running node adds its start time. A skipped node gets
    // a fixed yellow note. Every other state, such as failed or finished, reads the node's
    // "result" and writes it indented by four columns. A missing result throws after the name line
    // is already in the stream.
    if (state == "running") {
        printStartedAgo(node);
    } else if (state == "skipped") {
        out_ << Util::indent(4) << color_.yellow(format("Skipped because job was stopped")) << '\n';
    } else if (state != "new") {
        Task::Result(node.get<JsonContainer>("result")).write(out_, color_, 4);
    }
}

}  // namespace Show
}  // namespace Job
}  // namespace DeployerClient
