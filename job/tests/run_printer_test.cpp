// Golden output of the run printers: the human text and the streamed JSON document.
#include "job/run_printer.hpp"

#include "lib/src/tests/console_trace.hpp"
#include "lib/src/tests/nodes_reader.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using DeployerClient::Job::Run::DefaultJobPrinter;
using DeployerClient::Job::Run::JsonJobPrinter;
using DeployerClient::NodesReader;
using DeployerClient::testing::json;
using DeployerClient::testing::nodes;
using stoutkit::json_container::JsonContainer;

// Builds a job reply with two nodes and status entries 69 seconds apart, which later prints as 1
// min, 9 sec. extra_options is spliced inside options, and name is raw JSON text, so its default
// carries its own quotes.
JsonContainer job(const std::string& extra_options = "", const std::string& name = "\"81\"")
{
    return json(R"({"name": )" + name + R"(, "node_count": 2,
        "options": {"environment": "production", "target": "whole environment",
                    "concurrency": 0)" + extra_options + R"(},
        "status": [{"state": "running", "enter_time": "2018-05-09T13:38:01Z"},
                   {"state": "stopped", "enter_time": "2018-05-09T13:39:10Z"}]})");
}

// 42 resources with 2 changed and 2 out of sync, so unchanged is 42-0-2-0=40 and noop is 2-0-2=0.
const char* const FINISHED_WEB01 = R"({"type": "node_finished", "details": {"node": "web01",
    "detail": {"metrics": {"failed": 0, "changed": 2, "skipped": 0, "total": 42,
                           "out_of_sync": 2},
               "report-url": "/reports/web01/81"}}})";
// A skip with the job_stopping reason. The JSON printer writes it as "job stopping", and the human
// printer as "because job was stopped".
const char* const SKIPPED_WEB02 = R"({"type": "node_skipped", "details": {"node": "web02",
    "detail": {"reason": "job_stopping"}}})";

TEST(RunJsonPrinter, WritesTheDocumentOfAStoppedRun)
{
    std::ostringstream out;
    JsonJobPrinter printer(out);
    printer.printHeader(job());
    // node_running and job_stopping add no item. Only the finished and skipped nodes appear in the
    // expected document.
    printer.printEvent(json(R"({"type": "node_running", "details": {"node": "web01"}})"), false);
    printer.printEvent(json(FINISHED_WEB01), false);
    printer.printEvent(json(R"({"type": "job_stopping", "details": {}})"), false);
    printer.printEvent(json(SKIPPED_WEB02), false);
    int calls = 0;
    // calls counts how often the footer reads the nodes.
    printer.printFooter(job(), nodes({"finished"}, &calls));

    // The target "whole environment" is written as null. The last status entry supplies state and
    // finish_timestamp. Items are separated by a line holding only a comma.
    EXPECT_EQ(out.str(), R"({
  "job_id": "81",
  "environment": "production",
  "target": null,
  "concurrency": 0,
  "start_timestamp": "2018-05-09T13:38:01Z",
  "items": [
    {
      "name": "web01", "state": "finished", "noop": false, "metrics": {"failed": 0, "changed": 2, "skipped": 0, "unchanged": 40, "noop": 0},
      "report": "/reports/web01/81"
    }
    ,
    {
      "name": "web02", "state": "skipped", "noop": false, "reason": "job stopping"
    }
  ],
  "state": "stopped",
  "finish_timestamp": "2018-05-09T13:39:10Z"
})");
    // The JSON footer takes everything from the job reply and never calls the node reader.
    EXPECT_EQ(calls, 0);
}

