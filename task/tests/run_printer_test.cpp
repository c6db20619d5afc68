// Golden output of the task run printers: the human text, its colours, and the streamed
// JSON document, on the normal and the failure paths.
#include "task/run_printer.hpp"

#include "lib/src/configuration.hpp"
#include "lib/src/tests/console_trace.hpp"
#include "lib/src/tests/nodes_reader.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using DeployerClient::NodesReader;
using DeployerClient::Task::Run::DefaultJobPrinter;
using DeployerClient::Task::Run::JobPrinter;
using DeployerClient::Task::Run::JsonJobPrinter;
using DeployerClient::testing::json;
using DeployerClient::testing::nodes;
using stoutkit::json_container::data_index_error;
using stoutkit::json_container::data_key_error;
using stoutkit::json_container::data_type_error;
using stoutkit::json_container::JsonContainer;

// A task job of two nodes whose last status entry is `state`, 69 seconds after the first.
JsonContainer job(const std::string& state = "finished")
{
    // The state is pasted into the JSON text as it stands, so it must hold no quote or backslash.
    // The two enter_times, 13:38:01 and 13:39:10, are 69 seconds apart, which the footers print as
    // "1 min, 9 sec".
    return json(R"({"name": "91", "command": "task", "node_count": 2,
        "owner": {"login": "alice"},
        "options": {"task": "package::install", "params": {"name": "webapp"}, "noop": false},
        "status": [{"state": "running", "enter_time": "2018-05-09T13:38:01Z"},
                   {"state": ")" + state + R"(", "enter_time": "2018-05-09T13:39:10Z"}]})");
}

// The events of a run: every node state, a job event, and the odd types.
const char* const EVENTS[] = {
    R"({"type": "job_running", "details": {"message": "Started job"}})",
    R"({"type": "node_running", "details": {"node": "web01"}})",
    R"({"type": "node_finished", "details": {"node": "web01",
        "detail": {"_output": "installed webapp\r\nenabled\n\n", "version": "2.4"}}})",
    R"({"type": "node_errored", "details": {"node": "web02",
        "detail": {"_error": {"msg": "no such package\n\nat line 1\n"}}}})",
    R"({"type": "node_failed", "details": {"node": "web03", "detail": {"code": 3}}})",
    R"({"type": "node_skipped", "details": {"node": "web04", "detail": {"reason": "job_stopping"}}})",
    // A state the printers do not know, and a finished node without results.
    R"({"type": "node_new", "details": {"node": "web05", "detail": {"note": null}}})",
    R"({"type": "node_finished", "details": {"node": "web06"}})",
    // "node" alone names no state: no node line, like any other event.
    R"({"type": "node", "details": {}})",
    R"({"type": "nodes_finished", "details": {"node": "web07"}})",
};

// Drives a printer in the order a run follows: the header, then each of EVENTS in turn, then the
// footer. The header and the footer are given the same job state. Only the footer is handed the
// node reader, so any node fetch happens at the end.
void printRun(JobPrinter& printer, const std::string& state, const NodesReader& get_nodes)
{
    printer.printHeader(job(state));
    for (const char* event : EVENTS) {
        printer.printEvent(json(event));
    }
    // The human printer calls get_nodes here to count the node states. The JSON printer never
    // calls it.
    printer.printFooter(job(state), get_nodes);
}

