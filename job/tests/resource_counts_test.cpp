// The resource counts of a node result at the limits of what the service may send: every
// 32-bit count gives the exact unchanged and noop counts, in the human line and in the
// JSON "metrics" object alike.
#include "job/detail_printers.hpp"
#include "job/run_printer.hpp"

#include "lib/stoutkit/json_container/json_container.hpp"
#include "tests/support/expect_throw.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using DeployerClient::Job::Run::DefaultJobPrinter;
using DeployerClient::Job::Run::JsonJobPrinter;
using DeployerClient::Job::Show::DefaultDeployJobDetailPrinter;
using DeployerClient::Job::Show::JsonDeployJobDetailPrinter;
using stoutkit::json_container::JsonContainer;
using ::testing::HasSubstr;

// The extremes of a signed 32-bit count, kept as text so they can be spliced into JSON and
// compared with printed output.
const char* const MAX = "2147483647";
const char* const MIN = "-2147483648";

// One case: the five counts as the service sends them, and the two derived counts expected back,
// all as decimal text.
struct Counts {
    const char* failed;
    const char* changed;
    const char* skipped;
    const char* total;
    const char* out_of_sync;
    // Expected: unchanged = total - failed - changed - skipped, noop = out_of_sync - failed - changed.
    const char* unchanged;
    const char* noop;
};

// First row: unchanged is 10-1-2-3=4 and noop is 4-1-2=1. Second row: MAX-MIN=4294967295 and
// 0-MIN=2147483648, both outside 32 bits, so the printers must subtract in a wider type. Third
// row: MIN-3·MIN=4294967296. Fifth row: MIN-3·MAX=-8589934589 and MIN-2·MAX=-6442450942.
const Counts CASES[] = {
    {"1", "2", "3", "10", "4", "4", "1"},
    {MIN, "0", "0", MAX, "0", "4294967295", "2147483648"},
    {MIN, MIN, MIN, MIN, MIN, "4294967296", "2147483648"},
    {MAX, MAX, MAX, MAX, MAX, "-4294967294", "-2147483647"},
    {MAX, MAX, MAX, MIN, MIN, "-8589934589", "-6442450942"},
    {"0", "0", "0", "0", "0", "0", "0"},
};

// The node detail as the service sends it: raw counts, an empty report URL and no derived values.
std::string metricsObject(const Counts& c)
{
    return std::string(R"({"metrics": {"failed": )") + c.failed + R"(, "changed": )" + c.changed +
           R"(, "skipped": )" + c.skipped + R"(, "total": )" + c.total +
           R"(, "out_of_sync": )" + c.out_of_sync + R"(}, "report-url": ""})";
}

// The expected human line, in the printer's order: failed, changed, unchanged, skipped, noop.
std::string humanLine(const Counts& c)
{
    return std::string("    Resource events: ") + c.failed + " failed " + c.changed + " changed " +
           c.unchanged + " unchanged " + c.skipped + " skipped " + c.noop + " noop\n";
}

// The expected JSON metrics, where total and out_of_sync are replaced by the derived unchanged and
// noop.
std::string jsonMetrics(const Counts& c)
{
    return std::string(R"("metrics": {"failed": )") + c.failed + R"(, "changed": )" + c.changed +
           R"(, "skipped": )" + c.skipped + R"(, "unchanged": )" + c.unchanged + R"(, "noop": )" +
           c.noop + "}";
}

// A finished deploy job with one node. It supplies the headers and footers of both the run and the
// detail printers.
const char* const JOB = R"({"name": "81", "command": "deploy", "state": "finished",
    "node_count": 1, "timestamp": "2018-05-09T13:38:01Z", "owner": {"login": "admin"},
    "options": {"target": "web01", "concurrency": 0},
    "status": [{"state": "running", "enter_time": "2018-05-09T13:38:01Z"},
               {"state": "finished", "enter_time": "2018-05-09T13:39:10Z"}]})";