TEST(RunJsonPrinter, EdgeShapesOfTheDocument)
{
    std::ostringstream out;
    JsonJobPrinter printer(out);
    // No name, no environment, a target of its own; an errored node without detail, a
    // finished node with empty metrics and no report, and an errored node whose detail is null.
    printer.printHeader(json(R"({"options": {"target": "web01", "concurrency": 3},
        "status": [{"state": "finished", "enter_time": "2018-05-09T13:38:01Z"}]})"));
    // An errored node without detail gets the text "unknown", while a null detail is copied
    // through as null.
    printer.printNodeInfo("errored", json(R"({"node": "web01"})"), true);
    printer.printNodeInfo("finished",
                          json(R"({"node": "web02", "detail": {"metrics": {}, "report-url": ""}})"),
                          true);
    printer.printNodeInfo("errored", json(R"({"node": "web03", "detail": null})"), true);
    // println adds nothing to the document, so stray text cannot break the JSON.
    printer.println("not part of the document");
    printer.printFooter(json(R"({"status": [{"state": "finished", "enter_time": "x"}]})"),
                        nodes({}));

    // With no name there is no job_id, and with no environment no environment member, rather than
    // null values.
    EXPECT_EQ(out.str(), R"({
  "target": "web01",
  "concurrency": 3,
  "start_timestamp": "2018-05-09T13:38:01Z",
  "items": [
    {
      "name": "web01", "state": "errored", "noop": true, "detail": "unknown"
    }
    ,
    {
      "name": "web02", "state": "finished", "noop": true, "metrics": {}
    }
    ,
    {
      "name": "web03", "state": "errored", "noop": true, "detail": null
    }
  ],
  "state": "finished",
  "finish_timestamp": "x"
})");
}

TEST(RunJsonPrinter, EmptyItemsAndAnErrorAfterTheHeader)
{
    std::ostringstream out;
    JsonJobPrinter printer(out);
    printer.printHeader(job());
    // An error right after the header closes the empty items array and adds the error compactly,
    // with no state or finish time.
    printer.finishWithError(json(R"({"kind": "k", "msg": "m"})"));
    EXPECT_EQ(out.str(), R"({
  "job_id": "81",
  "environment": "production",
  "target": null,
  "concurrency": 0,
  "start_timestamp": "2018-05-09T13:38:01Z",
  "items": [
  ],
  "error": {"kind":"k","msg":"m"}
})");
}

TEST(RunJsonPrinter, ErrorBeforeAnythingWasWritten)
{
    std::ostringstream out;
    JsonJobPrinter printer(out);
    // With nothing written yet, finishWithError opens and closes the document itself. Here the
    // error is a plain string.
    printer.finishWithError(json(R"("Request to 'x' failed: boom")"));
    EXPECT_EQ(out.str(), "{\n  \"error\": \"Request to 'x' failed: boom\"\n}");
}

