// The command line of tarvik plan: its help texts, the version line, the option copy and
// the run action's argument check, through the same start-up the program runs.
#include "plan/plan.hpp"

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

// The help texts are compared byte for byte, so trailing blanks, wraps and column widths are part
// of what is checked. Any change to an option's wording must be copied here exactly.
const char GLOBAL_HELP[] =
    "Usage: tarvik plan <action> [flags]\n"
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
    "                                    environment plans will be loaded from\n"
    "  --cacert <str>                    Sets path to a CA certificate (config file\n"
    "                                    setting)\n"
    "  --token-file <str>                Path to a token file (config file setting)\n"
    "  --no-color                        Disables color output (config file setting)\n"
    "\n"
    "Actions:\n"
    "  run                               Runs a Tarvik Plan. Supply plan parameters\n"
    "                                    on the command-line in a            \n"
    "                                    param_name=param_val format or use --params\n"
    "                                    to specify them as json.            \n"
    "  show                              Shows a list of your permitted plans. Use\n"
    "                                    `show \u2014all` to view a list of all \n"
    "                                    installed plans.                    \n"
    "\n"
    "For action specific help run \"tarvik plan <action> --help\"\n"
    "\n";

const char RUN_HELP[] =
    "Runs a Tarvik Plan. Supply plan parameters on the command-line in a "
    "param_name=param_val format or use --params to specify them as json.\n"
    "Usage: tarvik plan run <plan-name> [planarg=val] [planarg2=val2] [--params "
    "<params-json>] [--description <description>]\n"
    "  run specific flags:\n"
    "\n"
    "  --params <str>                    \n"
    "   -p <str>                         Allows you to pass parameter values as JSON.\n"
    "                                    You can either enter JSON directly: --params\n"
    "                                    '{\"nodes\": \"foo\"}' or from a file using '@'\n"
    "                                    prefixed to the filename: --params\n"
    "                                    @my_params.json\n"
    "  --description <str>               A description of the job to be run. Eg.\n"
    "                                    --description myDescription\n"
    "\n";

const char SHOW_HELP[] =
    "Shows a list of your permitted plans. Use `show \u2014all` to view a list of all "
    "installed plans.\n"
    "Usage: tarvik plan show\n"
    "  show specific flags:\n"
    "\n"
    "  --all                             Allows you to view a list of all installed\n"
    "                                    plans.\n"
    "\n";

// Each startup() runs the plan tool's parser set-up and option copy on the given words, as the
// program does. It returns the exit code (empty when the program would go on), the error stream
// and the copied configuration. output() returns what the parser printed.
class PlanCommandLineTest : public testing::ToolCommandLineTest {
protected:
    PlanCommandLineTest() : ToolCommandLineTest(Plan::initMG, Plan::setOptsFromCLI) {}
};

