// The job detail printers: node grouping, the human header and node entries, and the
// JSON document.
#include "job/detail_printers.hpp"

#include "lib/src/default_job_printer_base.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using DeployerClient::Color;
using DeployerClient::ColorCode;
using DeployerClient::DefaultJobPrinterBase;
using DeployerClient::JobPrinterBase;
using namespace DeployerClient::Job::Show;
using stoutkit::json_container::data_key_error;
using stoutkit::json_container::JsonContainer;

// Three status entries whose first and last enter times are 1 hr, 2 min, 10 sec apart. The deploy
// header test expects exactly that as its Duration. The last entry's state, failed, is what the
// Status row shows.
const char* const FINISHED_STATUS =
    R"([{"state": "new", "enter_time": "2026-01-05T10:00:00Z"},
        {"state": "running", "enter_time": "2026-01-05T10:00:05Z"},
        {"state": "failed", "enter_time": "2026-01-05T11:02:10Z"}])";

// Splices raw JSON text into a fixed reply, so options and status must already be valid JSON
// fragments. The job name, state, node_count of 5, owner and timestamp are the same in every test
// that uses it.
JsonContainer deployJob(const std::string& options, const std::string& status = FINISHED_STATUS,
                        const std::string& command = "deploy")
{
    // The command goes between quotes in the JSON text, so it must not contain a double quote or
    // backslash.
    return JsonContainer(R"({"name": "81", "command": ")" + command + R"(", "state": "failed",
        "status": )" + status + R"(, "node_count": 5, "owner": {"login": "alice"},
        "timestamp": "2026-01-05T10:00:00Z", "options": )" + options + "}");
}

// Wraps comma-separated node objects in an items array; passing an empty string gives an empty
// list.
JsonContainer nodes(const std::string& items)
{
    return JsonContainer(R"({"items": [)" + items + "]}");
}

// Writes a whole job through a printer, as the show action does.
template <typename Printer>
std::string show(Printer&& printer, std::ostringstream& out, const JsonContainer& job,
                 const JsonContainer& nodeList)
{
    // printHeader takes noop by reference and may set it from the job's options, and printNodes
    // then receives that value. The header must therefore be printed before the nodes.
    bool noop = false;
    printer.printHeader(job, noop);
    printer.printNodes(nodeList, noop);
    printer.printFooter();
    return out.str();
}

// Tests that only inspect header rows use the default empty node list.
std::string humanDeploy(const JsonContainer& job, const JsonContainer& nodeList = nodes(""))
{
    std::ostringstream out;
    // The first argument is false here and in the other human helpers; the colour test shows that
    // false leaves every title uncoloured, so plain string comparisons hold. The printer temporary
    // lives until show returns, so out.str() is read after printFooter has written.
    return show(DefaultDeployJobDetailPrinter(false, out), out, job, nodeList);
}

std::string humanTask(const JsonContainer& job, const JsonContainer& nodeList)
{
    std::ostringstream out;
    return show(DefaultTaskJobDetailPrinter(false, out), out, job, nodeList);
}

std::string jsonDeploy(const JsonContainer& job, const JsonContainer& nodeList)
{
    std::ostringstream out;
    return show(JsonDeployJobDetailPrinter(out), out, job, nodeList);
}

std::string jsonTask(const JsonContainer& job, const JsonContainer& nodeList)
{
    std::ostringstream out;
    return show(JsonTaskJobDetailPrinter(out), out, job, nodeList);
}

// The line after the first line equal to `label`.
std::string lineAfter(const std::string& text, const std::string& label)
{
    // Compares whole lines, so the label must match the line exactly, with no padding.
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == label) {
            std::getline(lines, line);
            return line;
        }
    }
    // A label that never appears yields a marker text instead of an empty string, so a missing
    // section fails the comparison with a readable value.
    return "(no " + label + ")";
}

// The value of a header row, without its padding.
std::string row(const std::string& text, const std::string& label)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Matches by prefix, so the first row that starts with the label wins. For example, on the
        // row "Run mode:" followed by blanks, then "--noop", then trailing blanks, it skips the
        // blanks after the nine-character label and trims the tail, giving "--noop".
        if (line.compare(0, label.size(), label) == 0) {
            auto start = line.find_first_not_of(' ', label.size());
            // A row with nothing but blanks after its label gives an empty value.
            if (start == std::string::npos) {
                return "";
            }
            auto value = line.substr(start);
            // The value starts with a non-blank, so find_last_not_of cannot fail here; the +1
            // keeps the last non-blank character.
            return value.substr(0, value.find_last_not_of(' ') + 1);
        }
    }
    // Several tests compare against this marker to assert that a row is absent.
    return "(no row)";
}