// Human text for a whole run. Events whose type is not "node_" plus a state (the job event,
// "node", "nodes_finished") add no lines.
TEST(TaskRunHumanPrinter, HeaderNodeLinesResultsAndFooter)
{
    std::ostringstream out;
    // False turns colour off, so the stream gets plain text with no colour changes.
    DefaultJobPrinter printer(false, out);
    // The nodes helper increments this counter each time the reader it returns is called.
    int calls = 0;
    // With the job state "failed" the footer gives the detailed counts. Errored and failed nodes
    // both count as failed (2), skipped gives 1, finished gives 1, and "new" is in no count.
    printRun(printer, "failed", nodes({"finished", "errored", "failed", "skipped", "new"}, &calls));

    // A finished node prints each non-underscore result as "  key : value" and then its _output
    // under STDOUT, indented by four, keeping "\r" and dropping the trailing blank lines. The
    // unknown "new" state prints like finished, with null shown as NULL.
    EXPECT_EQ(out.str(),
              "New job ID: 91\n"
              "Nodes: 2\n"
              "\n"
              "Started on web01 ...\n"
              "Finished on node web01\n"
              "  version : 2.4\n"
              "  STDOUT:\n"
              "    installed webapp\r\n"
              "    enabled\n"
              "Errored on web02\n"
              "  Error: no such package\n"
              "    at line 1\n"
              "    \n"
              "Failed on web03\n"
              "  code : 3\n"
              "Skipped web04 because job was stopped\n"
              "Finished on node web05\n"
              "  note : NULL\n"
              "Finished on node web06\n"
              "\n"
              "Job failed. 2 nodes failed, 1 node skipped, 1 node succeeded.\n"
              "Duration: 1 min, 9 sec\n");
    // Exactly one node fetch per footer.
    EXPECT_EQ(calls, 1);
}

TEST(TaskRunHumanPrinter, FooterSummaries)
{
    struct Case {
        const char* state;
        std::vector<std::string> nodes;
        const char* summary;
    };
    // Expected summaries by job state. The finished summary shows the list length twice, the
    // stopped summary names the job, and every other state gets the failed breakdown.
    const Case cases[] = {
        // Both numbers are the length of the node list, whatever the nodes' states.
        {"finished", {"finished", "skipped", "finished"}, "Job completed. 3/3 nodes succeeded.\n"},
        {"finished", {}, "Job completed. 0/0 nodes succeeded.\n"},
        {"stopped", {"finished", "skipped"}, "Job 91 is stopped.\n"},
        {"failed", {"failed", "finished", "finished"},
         "Job failed. 1 node failed, 0 nodes skipped, 2 nodes succeeded.\n"},
        // Nodes still running or new are in none of the counts.
        {"failed", {"running", "new", "errored", "skipped", "skipped"},
         "Job failed. 1 node failed, 2 nodes skipped, 0 nodes succeeded.\n"},
        // Any state but finished and stopped counts the nodes.
        {"stopping", {"finished"},
         "Job failed. 0 nodes failed, 0 nodes skipped, 1 node succeeded.\n"},
    };
    for (const auto& c : cases) {
        // Labels a failing case by its expected summary.
        SCOPED_TRACE(c.summary);
        std::ostringstream out;
        DefaultJobPrinter printer(false, out);
        printer.printFooter(job(c.state), nodes(c.nodes));
        // Each footer starts with a blank line and ends with the 69-second duration of job().
        EXPECT_EQ(out.str(), std::string("\n") + c.summary + "Duration: 1 min, 9 sec\n");
    }
}

TEST(TaskRunHumanPrinter, DurationsOfLongAndInstantJobs)
{
    struct Case {
        const char* first;
        const char* last;
        const char* duration;
    };
    // Durations are split into hours, minutes and seconds with no days: 10:00:00 to 11:02:05 is
    // 3725 s, which is 1 hr, 2 min, 5 sec. A zero span still prints "0 sec".
    const Case cases[] = {
        {"2018-05-09T13:38:01Z", "2018-05-09T13:38:01Z", "0 sec"},
        {"2018-05-09T10:00:00Z", "2018-05-09T11:02:05Z", "1 hr, 2 min, 5 sec"},
        // The widest span the service's times can describe.
        {"1400-01-01T00:00:00Z", "9999-12-31T23:59:59Z", "75386039 hr, 59 min, 59 sec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        std::ostringstream out;
        DefaultJobPrinter printer(false, out);
        // The footer needs only the status list here. The first entry's time is the start and the
        // last entry's time is the end, and "finished" needs no job name.
        printer.printFooter(json(std::string(R"({"status": [{"state": "running", "enter_time": ")") +
                                 c.first + R"("}, {"state": "finished", "enter_time": ")" + c.last +
                                 R"("}]})"),
                            nodes({"finished"}));
        EXPECT_EQ(out.str(), std::string("\nJob completed. 1/1 nodes succeeded.\nDuration: ") +
                                 c.duration + "\n");
    }
}

