// The command line of tarvik task: its help texts, the version line, the option copy and
// the run action's argument check, through the same start-up the program runs.
#include "task/task.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/tests/tool_command_line.hpp"
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DeployerClient {
namespace {

using Words = std::vector<std::string>;

const char GLOBAL_HELP[] =
    "Usage: tarvik task <action> [flags]\n"
    "\n"
    "Global options:\n"
    "   -h                               \n"
    "  --help                            Show this message\n"
    "  --verbose                         Set verbose output\n"
    "  --version                         Display version information and quit\n"
    "  --service-url <str>               The URL of the Vandrel service (config file\n"
    "                                    setting)\n"
    "  --environment <str>               \n"
    "   -e <str>                         Sets the environment for a job. This is the\n"
    "                                    environment tasks will be loaded from\n"
    "  --cacert <str>                    Sets path to a CA certificate (config file\n"
    "                                    setting)\n"
    "  --token-file <str>                Path to a token file (config file setting)\n"
    "  --no-color                        Disables color output (config file setting)\n"
    "\n"
    "Actions:\n"
    "  run                               Runs a Tarvik Task on a given target:\n"
    "                                    --nodes, --query, or --node-group. Supply\n"
    "                                    task parameters on the command-line in a\n"
    "                                    param_name=param_val format or use --params\n"
    "                                    to specify them as json.            \n"
    "  show                              Shows a list of your permitted tasks if no\n"
    "                                    task name is provided. Use `show    \n"
    "                                    <task-name>` to view details and parameters\n"
    "                                    for a specific task. Use `show \u2014all` to\n"
    "                                    view a list of all installed tasks. \n"
    "\n"
    "For action specific help run \"tarvik task <action> --help\"\n"
    "\n";

// What "run --help" prints: the action's description, its usage line, then its flags in the same
// column layout as the global text.
const char RUN_HELP[] =
    "Runs a Tarvik Task on a given target: --nodes, --query, or --node-group. Supply task "
    "parameters on the command-line in a param_name=param_val format or use --params to "
    "specify them as json.\n"
    "Usage: tarvik task run <--nodes <nodes> | --query <qxl-query> | --node-group <node group "
    "UUID> <task-name> [taskarg=val] [taskarg2=val2] [--params <params-json>] [--description "
    "<description>] [--noop]\n"
    "  run specific flags:\n"
    "\n"
    "  --noop                            Runs tasks in 'noop' mode across all nodes\n"
    "                                    in the job\n"
    "  --params <str>                    \n"
    "   -p <str>                         Allows you to pass parameter values as JSON.\n"
    "                                    You can either enter JSON directly: --params\n"
    "                                    '{\"message\": \"hi!\"}' or from a file using\n"
    "                                    '@' prefixed to the filename: --params\n"
    "                                    @my_params.json\n"
    "  --description <str>               A description of the job to be run. Eg.\n"
    "                                    --description myDescription\n"
    "  --format <str>                    Allows you to format stdout. Currently, only\n"
    "                                    --format 'json' or --format 'human' are\n"
    "                                    supported.\n"
    "  --nodes <str>                     \n"
    "   -n <str>                         JOB TARGET: A single node or comma-separated\n"
    "                                    list of nodes. Eg. --nodes\n"
    "                                    nodename1,nodename2. Use --nodes\n"
    "                                    @<file-path> to load nodes from a file.\n"
    "  --node-group <str>                JOB TARGET: The UUID of a node group. Eg.\n"
    "                                    --node-group\n"
    "                                    00000000-0000-4000-8000-000000000000\n"
    "  --query <str>                     \n"
    "   -q <str>                         JOB TARGET: Nodes matching a Silodex query\n"
    "                                    (using the Tarvik Query Language). We\n"
    "                                    recommend wrapping the query in single\n"
    "                                    quotes and, inside the query, using double\n"
    "                                    quotes. Eg. All nodes containing example in\n"
    "                                    certname: --query 'nodes {certname ~\n"
    "                                    \"example\\.com\"}' Eg. All nodes containing\n"
    "                                    the Ntp class: --query 'resources { type =\n"
    "                                    \"Class\" and title = \"Ntp\"}' Review these\n"
    "                                    docs for additional help with QXL:\n"
    "                                    https://docs.example.com/tarvik/running-jobs#enforce-change-with-a-qxl-nodes-query.\n"
    "                                    Use --query @<file-path> to load the query\n"
    "                                    from a file.\n"
    "\n";

// What "show -h" prints; the action-level help answers to the short flag too.
const char SHOW_HELP[] =
    "Shows a list of your permitted tasks if no task name is provided. Use `show <task-name>` "
    "to view details and parameters for a specific task. Use `show \u2014all` to view a list "
    "of all installed tasks.\n"
    "Usage: tarvik task show [<task-name>]\n"
    "  show specific flags:\n"
    "\n"
    "  --all                             Allows you to view a list of all installed\n"
    "                                    tasks.\n"
    "\n";

// Gives the base fixture Task::initMG and Task::setOptsFromCLI, so every startup() call in these
// tests runs through these two functions.
class TaskCommandLineTest : public testing::ToolCommandLineTest {
protected:
    TaskCommandLineTest() : ToolCommandLineTest(Task::initMG, Task::setOptsFromCLI) {}
};

// Each help request and --version is expected to end start-up with code 0, text on output() and an
// empty error stream.
TEST_F(TaskCommandLineTest, HelpTextsAndVersionLine)
{
    const struct {
        Words words;
        const char* output;
    } cases[] = {
        {{"--help"}, GLOBAL_HELP},
        {{"-h"}, GLOBAL_HELP},
        {{"run", "--help"}, RUN_HELP},
        {{"show", "-h"}, SHOW_HELP},
        {{"--version"}, "tarvik task version - 2.5.4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        const auto started = startup(c.words);
        // A set code means start-up stopped there instead of continuing; OptionCopy expects no
        // code at all.
        EXPECT_EQ(started.code, 0);
        EXPECT_EQ(output(), c.output);
        EXPECT_EQ(started.err.str(), "");
    }
}

// Two failure kinds with different codes: validation errors give 2, with the message on the error
// stream and nothing on output(); unknown flags give 1, with the generic parse message on the
// error stream and the flag's name on output(). For example, run t --concurrency 2 gives 1,
// "Failed to parse the command line input.\n" and "Unknown flag: concurrency\n".
TEST_F(TaskCommandLineTest, ErrorsWhileParsingAndCopying)
{
    // Expected both for a bare run and for run --nodes web01, because web01 is taken as the value
    // of --nodes and no task name is left.
    const std::string too_few =
        "Validation Error: You supplied too few arguments to the task command. task-name is "
        "required\n";
    // The allowed values are matched exactly, so "JSON" fails just as "xml" does.
    const std::string format_error = "Validation Error: --format must be one of: human, json\n";
    const std::string parse_failure = "Failed to parse the command line input.\n";
    // The --url case gives both --url and --service-url and expects a validation error (code 2)
    // that asks for --service-url alone.
    const struct {
        Words words;
        int code;
        std::string err;
        std::string output;
    } cases[] = {
        {{"run"}, 2, too_few, ""},
        {{"run", "--nodes", "web01"}, 2, too_few, ""},
        {{"run", "t", "--format", "xml"}, 2, format_error, ""},
        {{"run", "t", "--format", "JSON"}, 2, format_error, ""},
        {{"--url", "https://a.example", "--service-url", "https://b.example", "show"}, 2,
         "Validation Error: Please only use the --service-url option. It does the same\nas "
         "--url, which is only supported for legacy purposes.\n",
         ""},
        // Flags of the job tool that the task tool does not have.
        {{"run", "t", "--concurrency", "2"}, 1, parse_failure, "Unknown flag: concurrency\n"},
        {{"run", "t", "--no-noop"}, 1, parse_failure, "Unknown flag: no-noop\n"},
        {{"show", "--lines", "2"}, 1, parse_failure, "Unknown flag: lines\n"},
        {{"show", "--format", "json"}, 1, parse_failure, "Unknown flag: format\n"},
    };
    for (const auto& c : cases) {
        // Cases that share an expected error also share this trace text, so a failure among them
        // shows only the trace, not which words were used.
        SCOPED_TRACE(c.err);
        const auto started = startup(c.words);
        EXPECT_EQ(started.code, c.code);
        EXPECT_EQ(started.err.str(), c.err);
        EXPECT_EQ(output(), c.output);
    }
}

// When start-up continues (no code), the Configuration holds the copied options. The --format
// value becomes job_printer_factory_index: 0 for human and when no flag is given, 1 for json.
TEST_F(TaskCommandLineTest, OptionCopy)
{
    const struct {
        const char* name;
        Words words;
        std::function<void(const Configuration&)> check;
    } cases[] = {
        {"defaults",
         {"run", "t", "--nodes", "web01"},
         [](const Configuration& c) {
             // With no flags, every run and show option keeps its empty default.
             EXPECT_FALSE(c.noop);
             EXPECT_EQ(c.description, "");
             EXPECT_EQ(c.job_printer_factory_index, 0u);
             EXPECT_FALSE(c.all);
         }},
        {"run flags",
         {"-e", "staging", "run", "t", "--noop", "--description", "nightly", "--format", "json"},
         [](const Configuration& c) {
             EXPECT_TRUE(c.noop);
             EXPECT_EQ(c.description, "nightly");
             // -e is given before the action, as a global option, and still reaches environment.
             EXPECT_EQ(c.environment, "staging");
             EXPECT_EQ(c.job_printer_factory_index, 1u);
         }},
        {"human by name",
         {"run", "t", "--format", "human"},
         [](const Configuration& c) { EXPECT_EQ(c.job_printer_factory_index, 0u); }},
        {"show --all", {"show", "--all"}, [](const Configuration& c) { EXPECT_TRUE(c.all); }},
        {"show a task", {"show", "mytask", "other"},
         [](const Configuration& c) { EXPECT_FALSE(c.all); }},
        // Only the first action runs; its flags are the ones copied.
        {"first action's noop",
         {"run", "t", "--nodes", "a", "--noop", "+", "run", "u", "--nodes", "b"},
         [](const Configuration& c) { EXPECT_TRUE(c.noop); }},
        {"a later action's noop",
         {"run", "t", "--nodes", "a", "_then", "run", "u", "--noop", "--format", "json"},
         [](const Configuration& c) {
             // "_then" separates actions as "+" and ";" do; only the first action's flags are
             // copied, so this case keeps noop false and the index 0 despite the later --noop and
             // --format json.
             EXPECT_FALSE(c.noop);
             EXPECT_EQ(c.job_printer_factory_index, 0u);
         }},
        {"show first", {"show", "--all", ";", "run", "t", "--noop"},
         [](const Configuration& c) {
             // show's --all is copied, and the --noop of the later run is not.
             EXPECT_TRUE(c.all);
             EXPECT_FALSE(c.noop);
         }},
        // The first word after run is its argument, even an action word.
        {"a task named show", {"run", "show", "--format", "json"},
         [](const Configuration& c) { EXPECT_EQ(c.job_printer_factory_index, 1u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = startup(c.words);
        // ASSERT so that check() never looks at a Configuration from a start-up that stopped; the
        // error text is printed to show why it stopped.
        ASSERT_EQ(started.code, std::nullopt) << started.err.str();
        c.check(started.cfg);
        // A start-up that continues prints nothing.
        EXPECT_EQ(output(), "");
    }
}

// A noop value from the user config file is expected to survive when the command line has no
// --noop flag.
TEST_F(TaskCommandLineTest, AConfiguredNoopStaysWithoutTheFlag)
{
    writeUserConfig(R"({"options": {"noop": true, "service-url": "https://files.example/"}})");
    const auto started = startup({"run", "t", "--nodes", "web01"});
    ASSERT_EQ(started.code, std::nullopt) << started.err.str();
    EXPECT_TRUE(started.cfg.noop);
    EXPECT_EQ(started.cfg.service_url, "https://files.example");
    EXPECT_EQ(started.cfg.description, "");
}

// validateRunArgsCallback is called directly with the positional words after run. With none it
// must throw exactly action_validation_error, not a subclass; this message has no line feed, while
// the start-up error text above ends with one.
TEST(TaskRunArguments, TheTaskNameIsRequired)
{
    EXPECT_THROW_EXACT(Task::validateRunArgsCallback({}), Mustangler::action_validation_error,
                       "Validation Error: You supplied too few arguments to the task command. "
                       "task-name is required");
    EXPECT_NO_THROW(Task::validateRunArgsCallback({"mytask"}));
    // Only the count is checked: any words after the task name pass, with or without "=".
    EXPECT_NO_THROW(Task::validateRunArgsCallback({"mytask", "a=1", "b"}));
}

}  // namespace
}  // namespace DeployerClient