TEST(RunHumanPrinter, HeaderEventsAndStoppedFooter)
{
    std::ostringstream out;
    // Colour is off, so the text can be compared exactly.
    DefaultJobPrinter printer(false, out);
    // An unknown option key such as extra does not appear in the table. A target of "whole
    // environment" and a concurrency of 0 both show as None.
    printer.printHeader(job(R"(, "extra": 1)"));
    // With noop true, the run and finish lines gain "(noop)" and the metrics read "Expected
    // resource events".
    printer.printEvent(json(R"({"type": "node_running", "details": {"node": "web01"}})"), true);
    printer.printEvent(json(FINISHED_WEB01), true);
    // These counts are the first resource-count case: 4 unchanged, 1 noop, and no report line for
    // the empty URL.
    printer.printEvent(json(R"({"type": "node_failed", "details": {"node": "web03",
        "detail": {"metrics": {"failed": 1, "changed": 2, "skipped": 3, "total": 10,
                               "out_of_sync": 4}, "report-url": ""}}})"),
                       false);
    // A string detail is appended to the error line. Without a detail, the line reads "Unknown
    // Error".
    printer.printEvent(json(R"({"type": "node_errored", "details": {"node": "web04",
        "detail": "agent unreachable"}})"),
                       false);
    printer.printEvent(json(R"({"type": "node_errored", "details": {"node": "web05"}})"), false);
    printer.printEvent(json(SKIPPED_WEB02), false);
    // A skip without a reason is reported as due to failed dependencies.
    printer.printEvent(json(R"({"type": "node_skipped", "details": {"node": "web06"}})"), false);
    // node_new, a bare "node" type and job_finished print nothing.
    printer.printEvent(json(R"({"type": "node_new", "details": {}})"), false);
    printer.printEvent(json(R"({"type": "node", "details": {}})"), false);
    printer.printEvent(json(R"({"type": "job_finished"})"), false);
    // Called directly: a detail without metrics prints "unknown" for the events, and an empty URL
    // prints no report line.
    printer.printNodeInfo("finished", json(R"({"node": "web07", "detail": {"report-url": ""}})"),
                          false);
    int calls = 0;
    // The human footer reads the nodes exactly once. For a stopped job it prints the state line
    // instead of a run summary.
    printer.printFooter(job(), nodes({"finished", "skipped"}, &calls));

    EXPECT_EQ(out.str(),
              "\n"
              "+-------------------+------------+\n"
              "| Job ID            | 81         |\n"
              "| Environment       | production |\n"
              "| Target            | None       |\n"
              "| Concurrency Limit | None       |\n"
              "| Nodes             | 2          |\n"
              "+-------------------+------------+\n"
              "\n"
              "Started tarvik run on web01 (noop) ...\n"
              "Finished tarvik run on web01 - Success! (noop)\n"
              "    Expected resource events: 0 failed 2 changed 40 unchanged 0 skipped 0 noop\n"
              "    Report: /reports/web01/81\n"
              "Tarvik run failed on web03\n"
              "    Resource events: 1 failed 2 changed 4 unchanged 3 skipped 1 noop\n"
              "Error running tarvik on web04: agent unreachable\n"
              "Unknown Error running tarvik on web05\n"
              "Skipped web02 because job was stopped\n"
              "Skipped web06 due to failed dependencies\n"
              "Finished tarvik run on web07 - Success!\n"
              "    Resource events: unknown\n"
              "\n"
              "Job 81 is stopped.\n"
              "Duration: 1 min, 9 sec\n");
    EXPECT_EQ(calls, 1);
}

TEST(RunHumanPrinter, FooterSummaries)
{
    struct Case {
        const char* state;
        std::vector<std::string> nodes;
        const char* summary;
    };
    // A finished job counts every node as succeeded, so 5/5 holds whatever the node states are.
    // For a failed job, failed and errored both count as failed, while running and new count
    // nowhere. A count of one takes "run" and any other count takes "runs".
    const Case cases[] = {
        {"finished", {"finished", "skipped", "finished", "failed", "new"},
         "Success! 5/5 runs succeeded.\n"},
        {"failed", {"failed", "errored", "skipped"},
         "Job failed. 2 runs failed, 1 run skipped, 0 runs succeeded.\n"},
        {"failed", {"finished", "failed", "running"},
         "Job failed. 1 run failed, 0 runs skipped, 1 run succeeded.\n"},
        // The job's name is optional; the footer shows it empty rather than failing.
        {"stopped", {"finished", "skipped"}, "Job  is stopped.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        std::ostringstream out;
        DefaultJobPrinter printer(false, out);
        // The two status entries are 1 hr, 2 min, 5 sec apart. The last entry's state picks the
        // summary.
        printer.printFooter(json(std::string(R"({"status": [
            {"state": "running", "enter_time": "2018-05-09T10:00:00Z"},
            {"state": ")") + c.state + R"(", "enter_time": "2018-05-09T11:02:05Z"}]})"),
                            nodes(c.nodes));
        EXPECT_EQ(out.str(), std::string("\n") + c.summary + "Duration: 1 hr, 2 min, 5 sec\n");
    }
}