TEST(TaskRunHumanPrinter, AFooterItCannotShowWritesNothing)
{
    struct Case {
        const char* name;
        std::string job;
        NodesReader get_nodes;
    };
    // A reader that always throws, standing for a failed node request.
    const NodesReader failing = []() -> std::vector<JsonContainer> {
        throw std::runtime_error("nodes unavailable");
    };
    // Each case makes the footer throw. The completed summary only counts the list, yet the first
    // case shows the reader is still called. The stopped summary reads the job name, and the
    // failed breakdown reads each node's state.
    const Case cases[] = {
        {"nodes request fails", job().toString(), failing},
        {"no status entry", R"({"name": "91", "status": []})", nodes({})},
        {"unreadable time",
         R"({"status": [{"state": "finished", "enter_time": "yesterday"}]})", nodes({})},
        {"stopped job without a name",
         R"({"status": [{"state": "stopped", "enter_time": "2018-05-09T13:38:01Z"}]})", nodes({})},
        {"node without a state", job("failed").toString(), [] { return std::vector<JsonContainer>{json("{}")}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        DefaultJobPrinter printer(false, out);
        // Any exception type is accepted; the cases fail in different layers.
        EXPECT_ANY_THROW(printer.printFooter(json(c.job), c.get_nodes));
        // The stream stays empty, so the footer gathers the nodes, the status and the duration
        // before writing even its leading blank line.
        EXPECT_EQ(out.str(), "");
    }
}

// Which bytes each colour covers: <0A> green, <0C> red, <0E> yellow, <07> the console's
// word put back. The results' error lines are red, their other lines plain.
TEST(TaskRunHumanPrinter, Colours)
{
    // Records what is written, with markers for each flush and each colour change.
    DeployerClient::testing::console_trace console;
    DefaultJobPrinter printer(true, console.stream);
    // Calls the node line directly with an empty results object, so only the state line is
    // printed.
    printer.printNodeInfo("a", "running", JsonContainer());
    printer.printNodeInfo("b", "finished", json(R"({"_output": "ok"})"));
    printer.printNodeInfo("c", "errored", json(R"({"_error": {"msg": "x\ny"}})"));
    printer.printNodeInfo("d", "failed", JsonContainer());
    printer.printNodeInfo("e", "skipped", JsonContainer());
    // Each job has a single status entry, so every duration is "0 sec". The one "failed" node
    // still shows as 1/1 succeeded in the completed summary.
    for (const char* state : {"finished", "stopped", "failed"}) {
        printer.printFooter(json(std::string(R"({"name": "9", "status": [
            {"state": ")") + state + R"(", "enter_time": "2018-05-09T10:00:00Z"}]})"),
                            nodes({"failed"}));
    }

    // Each coloured span is flushed before and after its colour change. In the failed summary each
    // clause is coloured on its own, and the newline falls outside the colour.
    EXPECT_EQ(console.trace,
              "<flush><0A>Started on a ...<flush><07>\n<flush>"
              "<flush><0A>Finished on node b<flush><07>\n<flush>"
              "  STDOUT:\n    ok\n<flush>"
              "<flush><0C>Errored on c<flush><07>\n<flush>"
              "  <flush><0C>Error: x<flush><07>\n    <flush><0C>y<flush><07>\n<flush>"
              "<flush><0C>Failed on d<flush><07>\n<flush><flush>"
              "<flush><0E>Skipped e because job was stopped<flush><07>\n<flush>"
              "\n<flush><flush><0A>Job completed. 1/1 nodes succeeded.<flush><07>\n<flush>"
              "Duration: 0 sec\n<flush>"
              "\n<flush><flush><0E>Job 9 is stopped.<flush><07>\n<flush>"
              "Duration: 0 sec\n<flush>"
              "\n<flush><flush><0C>Job failed.<flush><07><flush><0C> 1 node failed,<flush><07>"
              "<flush><0C> 0 nodes skipped,<flush><07><flush><0C> 0 nodes succeeded.<flush><07>"
              "\n<flush>"
              "Duration: 0 sec\n<flush>");
}

