#include "job/detail_printers.hpp"

#include "lib/src/api.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/nowide/iostream.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Show {

using stoutkit::json_container::json_value;
using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;
using stoutkit::locale::format;
using stoutkit::locale::tr;
using PaddingStyle = JsonJobPrinterBase::PaddingStyle;

const std::vector<std::string> NODE_STATUS_ORDER{"failed", "finished", "skipped", "running", "new"};

const Color::colored_string EMPTY_COLORLESS_STRING{"", ColorCode::None};

namespace {


const std::string SECTION_RULE(74, '-');

// The node list's "items" as stored in the reply, so that a job with many nodes is not
// copied node by node before it is grouped. A reply of another shape goes through the
// strict read, which reports what is wrong; null "items" reads as no nodes.
const json_value* nodeItems(const JsonContainer& reply)
{
    const json_value& root = reply.getRaw();
    if (root.IsObject()) {
        auto items = root.FindMember("items");
        if (items != root.MemberEnd() && items->value.IsArray()) {
            const auto& array = items->value;
            if (std::all_of(array.Begin(), array.End(),
                            [](const json_value& node) { return node.IsObject(); })) {
                return &array;
            }
        }
    }
    reply.get<std::vector<JsonContainer>>("items");
    return nullptr;
}

json_value* nodeItems(JsonContainer& reply)
{
    const json_value* items = nodeItems(static_cast<const JsonContainer&>(reply));
    // The reply itself is not constant: its items may change.
    return const_cast<json_value*>(items);
}

// A node of a group for the section printer, from which the container is made in place:
// copied, or taken out of a reply that is not needed afterwards.
const json_value& sectionNode(const json_value& node) { return node; }
json_value&& sectionNode(json_value& node) { return std::move(node); }

// A member of an object, or null when the value is not an object or has no such member.
const json_value* memberOf(const json_value& object, const char* name)
{
    if (!object.IsObject()) {
        return nullptr;
    }
    auto member = object.FindMember(name);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

// An object member, or null when it is anything else (the strict read then reports it).
const json_value* objectMember(const json_value& object, const char* name)
{
    const json_value* member = memberOf(object, name);
    return member != nullptr && member->IsObject() ? member : nullptr;
}

// The node's "state"; anything but a string goes through the strict read, which
// throws for a missing member or another type and reads null as "".
std::string nodeState(const json_value& node)
{
    auto state = node.FindMember("state");
    if (state != node.MemberEnd() && state->value.IsString()) {
        return std::string(state->value.GetString(), state->value.GetStringLength());
    }
    return JsonContainer(node).get<std::string>("state");
}

std::string localTime(const std::string& iso8601)
{
    return Util::format_ptime(Util::utc_to_local(Util::parse_iso8601(iso8601)), "%x %X");
}

std::string jobType(const std::string& command)
{
    static const std::map<std::string, std::string> JOB_TYPES{
        {"deploy", "Tarvik run"}, {"task", "Task"}, {"plan_task", "Plan task"}};
    auto type = JOB_TYPES.find(command);
    return type == JOB_TYPES.end() ? command : type->second;
}

}  // namespace

// ---------------------------------------------------------------------------
// The interface: grouping of nodes

void JobDetailPrinter::printNoNodes() {}

Color::colored_string JobDetailPrinter::getNodesSectionTitle(std::string /*state*/)
{
    return EMPTY_COLORLESS_STRING;
}

void JobDetailPrinter::printNodes(const JsonContainer& nodesReply, bool noop)
{
    const json_value* items = nodeItems(nodesReply);
    if (items == nullptr) {
        printNoNodes();
        return;
    }
    printGroups(*items, noop);
}

void JobDetailPrinter::printNodes(JsonContainer&& nodesReply, bool noop)
{
    json_value* items = nodeItems(nodesReply);
    if (items == nullptr) {
        printNoNodes();
        return;
    }
    printGroups(*items, noop);
}

template <typename Items>
void JobDetailPrinter::printGroups(Items& items, bool noop)
{
    if (items.Empty()) {
        printNoNodes();
        return;
    }
    const int total = static_cast<int>(items.Size());

    // Nodes are grouped by reference into the reply and made containers one group at a time.
    using node_pointer = decltype(&*items.Begin());
    std::map<std::string, std::vector<node_pointer>> groups;
    for (auto node = items.Begin(); node != items.End(); ++node) {
        groups[nodeState(*node)].push_back(&*node);
    }
    auto errored = groups.find("errored");
    if (errored != groups.end()) {
        auto& failed = groups["failed"];
        failed.insert(failed.end(), errored->second.begin(), errored->second.end());
        groups.erase(errored);
    }

    for (const auto& state : NODE_STATUS_ORDER) {
        std::vector<JsonContainer> nodes;
        auto group = groups.find(state);
        if (group != groups.end()) {
            nodes.reserve(group->second.size());
            for (node_pointer node : group->second) {
                // Made in place: a container given to the vector would be copied again.
                nodes.emplace_back(sectionNode(*node));
            }
        }
        printNodesSection(getNodesSectionTitle(state), nodes, total, noop);
    }
}

// ---------------------------------------------------------------------------
// Human output

DefaultJobDetailPrinter::DefaultJobDetailPrinter(bool color) : DefaultJobPrinterShared(color) {}

void DefaultJobDetailPrinter::printFooter() {}

Color::colored_string DefaultJobDetailPrinter::sectionTitle(const SectionTitles& titles,
                                                            const std::string& state) const
{
    const auto& title = titles.at(state);
    return color_.colorize(title.first(), title.second);
}

void DefaultJobDetailPrinter::printStartedAgo(const JsonContainer& node)
{
    const auto run_time = node.get<int>(std::vector<JsonContainerKey>{"details", "run-time"});
    out_ << Util::indent(4)
         << format("Started {1} ago", Util::duration_to_string(boost::posix_time::seconds(run_time)))
         << '\n';
}

Color::colored_string DefaultJobDetailPrinter::plain(std::string text)
{
    return Color::colored_string(std::move(text), ColorCode::None);
}

void DefaultJobDetailPrinter::printNoNodes()
{
    println(color_.red(tr("No nodes to display")));
}

void DefaultJobDetailPrinter::printNodesSection(const Color::colored_string& title,
                                                const std::vector<JsonContainer>& nodes, int total,
                                                bool noop)
{
    if (nodes.empty()) {
        return;
    }
    print(title);
    println(" (" + std::to_string(nodes.size()) + "/" + std::to_string(total) + ")");
    println(SECTION_RULE);
    for (const auto& node : nodes) {
        printNodeInfo(node, noop);
        // Each entry reaches a reader of a pipe as soon as it is complete.
        flush();
    }
    println("");
}

Util::TableWriter<Color::colored_string> DefaultJobDetailPrinter::getHeaderInfoTableWriter(
    const JsonContainer& job)
{
    Util::TableWriter<Color::colored_string> table;
    auto label = [](const char* text) { return plain(tr(text)); };

    // The service sends at least one status entry; without one, the rows that need
    // the start or the current state are left out rather than read past the reply.
    auto status = job.get<std::vector<JsonContainer>>("status");
    std::string state = status.empty() ? "" : status.back().get<std::string>("state");

    if (!status.empty()) {
        Color::colored_string shown_state = plain(state);
        if (state == "finished") {
            shown_state = color_.green(state);
        } else if (state == "failed") {
            shown_state = color_.red(state);
        } else if (state == "stopping" || state == "stopped") {
            shown_state = color_.yellow(state);
        }
        table.addRow({label("Status:"), shown_state});
    }
    table.addRow({label("Job type:"), plain(jobType(job.get<std::string>("command")))});

    auto plan_job = job.getWithDefault<std::string>(std::vector<JsonContainerKey>{"options", "plan_job"},
                                                    std::string());
    if (!plan_job.empty()) {
        table.addRow({label("Plan job:"), plain(plan_job)});
    }
    auto description = job.getWithDefault<std::string>(
        std::vector<JsonContainerKey>{"options", "description"}, std::string());
    if (!description.empty()) {
        table.addRow({label("Description:"), plain(description)});
    }

    if (!status.empty()) {
        auto start_text = status.front().get<std::string>("enter_time");
        table.addRow({label("Start time:"), plain(localTime(start_text))});
        auto start = Util::parse_iso8601(start_text);
        if (state == "finished" || state == "failed" || state == "stopped") {
            auto finish_text = status.back().get<std::string>("enter_time");
            table.addRow({label("Finish time:"), plain(localTime(finish_text))});
            table.addRow({label("Duration:"),
                          plain(Util::duration_to_string(Util::parse_iso8601(finish_text) - start))});
        } else {
            auto now = boost::posix_time::second_clock::universal_time();
            table.addRow({label("Elapsed time:"), plain(Util::duration_to_string(now - start))});
        }
    }

    table.addRow({label("User:"),
                  plain(job.getWithDefault<std::string>(std::vector<JsonContainerKey>{"owner", "login"},
                                                        tr("Unknown")))});
    return table;
}

// ---------------------------------------------------------------------------
// JSON output

JsonJobDetailPrinter::JsonJobDetailPrinter() : JobPrinterBase(boost::nowide::cout) {}

void JsonJobDetailPrinter::printHeader(const JsonContainer& job, bool& noop)
{
    startNewComplexValue(PaddingStyle::Newline);
    printHeader_Bare(job, noop);
    startNewComplexValue("items", ComplexValueType::Array, PaddingStyle::Newline);
}

void JsonJobDetailPrinter::printHeader_Bare(const JsonContainer& job, bool& /*noop*/)
{
    printSimpleValue("job_id", Api::any_value(job, {"name"}), PaddingStyle::Newline);
    auto owner = job.get<std::string>(std::vector<JsonContainerKey>{"owner", "login"});
    if (!owner.empty()) {
        printSimpleValue("owner", Util::asJsonContainer(owner), PaddingStyle::Newline);
    }
    for (const char* member : {"command", "state", "options", "timestamp"}) {
        printComplexValue(member, Api::any_value(job, {member}), PaddingStyle::Newline);
    }
}

void JsonJobDetailPrinter::printNodesSection(const Color::colored_string& /*title*/,
                                             const std::vector<JsonContainer>& nodes, int /*total*/,
                                             bool noop)
{
    for (const auto& node : nodes) {
        startNewComplexValue(PaddingStyle::Newline);
        printNodeInfo_Bare(node, noop);
        endCurrentComplexValue(PaddingStyle::Newline);
    }
}

void JsonJobDetailPrinter::printNodeInfo_Bare(const JsonContainer& node, bool /*noop*/)
{
    for (const char* member : {"name", "state", "timestamp"}) {
        // Written from the node as it stands; a missing member goes through the strict read.
        const json_value* value = memberOf(node.getRaw(), member);
        if (value != nullptr) {
            printSimpleValue(member, *value, PaddingStyle::Newline);
        } else {
            printSimpleValue(member, Api::any_value(node, {member}), PaddingStyle::Newline);
        }
    }
}

void JsonJobDetailPrinter::printFooter()
{
    endCurrentComplexValue(PaddingStyle::Newline);
    endCurrentComplexValue(PaddingStyle::Newline);
    out_.flush();
}

JsonDeployJobDetailPrinter::JsonDeployJobDetailPrinter()
    : JsonDeployJobDetailPrinter(boost::nowide::cout)
{
}

JsonDeployJobDetailPrinter::JsonDeployJobDetailPrinter(std::ostream& out) : JobPrinterBase(out) {}

void JsonDeployJobDetailPrinter::printNodeInfo_Bare(const JsonContainer& node, bool noop)
{
    JsonJobDetailPrinter::printNodeInfo_Bare(node, noop);
    auto state = node.get<std::string>("state");
    if (state != "finished" && state != "failed" && state != "errored" && state != "skipped") {
        return;
    }
    // The details are read in place; details that are not an object go through the strict
    // reads of a copy, which report what is wrong.
    const json_value* details = objectMember(node.getRaw(), "details");
    if (state == "finished" || state == "failed") {
        if (details != nullptr) {
            printMetrics(*details, PaddingStyle::Newline);
        } else {
            printMetrics(node.get<JsonContainer>("details"), PaddingStyle::Newline);
        }
    } else if (state == "errored") {
        const json_value* detail = details != nullptr ? memberOf(*details, "detail") : nullptr;
        if (detail != nullptr) {
            printSimpleValue("error", *detail, PaddingStyle::Newline);
        } else {
            printSimpleValue("error", getErrorDetail(node.get<JsonContainer>("details")),
                             PaddingStyle::Newline);
        }
    } else {
        printSimpleValue("reason", getSkippedReason(node.get<JsonContainer>("details")),
                         PaddingStyle::Newline);
    }
}

JsonTaskJobDetailPrinter::JsonTaskJobDetailPrinter() : JsonTaskJobDetailPrinter(boost::nowide::cout) {}

JsonTaskJobDetailPrinter::JsonTaskJobDetailPrinter(std::ostream& out) : JobPrinterBase(out) {}

void JsonTaskJobDetailPrinter::printNodeInfo_Bare(const JsonContainer& node, bool noop)
{
    JsonJobDetailPrinter::printNodeInfo_Bare(node, noop);
    auto state = node.get<std::string>("state");
    if (state == "finished" || state == "failed" || state == "errored") {
        // Written from the node as it stands; no result, or null, is written as null.
        const json_value* result = memberOf(node.getRaw(), "result");
        if (result != nullptr && !result->IsNull()) {
            printComplexValue("result", *result, PaddingStyle::Newline);
        } else {
            printSimpleValue("result", Util::JSON_NULL, PaddingStyle::Newline);
        }
    }
}

}  // namespace Show
}  // namespace Job
}  // namespace DeployerClient