// Records what the grouping hands to each section.
class RecordingPrinter : public JobDetailPrinter, public DefaultJobPrinterBase {
public:
    // JobPrinterBase is initialised here even though neither listed parent is it, which the
    // language allows only for a virtual base; the most derived class must construct it for both
    // parents.
    explicit RecordingPrinter(std::ostream& out) : JobPrinterBase(out), DefaultJobPrinterBase(false) {}

    void printHeader(const JsonContainer&, bool&) override {}
    void printFooter() override {}
    // Records the call so the empty-list tests can see it was chosen instead of any section.
    void printNoNodes() override { calls.push_back("no nodes"); }
    void printNodesSection(const Color::colored_string& title, const std::vector<JsonContainer>& group,
                           int total, bool noop) override
    {
        // Each record reads "title: names /total", with " noop" appended when the flag is set.
        // Node names appear in the order the grouping passed them.
        std::string call = title.text + ":";
        for (const auto& node : group) {
            call += " " + node.get<std::string>("name");
        }
        calls.push_back(call + " /" + std::to_string(total) + (noop ? " noop" : ""));
    }
    // Returns the raw state uncoloured, so each record shows which state a section was asked for.
    Color::colored_string getNodesSectionTitle(std::string state) override
    {
        return Color::colored_string(state, ColorCode::None);
    }

    std::vector<std::string> calls;
};

// The expected calls show the grouping at work. Sections come in the order failed, finished,
// skipped, running, new, and each one is called even when empty. Errored node a follows failed
// nodes b and e within the failed section. Stopped node d appears in no section, yet the total is
// 6, every node in the list. The noop flag reaches every section.
TEST(JobDetailPrinter, GroupsNodesByStateWithErroredAfterFailed)
{
    std::ostringstream out;
    RecordingPrinter printer(out);
    printer.printNodes(nodes(R"({"name": "a", "state": "errored"}, {"name": "b", "state": "failed"},
        {"name": "c", "state": "new"}, {"name": "d", "state": "stopped"},
        {"name": "e", "state": "failed"}, {"name": "f", "state": "finished"})"),
                       true);
    EXPECT_EQ(printer.calls, (std::vector<std::string>{"failed: b e a /6 noop", "finished: f /6 noop",
                                                       "skipped: /6 noop", "running: /6 noop",
                                                       "new: c /6 noop"}));
}

TEST(JobDetailPrinter, CallsPrintNoNodesForAnEmptyList)
{
    std::ostringstream out;
    RecordingPrinter printer(out);
    printer.printNodes(nodes(""), false);
    // An items value of null is treated like an empty array rather than as an error.
    printer.printNodes(JsonContainer(R"({"items": null})"), false);
    EXPECT_EQ(printer.calls, (std::vector<std::string>{"no nodes", "no nodes"}));
}

TEST(JobDetailPrinter, RejectsNodeListsItCannotRead)
{
    std::ostringstream out;
    RecordingPrinter printer(out);
    // A missing items key, a node without a state and a non-object item each throw. The empty
    // calls list checked below shows that no section was printed first.
    EXPECT_THROW(printer.printNodes(JsonContainer("{}"), false), data_key_error);
    EXPECT_THROW(printer.printNodes(nodes(R"({"name": "a"})"), false), data_key_error);
    EXPECT_THROW(printer.printNodes(JsonContainer(R"({"items": [1]})"), false),
                 stoutkit::json_container::data_type_error);
    EXPECT_EQ(printer.calls, std::vector<std::string>{});
}