TEST(TaskRunHumanPrinter, ServesThePlanToolsJobsAndItsOwnLines)
{
    // The plan tool prints each job it starts through this printer, and its own lines
    // through println.
    std::ostringstream out;
    DefaultJobPrinter printer(false, out);
    // Writes the text and a newline straight to the stream, ahead of the header.
    printer.println("Plan job 7 started 91");
    printer.printHeader(job());
    // Only web01's finished event is printed, between the header and the footer.
    printer.printEvent(json(EVENTS[2]));
    // Two finished nodes give 2/2.
    printer.printFooter(job(), nodes({"finished", "finished"}));
    EXPECT_EQ(out.str(),
              "Plan job 7 started 91\n"
              "New job ID: 91\nNodes: 2\n\n"
              "Finished on node web01\n  version : 2.4\n  STDOUT:\n    installed webapp\r\n"
              "    enabled\n"
              "\nJob completed. 2/2 nodes succeeded.\nDuration: 1 min, 9 sec\n");
}

TEST(TaskRunHumanPrinter, LeavesErrorsToStandardError)
{
    std::ostringstream out;
    DefaultJobPrinter printer(false, out);
    printer.printHeader(job());
    // The error adds nothing to this stream; only the header's three lines remain.
    printer.finishWithError(json(R"({"kind": "k", "msg": "m"})"));
    EXPECT_EQ(out.str(), "New job ID: 91\nNodes: 2\n\n");
}