TEST_F(PlanCommandLineTest, HelpTextsAndVersionLine)
{
    // -h after the plan name still gives the run help, so the help flag is honoured anywhere among
    // the action's words.
    const struct {
        Words words;
        const char* output;
    } cases[] = {
        {{"--help"}, GLOBAL_HELP},
        {{"-h"}, GLOBAL_HELP},
        {{"run", "--help"}, RUN_HELP},
        {{"run", "myplan", "-h"}, RUN_HELP},
        {{"show", "--help"}, SHOW_HELP},
        {{"--version"}, "tarvik plan version - 2.5.4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        const auto started = startup(c.words);
        // Help and version end start-up with code 0 and write only to output, never to the error
        // stream.
        EXPECT_EQ(started.code, 0);
        EXPECT_EQ(output(), c.output);
        EXPECT_EQ(started.err.str(), "");
    }
}

TEST_F(PlanCommandLineTest, ErrorsWhileParsingAndCopying)
{
    // Start-up prints the validation message followed by a newline, while validateRunArgsCallback
    // throws it without one.
    const std::string too_few =
        "Validation Error: You supplied too few arguments to the plan command. plan-name is "
        "required\n";
    // Parse failures exit with 1 and put this line on the error stream, while the specific reason
    // goes to output. Validation errors exit with 2 and print nothing to output.
    const std::string parse_failure = "Failed to parse the command line input.\n";
    // Giving both --url and --service-url is rejected even when a valid action follows. The
    // "Unknown flag" cases show that each action accepts only its own flags and the global ones.
    const struct {
        Words words;
        int code;
        std::string err;
        std::string output;
    } cases[] = {
        {{"run"}, 2, too_few, ""},
        {{"run", "--description", "nightly"}, 2, too_few, ""},
        {{"--url", "https://a.example", "--service-url", "https://b.example", "show"}, 2,
         "Validation Error: Please only use the --service-url option. It does the same\nas "
         "--url, which is only supported for legacy purposes.\n",
         ""},
        // Flags of the other tools that the plan tool does not have.
        {{"run", "p", "--format", "json"}, 1, parse_failure, "Unknown flag: format\n"},
        {{"run", "p", "--noop"}, 1, parse_failure, "Unknown flag: noop\n"},
        {{"run", "p", "--nodes", "web01"}, 1, parse_failure, "Unknown flag: nodes\n"},
        {{"show", "--lines", "2"}, 1, parse_failure, "Unknown flag: lines\n"},
        {{"deploy"}, 1, parse_failure, "Unknown action: deploy\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const auto started = startup(c.words);
        EXPECT_EQ(started.code, c.code);
        EXPECT_EQ(started.err.str(), c.err);
        EXPECT_EQ(output(), c.output);
    }
}

TEST_F(PlanCommandLineTest, OptionCopy)
{
    const struct {
        const char* name;
        Words words;
        // check receives the copied configuration, and runs only when start-up did not stop.
        std::function<void(const Configuration&)> check;
    } cases[] = {
        {"defaults",
         {"run", "myplan", "a=1", "b=2"},
         [](const Configuration& c) {
             // With no flags, description and environment are empty, all is off and color is on.
             EXPECT_EQ(c.description, "");
             EXPECT_EQ(c.environment, "");
             EXPECT_FALSE(c.all);
             EXPECT_TRUE(c.color);
         }},
        {"run flags",
         {"-e", "staging", "--no-color", "run", "myplan", "--description", "nightly", "-p",
          "{}"},
         [](const Configuration& c) {
             EXPECT_EQ(c.description, "nightly");
             EXPECT_EQ(c.environment, "staging");
             EXPECT_FALSE(c.color);
         }},
        {"global flags after the action",
         {"run", "myplan", "--service-url", "https://vandrel.example//", "--cacert", "ca.pem",
          "--token-file", "tok", "--verbose"},
         [](const Configuration& c) {
             // Every trailing slash is stripped from the service URL, two of them here. Global
             // flags after the action are copied just like those before it, and --url fills
             // service_url the same way.
             EXPECT_EQ(c.service_url, "https://vandrel.example");
             EXPECT_EQ(c.cacert, "ca.pem");
             EXPECT_EQ(c.token_file, "tok");
             EXPECT_TRUE(c.verbose);
         }},
        {"legacy url", {"--url", "https://old.example/", "show"},
         [](const Configuration& c) { EXPECT_EQ(c.service_url, "https://old.example"); }},
        {"show --all", {"show", "--all"}, [](const Configuration& c) { EXPECT_TRUE(c.all); }},
        {"show a plan", {"show", "myplan", "other"},
         [](const Configuration& c) { EXPECT_FALSE(c.all); }},
        // Only the first action runs; its flags are the ones copied.
        {"first action's description",
         {"run", "p", "--description", "first", "+", "run", "q", "--description", "second"},
         [](const Configuration& c) { EXPECT_EQ(c.description, "first"); }},
        {"show first", {"show", "--all", ";", "run", "p", "--description", "later"},
         [](const Configuration& c) {
             // With ";" as the separator as well, only show's --all is copied and the later run's
             // description is dropped.
             EXPECT_TRUE(c.all);
             EXPECT_EQ(c.description, "");
         }},
        // The first word after run is its argument, even an action word.
        {"a plan named show", {"run", "show", "--description", "d"},
         [](const Configuration& c) {
             // Here "show" is taken as the plan name, so --description belongs to run and all
             // stays off.
             EXPECT_EQ(c.description, "d");
             EXPECT_FALSE(c.all);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto started = startup(c.words);
        // An empty code means start-up finished without exiting. If it did exit, its error text is
        // printed with the failure.
        ASSERT_EQ(started.code, std::nullopt) << started.err.str();
        c.check(started.cfg);
        // Copying the options prints nothing.
        EXPECT_EQ(output(), "");
    }
}

TEST(PlanRunArguments, ThePlanNameIsRequired)
{
    // Only an empty argument list is rejected. Any number of further words after the plan name
    // passes unchecked.
    EXPECT_THROW_EXACT(Plan::validateRunArgsCallback({}), Mustangler::action_validation_error,
                       "Validation Error: You supplied too few arguments to the plan command. "
                       "plan-name is required");
    EXPECT_NO_THROW(Plan::validateRunArgsCallback({"myplan"}));
    EXPECT_NO_THROW(Plan::validateRunArgsCallback({"myplan", "a=1", "b"}));
}

}  // namespace
}  // namespace DeployerClient