// In the expected output, web01's metrics give unchanged 4 = total 10 - failed 1 - changed 2 -
// skipped 3, and noop 1 = out_of_sync 4 - changed 2 - failed 1. web03's run-time of 3725 seconds
// prints as 1 hr, 2 min, 5 sec.
TEST(DefaultDeployJobDetailPrinter, WritesHeaderAndNodeSections)
{
    auto job = deployJob(R"({"environment": "production", "target": "web01, web02",
        "scope": {"nodes": ["web01", "web02"]}, "noop": true, "enforce_environment": false,
        "description": "nightly", "plan_job": "77"})");
    auto text = humanDeploy(job, nodes(R"(
        {"name": "web01", "state": "failed", "details": {"metrics": {"failed": 1, "changed": 2,
            "skipped": 3, "total": 10, "out_of_sync": 4}, "report-url": "/r/web01"}},
        {"name": "web02", "state": "errored", "details": {}},
        {"name": "web03", "state": "running", "details": {"run-time": 3725}},
        {"name": "web04", "state": "skipped", "details": {}},
        {"name": "web05", "state": "new"})"));
    // Each header row pads its value to the longest value plus two blanks. Here that is 19 + 2 =
    // 21 characters, from "1 hr, 2 min, 10 sec". An errored node with empty details lands in the
    // failed section with a generic error line.
    EXPECT_EQ(text,
              "Status:       failed               \n"
              "Job type:     Tarvik run           \n"
              "Plan job:     77                   \n"
              "Description:  nightly              \n"
              "Start time:   01/05/26 10:00:00    \n"
              "Finish time:  01/05/26 11:02:10    \n"
              "Duration:     1 hr, 2 min, 10 sec  \n"
              "User:         alice                \n"
              "Enforce env:  false                \n"
              "Run mode:     --noop               \n"
              "Nodes:        5                    \n"
              "\n"
              "Target:\n"
              "--nodes 'web01,web02'\n"
              "\n"
              "FAILED RUNS (2/5)\n"
              "--------------------------------------------------------------------------\n"
              "web01\n"
              "    Expected resource events: 1 failed 2 changed 4 unchanged 3 skipped 1 noop\n"
              "    Report: /r/web01\n"
              "web02\n"
              "    Unknown Error running tarvik on web02\n"
              "\n"
              "SKIPPED RUNS (1/5)\n"
              "--------------------------------------------------------------------------\n"
              "web04\n"
              "    Skipped web04 due to failed dependencies\n"
              "\n"
              "IN-PROGRESS RUNS (1/5)\n"
              "--------------------------------------------------------------------------\n"
              "web03\n"
              "    Started 1 hr, 2 min, 5 sec ago\n"
              "\n"
              "UPCOMING RUNS (1/5)\n"
              "--------------------------------------------------------------------------\n"
              "web05\n"
              "\n");
}