// The JSON document parses back, and its first node's metrics hold the exact counts.
void expectMetricsInDocument(const std::string& text, const Counts& c)
{
    const JsonContainer document(text);
    const auto node = document.get<std::vector<JsonContainer>>("items").at(0);
    const auto metrics = node.get<JsonContainer>("metrics");
    // Read back as long long, since most expected values lie outside the 32-bit range.
    EXPECT_EQ(std::to_string(metrics.get<long long>("unchanged")), c.unchanged);
    EXPECT_EQ(std::to_string(metrics.get<long long>("noop")), c.noop);
}

TEST(ResourceCounts, RunPrintersShowExactCountsAtTheLimits)
{
    const JsonContainer job(JOB);
    for (const auto& c : CASES) {
        // Each iteration is traced by its input, so a failure names its case.
        SCOPED_TRACE(metricsObject(c));
        const JsonContainer event(R"({"type": "node_failed", "details": {"node": "web01",
            "detail": )" + metricsObject(c) + "}}");
        // The JSON footer gets an empty node reader; the node's item comes from the printed event.
        auto no_nodes = [] { return std::vector<JsonContainer>(); };

        std::ostringstream human;
        DefaultJobPrinter human_printer(false, human);
        human_printer.printEvent(event, false);
        // A node_failed event prints the failure line and then the metrics line. No report line
        // follows, because the report URL is empty.
        EXPECT_EQ(human.str(), "Tarvik run failed on web01\n" + humanLine(c));

        std::ostringstream json;
        JsonJobPrinter json_printer(json);
        json_printer.printHeader(job);
        json_printer.printEvent(event, false);
        json_printer.printFooter(job, no_nodes);
        // The node entry ends right after the metrics, because the empty report URL adds no
        // "report" member.
        EXPECT_THAT(json.str(), HasSubstr(R"("name": "web01", "state": "failed", "noop": false, )" +
                                          jsonMetrics(c) + "\n"));
        expectMetricsInDocument(json.str(), c);
    }
}

TEST(ResourceCounts, DetailPrintersShowExactCountsAtTheLimits)
{
    const JsonContainer job(JOB);
    for (const auto& c : CASES) {
        SCOPED_TRACE(metricsObject(c));
        const JsonContainer nodes(R"({"items": [{"name": "web01", "state": "finished",
            "timestamp": "2018-05-09T13:39:10Z", "details": )" + metricsObject(c) + "}]}");
        bool noop = false;

        std::ostringstream human;
        DefaultDeployJobDetailPrinter human_printer(false, human);
        human_printer.printHeader(job, noop);
        human_printer.printNodes(nodes, noop);
        // In the detail output, the node's name and metrics line stand between line breaks.
        EXPECT_THAT(human.str(), HasSubstr("\nweb01\n" + humanLine(c) + "\n"));

        std::ostringstream json;
        JsonDeployJobDetailPrinter json_printer(json);
        json_printer.printHeader(job, noop);
        json_printer.printNodes(nodes, noop);
        json_printer.printFooter();
        // The six-space indent places the metrics inside the node object within items.
        EXPECT_THAT(json.str(), HasSubstr("\n      " + jsonMetrics(c) + "\n"));
        expectMetricsInDocument(json.str(), c);
    }
}

// A count beyond 32 bits is not a count the service sends: it is refused like any other
// value of the wrong type, before anything of the line is written.
TEST(ResourceCounts, CountsBeyondThirtyTwoBitsAreRefused)
{
    // Only total is outside the 32-bit range, and only by one.
    const JsonContainer details(R"({"node": "web01", "detail": {"metrics": {"failed": 0,
        "changed": 0, "skipped": 0, "total": 2147483648, "out_of_sync": 0}, "report-url": ""}})");
    std::ostringstream human;
    DefaultJobPrinter printer(false, human);
    // The exception type and its message are both checked, so a different failure would not pass.
    EXPECT_THROW_EXACT(printer.printMetrics(details.get<JsonContainer>("detail"), false),
                       stoutkit::json_container::data_type_error, "not an integer");
    // The label is the whole output: the refused count stops the line before any number is
    // written.
    EXPECT_EQ(human.str(), "    Resource events:");
}

}  // namespace