TEST(TaskRunPrinters, EventsTheyCannotRead)
{
    struct Case {
        const char* event;
        std::string message;
    };
    // Each event lacks a key the printer reads, so it throws data_key_error naming that key. The
    // "node" event in EVENTS gets no error with empty details, because its type names no state and
    // details.node is never read.
    const Case cases[] = {
        {R"({"details": {"node": "a"}})", "unknown object entry with key: type"},
        {R"({"type": "node_finished"})", "unknown object entry with key: details"},
        {R"({"type": "node_finished", "details": {}})", "unknown object entry with key: node"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        std::ostringstream human_out;
        DefaultJobPrinter human(false, human_out);
        EXPECT_THROW_EXACT(human.printEvent(json(c.event)), data_key_error, c.message);
        // Nothing is written, so the event is read in full before any output.
        EXPECT_EQ(human_out.str(), "");
    }
    std::ostringstream out;
    DefaultJobPrinter printer(false, out);
    // A type that is not a string, and a node name that is not a string, each throw
    // data_type_error.
    EXPECT_THROW(printer.printEvent(json(R"({"type": 7})")), data_type_error);
    EXPECT_THROW(printer.printEvent(json(R"({"type": "node_failed", "details": {"node": 1}})")),
                 data_type_error);
    // The header reads node_count before writing anything, so a job with only a name leaves the
    // stream empty.
    EXPECT_THROW_EXACT(printer.printHeader(json(R"({"name": "91"})")), data_key_error,
                       "unknown object entry with key: node_count");
    EXPECT_EQ(out.str(), "");
}

TEST(TaskRunJsonPrinter, WritesOneDocument)
{
    std::ostringstream out;
    // The JSON printer has no colour switch; it takes only the stream.
    JsonJobPrinter printer(out);
    int calls = 0;
    // The document starts at "{", so println adds nothing in this format.
    printer.println("Starting job ...");
    printRun(printer, "failed", nodes({"failed"}, &calls));

    // The header fills job_id from name, owner from owner.login and start_timestamp from the first
    // status entry, and writes options compactly. Each node event adds one item, with the state
    // taken from the type's suffix and the results from details.detail, or null when that is
    // absent. A "    ," line separates items, and the document ends without a newline.
    EXPECT_EQ(out.str(),
              "{\n"
              "  \"job_id\": \"91\",\n"
              "  \"command\": \"task\",\n"
              "  \"options\": {\"task\":\"package::install\",\"params\":{\"name\":\"webapp\"},"
              "\"noop\":false},\n"
              "  \"owner\": \"alice\",\n"
              "  \"start_timestamp\": \"2018-05-09T13:38:01Z\",\n"
              "  \"items\": [\n"
              "    {\"name\": \"web01\", \"state\": \"finished\", \"results\": "
              "{\"_output\":\"installed webapp\\r\\nenabled\\n\\n\",\"version\":\"2.4\"}}\n"
              "    ,\n"
              "    {\"name\": \"web02\", \"state\": \"errored\", \"results\": "
              "{\"_error\":{\"msg\":\"no such package\\n\\nat line 1\\n\"}}}\n"
              "    ,\n"
              "    {\"name\": \"web03\", \"state\": \"failed\", \"results\": {\"code\":3}}\n"
              "    ,\n"
              "    {\"name\": \"web04\", \"state\": \"skipped\", \"results\": null}\n"
              "    ,\n"
              "    {\"name\": \"web05\", \"state\": \"new\", \"results\": {\"note\":null}}\n"
              "    ,\n"
              "    {\"name\": \"web06\", \"state\": \"finished\", \"results\": null}\n"
              "  ],\n"
              "  \"state\": \"failed\",\n"
              "  \"finish_timestamp\": \"2018-05-09T13:39:10Z\"\n"
              "}");
    // The document holds no node list.
    EXPECT_EQ(calls, 0);
}

TEST(TaskRunJsonPrinter, ValuesAreCopiedAsTheServiceSentThem)
{
    std::ostringstream out;
    JsonJobPrinter printer(out);
    // No node_count is needed, since the JSON header does not read it.
    const auto odd = json(R"({"name": 91, "command": null, "options": {}, "owner": {"login": null},
        "status": [{"state": null, "enter_time": 0}]})");
    // Values are written as they are, with no type checks, so a number or null passes through
    // where the text output would need a string.
    printer.printHeader(odd);
    // An empty node list still writes "items" as an empty array.
    printer.printFooter(odd, nodes({}));
    EXPECT_EQ(out.str(),
              "{\n  \"job_id\": 91,\n  \"command\": null,\n  \"options\": {},\n"
              "  \"owner\": null,\n  \"start_timestamp\": 0,\n  \"items\": [\n  ],\n"
              "  \"state\": null,\n  \"finish_timestamp\": 0\n}");
}