// The cases show the precedence. Scope beats the target text: whole_environment with target "t"
// still gives the no-target message. Query text is single-quoted, with each embedded quote written
// as '\'', and a non-string query is written as compact JSON. Only when there is no scope is the
// target text shown as given.
TEST(DefaultDeployJobDetailPrinter, WritesTheTargetAsACommandLine)
{
    const std::string no_target =
        "No Target, creating jobs without a target is not supported with the 'tarvik job' command.";
    struct Case {
        const char* what;
        const char* options;
        std::string line;
    } cases[] = {
        {"nodes", R"({"scope": {"nodes": ["a", "b"]}})", "--nodes 'a,b'"},
        {"a query text", R"({"scope": {"query": "nodes {x = 'y'}"}})",
         R"(--query 'nodes {x = '\''y'\''}')"},
        {"a query in JSON", R"({"scope": {"query": ["from", "nodes"]}})",
         R"(--query '["from","nodes"]')"},
        {"a node group", R"({"scope": {"node_group": "x"}})", "--node-group 'x'"},
        {"the whole environment by scope", R"({"scope": {"whole_environment": true}, "target": "t"})",
         no_target},
        {"the whole environment by text", R"({"target": "whole environment"})", no_target},
        {"nothing at all", R"({"scope": {}})", no_target},
        {"the target text", R"({"target": "web01, web02"})", "web01, web02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a header-only job and reads the single line printed under the Target
        // label.
        EXPECT_EQ(lineAfter(humanDeploy(deployJob(c.options)), "Target:"), c.line);
    }
}

// In these cases, noop beats no_noop, and the Enforce env row appears only when
// enforce_environment is false. It is absent both when the option is missing and when it is true.
TEST(DefaultDeployJobDetailPrinter, ShowsRunModeAndEnforcement)
{
    struct Case {
        const char* options;
        std::string run_mode;
        bool noop;
        std::string enforce;
    } cases[] = {
        {R"({})", "Enforcement", false, "(no row)"},
        {R"({"noop": true, "no_noop": true})", "--noop", true, "(no row)"},
        {R"({"no_noop": true, "enforce_environment": true})", "--no-noop", false, "(no row)"},
        {R"({"enforce_environment": false})", "Enforcement", false, "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::ostringstream out;
        DefaultDeployJobDetailPrinter printer(false, out);
        // The flag is preset to the opposite of the expected value, so the check below sees
        // printHeader overwrite it in either direction.
        bool noop = !c.noop;
        printer.printHeader(deployJob(c.options), noop);
        EXPECT_EQ(noop, c.noop);
        EXPECT_EQ(row(out.str(), "Run mode:"), c.run_mode);
        EXPECT_EQ(row(out.str(), "Enforce env:"), c.enforce);
    }
}

// A last state of stopping, which is not an end state, gives an Elapsed time row instead of Finish
// time and Duration. An unrecognised command is shown unchanged as the job type.
TEST(DefaultDeployJobDetailPrinter, ShowsElapsedTimeForAJobThatHasNotEnded)
{
    auto text = humanDeploy(deployJob("{}", R"([{"state": "running", "enter_time": "2026-01-05T10:00:00Z"},
        {"state": "stopping", "enter_time": "2026-01-05T10:00:09Z"}])", "foo"));
    EXPECT_EQ(row(text, "Status:"), "stopping");
    EXPECT_EQ(row(text, "Job type:"), "foo");
    EXPECT_NE(row(text, "Elapsed time:"), "(no row)");
    EXPECT_EQ(row(text, "Finish time:"), "(no row)");
    EXPECT_EQ(row(text, "Duration:"), "(no row)");
}

// An empty status list drops the Status and time rows while the other rows, such as User, still
// print.
TEST(DefaultDeployJobDetailPrinter, LeavesOutStateAndTimesOfAJobWithoutStatusEntries)
{
    auto text = humanDeploy(deployJob("{}", "[]"));
    EXPECT_EQ(row(text, "Status:"), "(no row)");
    EXPECT_EQ(row(text, "Start time:"), "(no row)");
    EXPECT_EQ(row(text, "Elapsed time:"), "(no row)");
    EXPECT_EQ(row(text, "User:"), "alice");
}

// All three printers write to one stream because only the returned titles are checked. With colour
// on, failed is red, finished green and skipped yellow, while running and new stay uncoloured;
// with colour off every title is uncoloured.
TEST(DefaultJobDetailPrinter, TitlesSectionsInTheirColours)
{
    std::ostringstream out;
    DefaultDeployJobDetailPrinter deploy(true, out);
    DefaultTaskJobDetailPrinter task(true, out);
    DefaultDeployJobDetailPrinter plain(false, out);
    struct Case {
        const char* state;
        const char* deploy;
        const char* task;
        ColorCode color;
    } cases[] = {
        {"failed", "FAILED RUNS", "FAILED", ColorCode::Red},
        {"finished", "COMPLETED RUNS", "SUCCEEDED", ColorCode::Green},
        {"skipped", "SKIPPED RUNS", "SKIPPED", ColorCode::Yellow},
        {"running", "IN-PROGRESS RUNS", "IN-PROGRESS", ColorCode::None},
        {"new", "UPCOMING RUNS", "UPCOMING", ColorCode::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        auto title = deploy.getNodesSectionTitle(c.state);
        EXPECT_EQ(title.text, c.deploy);
        EXPECT_EQ(title.color, c.color);
        title = task.getNodesSectionTitle(c.state);
        EXPECT_EQ(title.text, c.task);
        EXPECT_EQ(title.color, c.color);
        EXPECT_EQ(plain.getNodesSectionTitle(c.state).color, ColorCode::None);
    }
}

// The expected task output shows several rules. Result keys print as "key : value", and _output
// prints under STDOUT, indented. _error.msg prints as Error, and the errored node goes in the
// FAILED section. A single status entry gives a Duration of 0 sec, and plan_task is shown as Plan
// task.
TEST(DefaultTaskJobDetailPrinter, WritesHeaderParametersAndResults)
{
    auto job = deployJob(R"({"environment": "staging", "task": "package::install",
        "params": {"name": "webapp"}})",
                         R"([{"state": "finished", "enter_time": "2026-01-05T10:00:00Z"}])", "plan_task");
    auto text = humanTask(job, nodes(R"(
        {"name": "db01", "state": "finished", "result": {"_output": "done\n", "version": "2.4"}},
        {"name": "db02", "state": "errored", "result": {"_error": {"msg": "no package"}}},
        {"name": "db03", "state": "skipped"},
        {"name": "db04", "state": "running", "details": {"run-time": 5}},
        {"name": "db05", "state": "new"})"));
    EXPECT_EQ(text,
              "Status:       finished           \n"
              "Job type:     Plan task          \n"
              "Start time:   01/05/26 10:00:00  \n"
              "Finish time:  01/05/26 10:00:00  \n"
              "Duration:     0 sec              \n"
              "User:         alice              \n"
              "Environment:  staging            \n"
              "Nodes:        5                  \n"
              "\n"
              "Task name: package::install\n"
              "Task parameters:\n"
              "  name : webapp\n"
              "\n"
              "FAILED (1/5)\n"
              "--------------------------------------------------------------------------\n"
              "db02\n"
              "    Error: no package\n"
              "\n"
              "SUCCEEDED (1/5)\n"
              "--------------------------------------------------------------------------\n"
              "db01\n"
              "    version : 2.4\n"
              "    STDOUT:\n"
              "      done\n"
              "\n"
              "SKIPPED (1/5)\n"
              "--------------------------------------------------------------------------\n"
              "db03\n"
              "    Skipped because job was stopped\n"
              "\n"
              "IN-PROGRESS (1/5)\n"
              "--------------------------------------------------------------------------\n"
              "db04\n"
              "    Started 5 sec ago\n"
              "\n"
              "UPCOMING (1/5)\n"
              "--------------------------------------------------------------------------\n"
              "db05\n"
              "\n");
}

TEST(DefaultTaskJobDetailPrinter, RequiresTheResultOfAnEndedNode)
{
    auto job = deployJob(R"({"environment": "staging", "task": "t"})", FINISHED_STATUS, "task");
    // A failed node without a result throws in the human task printer, whereas the JSON task
    // printer below writes result null for the same shape.
    EXPECT_THROW(humanTask(job, nodes(R"({"name": "db01", "state": "failed"})")), data_key_error);
}

// The owner login is an empty string and the description is null, so the expected document shows
// how each is written.
TEST(JsonDeployJobDetailPrinter, WritesTheJobAndItsNodes)
{
    auto job = JsonContainer(R"({"name": "81", "command": "deploy", "state": "failed",
        "owner": {"login": ""}, "timestamp": "2026-01-05T10:00:00Z",
        "options": {"noop": true, "scope": {"nodes": ["web01"]}, "description": null}})");
    auto text = jsonDeploy(job, nodes(R"(
        {"name": "web01", "state": "finished", "timestamp": "t1",
         "details": {"metrics": {"failed": 0, "changed": 2, "skipped": 0, "total": 42,
                                 "out_of_sync": 2}, "report-url": "/r/web01"}},
        {"name": "web02", "state": "errored", "timestamp": "t2", "details": {}},
        {"name": "web03", "state": "skipped", "timestamp": null,
         "details": {"reason": "job_stopping"}},
        {"name": "web04", "state": "running", "timestamp": "t4", "details": {"run-time": 1}})"));
    // Items follow the same section order as the human output, so errored web02 comes before
    // finished web01. Metrics are derived as in the human printer: unchanged 40 = 42 - 0 - 2 - 0
    // and noop 0 = out_of_sync 2 - changed 2 - failed 0. An errored node with empty details
    // reports error unknown, and the reason job_stopping becomes "job stopping".
    EXPECT_EQ(text, R"({
  "job_id": "81",
  "command": "deploy",
  "state": "failed",
  "options": {
    "noop": true,
    "scope": {
      "nodes": [
        "web01"
      ]
    },
    "description": null
  },
  "timestamp": "2026-01-05T10:00:00Z",
  "items": [
    {
      "name": "web02",
      "state": "errored",
      "timestamp": "t2",
      "error": "unknown"
    },
    {
      "name": "web01",
      "state": "finished",
      "timestamp": "t1",
      "metrics": {"failed": 0, "changed": 2, "skipped": 0, "unchanged": 40, "noop": 0},
      "report": "/r/web01"
    },
    {
      "name": "web03",
      "state": "skipped",
      "timestamp": null,
      "reason": "job stopping"
    },
    {
      "name": "web04",
      "state": "running",
      "timestamp": "t4"
    }
  ]
})");
}

TEST(JsonTaskJobDetailPrinter, WritesResultsAndAnEmptyList)
{
    // The job name is a number here, and the expected job_id keeps it as a number rather than a
    // string.
    auto job = JsonContainer(R"({"name": 7, "command": "task", "state": "finished",
        "owner": {"login": "bob"}, "timestamp": "2026-01-05T10:00:00Z", "options": {}})");
    auto text = jsonTask(job, nodes(R"(
        {"name": "db01", "state": "failed", "timestamp": "t1"},
        {"name": "db02", "state": "finished", "timestamp": "t2", "result": {"a": [1, null]}})"));
    // The failed node has no result key and gets result null. Empty options are written across two
    // lines, and the document ends without a newline.
    EXPECT_EQ(text, R"({
  "job_id": 7,
  "owner": "bob",
  "command": "task",
  "state": "finished",
  "options": {
  },
  "timestamp": "2026-01-05T10:00:00Z",
  "items": [
    {
      "name": "db01",
      "state": "failed",
      "timestamp": "t1",
      "result": null
    },
    {
      "name": "db02",
      "state": "finished",
      "timestamp": "t2",
      "result": {
        "a": [
          1,
          null
        ]
      }
    }
  ]
})");

    auto empty = jsonTask(job, nodes(""));
    // Backs up two characters from the items key to include its indent, then checks that an empty
    // array opens and closes on separate lines and ends the document.
    EXPECT_EQ(empty.substr(empty.find("\"items\"") - 2), "  \"items\": [\n  ]\n}");
}

}  // namespace

