// Golden output of the job list printers: the text table and the JSON document.
#include "job/list_printers.hpp"

#include "lib/stoutkit/json_container/json_container.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using DeployerClient::Job::Show::DefaultJobListPrinter;
using DeployerClient::Job::Show::JsonJobListPrinter;
using stoutkit::json_container::data_key_error;
using stoutkit::json_container::JsonContainer;

// Colour is off, so the golden tables compare as plain text.
std::string human(const std::vector<JsonContainer>& jobs)
{
    std::ostringstream out;
    DefaultJobListPrinter printer(false, out);
    printer.printJobs(jobs);
    return out.str();
}

std::string json(const std::vector<JsonContainer>& jobs)
{
    std::ostringstream out;
    JsonJobListPrinter printer(out);
    printer.printJobs(jobs);
    return out.str();
}

// The name and state are spliced between quotes, and the options must be a valid JSON fragment.
JsonContainer job(const std::string& name, const std::string& state, const std::string& options)
{
    return JsonContainer(R"({"name": ")" + name + R"(", "state": ")" + state
                         + R"(", "command": "deploy", "timestamp": "2026-01-05T10:00:00Z",
                              "owner": {"login": "alice"}, "options": )" + options + "}");
}

// The TARGET cell of a one-job table, without its padding.
std::string targetCell(const std::string& options)
{
    // Reads the header, the rule and the one job row in that order; the row is the third line.
    std::istringstream lines(human({job("1", "finished", options)}));
    std::string header, rule, row;
    std::getline(lines, header);
    std::getline(lines, rule);
    std::getline(lines, row);
    // Columns are padded to their widest cell, so the TARGET cell starts at the same offset in the
    // row as in the header.
    auto cell = row.substr(header.find("TARGET"));
    return cell.substr(0, cell.find_last_not_of(' ') + 1);
}

TEST(DefaultJobListPrinter, WritesTheTableWithARuleAndAnEmptyLine)
{
    auto text = human({
        job("102", "running", R"({"task": "package::install", "scope": {"nodes": ["a", "b"]}})"),
        job("101", "finished", R"({"target": "whole environment"})"),
    });
    // Each column is as wide as its longest cell plus two blanks, and the rule matches the
    // header's length (60 here). The running job leaves TIMESTAMP blank, the task job shows its
    // task as the job type, and whole environment shows none.
    EXPECT_EQ(text,
              "ID   STATUS    JOB TYPE          TIMESTAMP          TARGET  \n"
              "------------------------------------------------------------\n"
              "102  running   package::install                     a,b     \n"
              "101  finished  tarvik run        01/05/26 10:00:00  none    \n"
              "\n");
}

TEST(DefaultJobListPrinter, WritesOnlyTheHeaderForNoJobs)
{
    // With no jobs the columns fall back to their header widths, giving a 41-character header and
    // rule.
    EXPECT_EQ(human({}),
              "ID  STATUS  JOB TYPE  TIMESTAMP  TARGET  \n"
              "-----------------------------------------\n"
              "\n");
}