TEST(TaskRunJsonPrinter, AnErrorClosesTheDocumentWhereverItStands)
{
    // The error object is written compactly under an "error" member.
    const auto error = json(R"({"kind": "quorvale.vandrel/storage", "msg": "down"})");
    struct Case {
        const char* name;
        // Runs before finishWithError to leave the printer at a given point. Lambdas without
        // captures convert to this function pointer.
        void (*before)(JsonJobPrinter&);
        const char* document;
    };
    const Case cases[] = {
        {"before the header", [](JsonJobPrinter&) {},
         "{\n  \"error\": {\"kind\":\"quorvale.vandrel/storage\",\"msg\":\"down\"}\n}"},
        {"after a header the job cannot fill",
         [](JsonJobPrinter& p) {
             // This header throws before writing anything, so the error document matches the one
             // with no header.
             EXPECT_THROW(p.printHeader(json(R"({"name": "91", "status": []})")),
                          data_key_error);
         },
         "{\n  \"error\": {\"kind\":\"quorvale.vandrel/storage\",\"msg\":\"down\"}\n}"},
        {"while following",
         [](JsonJobPrinter& p) {
             p.printHeader(job());
             p.printEvent(json(EVENTS[4]));
             // An empty status list throws data_index_error in the footer after the items were
             // written. The error then closes the items array and takes the place of state and
             // finish_timestamp.
             EXPECT_THROW(p.printFooter(json(R"({"status": []})"), nodes({})), data_index_error);
         },
         "{\n  \"job_id\": \"91\",\n  \"command\": \"task\",\n"
         "  \"options\": {\"task\":\"package::install\",\"params\":{\"name\":\"webapp\"},"
         "\"noop\":false},\n  \"owner\": \"alice\",\n"
         "  \"start_timestamp\": \"2018-05-09T13:38:01Z\",\n  \"items\": [\n"
         "    {\"name\": \"web03\", \"state\": \"failed\", \"results\": {\"code\":3}}\n"
         "  ],\n"
         "  \"error\": {\"kind\":\"quorvale.vandrel/storage\",\"msg\":\"down\"}\n}"},
        // A complete document stays the only one.
        {"after the footer",
         [](JsonJobPrinter& p) {
             p.printHeader(job());
             p.printFooter(job(), nodes({}));
         },
         "{\n  \"job_id\": \"91\",\n  \"command\": \"task\",\n"
         "  \"options\": {\"task\":\"package::install\",\"params\":{\"name\":\"webapp\"},"
         "\"noop\":false},\n  \"owner\": \"alice\",\n"
         "  \"start_timestamp\": \"2018-05-09T13:38:01Z\",\n  \"items\": [\n  ],\n"
         "  \"state\": \"finished\",\n  \"finish_timestamp\": \"2018-05-09T13:39:10Z\"\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        JsonJobPrinter printer(out);
        c.before(printer);
        printer.finishWithError(error);
        EXPECT_EQ(out.str(), c.document);
        // Parsing the output checks that every case leaves well-formed JSON.
        JsonContainer parsed(out.str());
    }

    // A transport failure's form is its text.
    std::ostringstream out;
    JsonJobPrinter printer(out);
    // An error that is a JSON string is written as that string.
    printer.finishWithError(json(R"("Request to 'x' failed: boom")"));
    EXPECT_EQ(out.str(), "{\n  \"error\": \"Request to 'x' failed: boom\"\n}");
}

TEST(TaskRunPrinters, FactoriesByFormatName)
{
    using DeployerClient::Task::Run::JOB_PRINTER_FACTORIES;
    // The list is in order: "human" first, then "json".
    ASSERT_EQ(JOB_PRINTER_FACTORIES.size(), 2u);
    EXPECT_EQ(JOB_PRINTER_FACTORIES[0].first, "human");
    EXPECT_EQ(JOB_PRINTER_FACTORIES[1].first, "json");

    DeployerClient::Configuration cfg;
    cfg.select_job_printer_factory("json", JOB_PRINTER_FACTORIES);
    // The selected factory builds the printer from the configuration.
    auto printer = cfg.get_job_printer_factory(JOB_PRINTER_FACTORIES)->getJobPrinter(cfg);
    EXPECT_NE(dynamic_cast<JsonJobPrinter*>(printer.get()), nullptr);
    // An empty format name gives the DefaultJobPrinter.
    cfg.select_job_printer_factory("", JOB_PRINTER_FACTORIES);
    printer = cfg.get_job_printer_factory(JOB_PRINTER_FACTORIES)->getJobPrinter(cfg);
    EXPECT_NE(dynamic_cast<DefaultJobPrinter*>(printer.get()), nullptr);
}

}  // namespace