namespace {

// A whole job written with the nodes taken out of the reply, as the show action does.
template <typename Printer>
std::string showTakingNodes(Printer&& printer, std::ostringstream& out, const JsonContainer& job,
                            JsonContainer nodeList)
{
    // The node list is taken by value and moved into printNodes, so a printer that accepts an
    // rvalue may take the nodes out of it. The test below compares that path against the copying
    // helpers.
    bool noop = false;
    printer.printHeader(job, noop);
    printer.printNodes(std::move(nodeList), noop);
    printer.printFooter();
    return out.str();
}

}  // namespace

TEST(JobDetailPrinter, NodesTakenOutOfTheReplyPrintAsCopiedOnes)
{
    // Every state, odd shapes included: details that are null or of another type, a
    // metrics object with a count missing, values that need escaping, repeated names.
    const auto nodeList = nodes(R"(
        {"name": "n\"1", "state": "finished", "timestamp": "t1",
         "details": {"metrics": {"failed": 0, "changed": 2, "skipped": 1, "total": 42,
                                 "out_of_sync": 3}, "report-url": "/r/1"},
         "result": {"_output": "ok\n", "answer": {"a": 1, "a": 2}, "list": [1, null]}},
        {"name": "n2", "state": "failed", "timestamp": "t2",
         "details": {"metrics": {}, "report-url": ""}, "result": null},
        {"name": "n3", "state": "errored", "timestamp": "t3",
         "details": {"detail": "tab\there"},
         "result": {"_error": {"msg": "line1\nline2"}}},
        {"name": "n4", "state": "errored", "timestamp": "t4", "details": {"detail": null},
         "result": {}},
        {"name": "n5", "state": "skipped", "timestamp": null,
         "details": {"detail": {"reason": "job_stopping"}}},
        {"name": "n6", "state": "running", "timestamp": "t6", "details": {"run-time": 75}},
        {"name": "n7", "state": "new", "timestamp": "t7", "details": {}},
        {"name": "n8", "state": "stopped", "timestamp": "t8", "details": {}},
        {"name": "n9", "state": "finished", "timestamp": "t9",
         "details": {"report-url": "/r/9"}, "result": {"done": true}})");
    // These options give the whole-environment target and add an extra concurrency option.
    const auto job = deployJob(R"({"target": "whole environment", "concurrency": 0})");
    const auto task = deployJob(R"({"environment": "production", "task": "package"})",
                                FINISHED_STATUS, "task");

    // Each printer gets its own stream because the helper returns everything written to it. The
    // const nodeList is copied into each call, so every printer sees the same input.
    std::ostringstream a1, b1, c1, d1;
    EXPECT_EQ(showTakingNodes(DefaultDeployJobDetailPrinter(false, a1), a1, job, nodeList),
              humanDeploy(job, nodeList));
    EXPECT_EQ(showTakingNodes(DefaultTaskJobDetailPrinter(false, b1), b1, task, nodeList),
              humanTask(task, nodeList));
    EXPECT_EQ(showTakingNodes(JsonDeployJobDetailPrinter(c1), c1, job, nodeList),
              jsonDeploy(job, nodeList));
    EXPECT_EQ(showTakingNodes(JsonTaskJobDetailPrinter(d1), d1, task, nodeList),
              jsonTask(task, nodeList));
}