// Which bytes each colour covers: <0A> green, <0B> cyan, <0C> red, <0D> magenta,
// <0E> yellow, <07> the console's word put back.
TEST(RunHumanPrinter, ColoursOfNodeLinesMetricsAndFooters)
{
    DeployerClient::testing::console_trace console;
    // The console trace records flushes and colour changes as markers, so the expected text shows
    // where each colour starts and ends.
    DefaultJobPrinter printer(true, console.stream);
    printer.printEvent(json(R"({"type": "node_running", "details": {"node": "a"}})"), false);
    // Each metric has its own colour, with its leading space inside the coloured span; the label
    // and the report line stay plain.
    printer.printNodeInfo("finished", json(R"({"node": "b", "detail": {"metrics":
        {"failed": 1, "changed": 2, "skipped": 3, "total": 10, "out_of_sync": 4},
         "report-url": "r"}})"), false);
    // A failed node stays red in noop, and its unknown metrics stay plain.
    printer.printNodeInfo("failed", json(R"({"node": "c", "detail": {"report-url": ""}})"), true);
    printer.printNodeInfo("errored", json(R"({"node": "d"})"), false);
    printer.printNodeInfo("skipped", json(R"({"node": "e"})"), false);
    // A single status entry gives a duration of 0 sec. The finished summary is green, stopped is
    // yellow, and failed is red piece by piece. The one failed node still yields "1/1 runs
    // succeeded" for a finished job.
    for (const char* state : {"finished", "stopped", "failed"}) {
        printer.printFooter(json(std::string(R"({"name": "9", "status": [
            {"state": ")") + state + R"(", "enter_time": "2018-05-09T10:00:00Z"}]})"),
                            nodes({"failed"}));
    }

    EXPECT_EQ(console.trace,
              "<flush><0A>Started tarvik run on a ...<flush><07>\n<flush>"
              "<flush><0A>Finished tarvik run on b - Success!<flush><07>\n<flush>"
              "    Resource events:"
              "<flush><0C> 1 failed<flush><07><flush><0B> 2 changed<flush><07>"
              "<flush><0A> 4 unchanged<flush><07><flush><0E> 3 skipped<flush><07>"
              "<flush><0D> 1 noop<flush><07>\n<flush>"
              "    Report: r\n<flush>"
              "<flush><0C>Tarvik run failed on c<flush><07>\n<flush>"
              "    Expected resource events: unknown\n<flush>"
              "<flush><0C>Unknown Error running tarvik on d<flush><07>\n<flush>"
              "<flush><0E>Skipped e due to failed dependencies<flush><07>\n<flush>"
              "\n<flush><flush><0A>Success! 1/1 runs succeeded.<flush><07>\n<flush>"
              "Duration: 0 sec\n<flush>"
              "\n<flush><flush><0E>Job 9 is stopped.<flush><07>\n<flush>"
              "Duration: 0 sec\n<flush>"
              "\n<flush><flush><0C>Job failed.<flush><07><flush><0C> 1 run failed,<flush><07>"
              "<flush><0C> 0 runs skipped,<flush><07><flush><0C> 0 runs succeeded.<flush><07>"
              "\n<flush>"
              "Duration: 0 sec\n<flush>");
}

TEST(RunHumanPrinter, TargetRowsAndNoJobName)
{
    std::ostringstream out;
    DefaultJobPrinter printer(false, out);
    // With no name the Job ID row is left out, and with no environment the Environment row. A
    // target and a concurrency of 4 are shown as given.
    printer.printHeader(json(R"({"node_count": 12,
        "options": {"target": "web01, web02", "concurrency": 4}})"));
    EXPECT_EQ(out.str(),
              "\n"
              "+-------------------+--------------+\n"
              "| Target            | web01, web02 |\n"
              "| Concurrency Limit | 4            |\n"
              "| Nodes             | 12           |\n"
              "+-------------------+--------------+\n"
              "\n");
}

TEST(RunHumanPrinter, FooterReadsNothingWhenTheNodesRequestFails)
{
    std::ostringstream out;
    DefaultJobPrinter printer(false, out);
    // The reader throws before the footer writes anything, so the footer must read the nodes
    // before its first line.
    const NodesReader failing = []() -> std::vector<JsonContainer> {
        throw std::runtime_error("nodes unavailable");
    };
    EXPECT_THROW(printer.printFooter(job(), failing), std::runtime_error);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