// Targets longer than 30 bytes are cut to 27 bytes plus "...", stepping back to the start of a
// multi-byte character. For example, 26 ASCII letters followed by é occupy bytes 27 and 28, so the
// cut lands at 26. With 25 letters, é ends at byte 27 and is kept.
TEST(DefaultJobListPrinter, ChoosesAndShortensTheTarget)
{
    const std::string ascii30 = "abcdefghijklmnopqrstuvwxyz0123";
    struct Case {
        const char* what;
        std::string options;
        std::string target;
    } cases[] = {
        {"nodes joined without blanks", R"({"scope": {"nodes": ["web01", "web02"]}})", "web01,web02"},
        {"a query that is not a string", R"({"scope": {"query": ["from", "nodes"]}})",
         R"(["from","nodes"])"},
        {"a query text", R"({"scope": {"query": "nodes {}"}})", "nodes {}"},
        {"a node group", R"({"scope": {"node_group": "g1"}, "target": "t"})", "g1"},
        {"nodes before query", R"({"scope": {"query": "q", "nodes": ["n"]}})", "n"},
        {"the target text", R"({"scope": {}, "target": "web01, web02"})", "web01, web02"},
        {"no target at all", R"({})", "none"},
        {"the whole environment", R"({"target": "whole environment"})", "none"},
        {"an empty target", R"({"target": ""})", "none"},
        {"an empty node list", R"({"scope": {"nodes": []}})", "none"},
        {"exactly 30 bytes", R"({"target": ")" + ascii30 + R"("})", ascii30},
        {"31 bytes", R"({"target": ")" + ascii30 + R"(4"})", ascii30.substr(0, 27) + "..."},
        // Cuts that would fall inside a multi-byte character end before it instead.
        {"a two-byte character across the cut",
         R"({"target": "abcdefghijklmnopqrstuvwxyz\u00e9\u00e9\u00e9"})",
         "abcdefghijklmnopqrstuvwxyz..."},
        {"a two-byte character ending at the cut",
         R"({"target": "abcdefghijklmnopqrstuvwxy\u00e9\u00e9\u00e9"})",
         "abcdefghijklmnopqrstuvwxy\xc3\xa9..."},
        {"a three-byte character across the cut",
         R"({"target": "abcdefghijklmnopqrstuvwxy\u20ac\u20ac"})",
         "abcdefghijklmnopqrstuvwxy..."},
        {"a four-byte character across the cut",
         R"({"target": "abcdefghijklmnopqrstuvwx\ud83d\ude00\ud83d\ude00"})",
         "abcdefghijklmnopqrstuvwx..."},
        {"multi-byte text within 30 bytes", R"({"target": "Z\u00fcrich"})", "Z\xc3\xbcrich"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(targetCell(c.options), c.target);
    }
}

TEST(DefaultJobListPrinter, ShowsTheTaskOfTaskJobsAsJobType)
{
    // Running jobs show no time, so theirs is not read.
    auto text = human({JsonContainer(R"({"name": "1", "state": "running", "options": {"task": null}})"),
                       JsonContainer(R"({"name": "2", "state": "running", "options": {}})")});
    // A null task leaves JOB TYPE blank, while a missing task key shows the default job type.
    EXPECT_EQ(text,
              "ID  STATUS   JOB TYPE    TIMESTAMP  TARGET  \n"
              "--------------------------------------------\n"
              "1   running                         none    \n"
              "2   running  tarvik run             none    \n"
              "\n");
}

TEST(DefaultJobListPrinter, WritesNothingWhenAJobCannotBeRead)
{
    std::ostringstream out;
    DefaultJobListPrinter printer(false, out);
    // The second job has no state. The empty output shows that every job is read before any line
    // is written.
    auto broken = JsonContainer(R"({"name": "2", "options": {}})");
    EXPECT_THROW(printer.printJobs({job("1", "finished", "{}"), broken}), data_key_error);
    EXPECT_EQ(out.str(), "");
}

TEST(JsonJobListPrinter, WritesOneDocument)
{
    auto text = json({JsonContainer(R"({"name": "81", "state": "finished", "command": "deploy",
        "timestamp": "2026-01-05T10:00:00Z", "owner": {"login": null},
        "options": {"scope": {"nodes": ["a"]}, "noop": false, "description": null}})")});
    EXPECT_EQ(text, R"({
  "items": [
    {
      "job_id": "81",
      "owner": null,
      "command": "deploy",
      "state": "finished",
      "options": {
        "scope": {
          "nodes": [
            "a"
          ]
        },
        "noop": false,
        "description": null
      },
      "timestamp": "2026-01-05T10:00:00Z"
    }
  ]
})");
}

TEST(JsonJobListPrinter, WritesAnEmptyListOnFourLines)
{
    // An empty list opens and closes the array on separate lines, with no newline after the
    // closing brace.
    EXPECT_EQ(json({}), "{\n  \"items\": [\n  ]\n}");
}

}  // namespace
