/*
 * Tests for the shared program startup. Program::prepare parses a tool's command line, loads the
 * configuration and runs a caller's option copy step. It returns either an exit code to end with
 * or nothing to go on, and Program::runActions runs the parsed actions and turns their result or
 * escaping exception into an exit code. Tool builds a command line like a real tool's and collects
 * prepare's messages in its own stream, while ProgramTest captures what the framework prints, so
 * each case checks both texts. The ParseErrors argument decides whether a framework error that is
 * not a validation error becomes exit 2 or escapes prepare.
 */
#include "lib/src/program.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/tests/tool_command_line.hpp"
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace {

using Words = std::vector<std::string>;

// A tool shaped like the real ones: the shared command line, a non-chainable action "run"
// with its own --format and an argument check, a chainable "show", a number flag and a
// flag whose callback refuses a value. Its option copy notes the format it reads and
// refuses "xml".
struct Tool {
    Tool()
    {
        // Gives the "Usage: tarvik test" line and the "_then" delimiter that
        // TheCommandLineEveryToolShares looks for.
        Program::defineCommandLine(cli, "tarvik test");
        // This text becomes the help line of --environment and its -e alias.
        Program::defineGlobalFlags(cli, "Sets the environment of the test");
        // An integer flag, so a word such as "many" fails the parse itself and prepare ends with 2
        // and "Invalid flag.".
        cli.defineGlobalFlag<int>("retries", "Retries", 0, {});
        // The callback throws while the command line is parsed, so "--level x" ends with 2 and
        // only this message in err, with no framework output.
        cli.defineGlobalFlag<std::string>("level", "Level", "", [](std::string& value) {
            if (value == "x") throw Mustangler::flag_validation_error("Validation Error: level x");
        });
        // The action callback calls the member `action`, so a test can change what "run" returns
        // after Tool is built; the check refuses a first argument "bad".
        cli.defineAction(
            "run", 0, false, "Runs", "Run help", [this](const Words&) { return action(); },
            [](const Words& args) {
                if (!args.empty() && args.front() == "bad") {
                    throw Mustangler::action_validation_error("Validation Error: bad run");
                }
            },
            true);
        // Defined only on "run", so --format appears in run's help and is read through the action
        // that owns it.
        cli.defineActionFlag<std::string>("run", "format", "Format", "", {});
        cli.defineAction("show", 0, true, "Shows", "", [](const Words&) { return 0; });
    }

    // The argument vector puts "tarvik-test" in front of the words, as argv[0] would be.
    std::optional<int> prepare(Words words, Program::ParseErrors caught = Program::ParseErrors::All)
    {
        testing::ArgumentVector args("tarvik-test", std::move(words));
        return Program::prepare(args.argc(), args.argv(), cli, cfg, caught,
                                [this](Mustangler::Mustangler& parser, Configuration& config) {
                                    // Runs first so the global options are copied even when the
                                    // action is not "run".
                                    Program::setGlobalOptsFromCLI(parser, config);
                                    // With no action, or with "show" first, the format is never
                                    // read and copied_format keeps "(not read)".
                                    if (parser.getParsedActions().empty() ||
                                        parser.getParsedActions().front() != "run") {
                                        return;
                                    }
                                    // Reads the value given to the first "run": for "run + run
                                    // --format json" this yields the empty default, not "json".
                                    copied_format = parser.getFlagValue<std::string>("format");
                                    // The throw shows that prepare reports an error from the copy
                                    // step like a parse error: exit 2 with the message in err.
                                    if (copied_format == "xml") {
                                        throw Mustangler::flag_validation_error(
                                            "Validation Error: no xml");
                                    }
                                },
                                err);
    }

    Mustangler::Mustangler cli;
    Configuration cfg;
    // Returns 0 unless a test swaps it; "run" hands back whatever this returns.
    std::function<int()> action = [] { return 0; };
    // A marker that the copy step returned before reading --format.
    std::string copied_format = "(not read)";
    // Receives every message prepare writes, so each test can compare it whole.
    std::ostringstream err;
};

// A help entry's alias column: the programs' left margin is 36.
std::string column(std::string text)
{
    // Pads with spaces to 36 characters: "  --format <str>" (16 characters) gets 20 spaces before
    // the description.
    text.resize(36, ' ');
    return text;
}

// A fresh ProgramData folder and home directory, and the framework's output captured.
using ProgramTest = testing::ToolCommandLineTest;

TEST_F(ProgramTest, PrepareEndsWithTheExitCodeOfEachParseOutcome)
{
    struct Case {
        Words args;
        std::optional<int> code;
        std::string output;  // the framework's
        std::string err;
    };
    // Help and version end with 0 and framework text only; an unknown action ends with 1; a bad
    // flag value or any validation error ends with 2; nullopt means the program goes on.
    const Case cases[] = {
        {{"run", "--help"}, 0,
         "Run help\n  run specific flags:\n\n" + column("  --format <str>") + "Format\n\n", ""},
        {{"--version"}, 0, "tarvik test version - 2.5.4\n", ""},
        {{"deploy"}, 1, "Unknown action: deploy\n", "Failed to parse the command line input.\n"},
        {{"--retries", "many"}, 2, "Flag 'retries' expects a value of type integer\n",
         "Invalid flag.\n"},
        {{"--level", "x"}, 2, "", "Validation Error: level x\n"},
        {{"run", "bad"}, 2, "", "Validation Error: bad run\n"},
        {{"--url", "https://a", "--service-url", "https://b", "show"}, 2, "",
         "Validation Error: Please only use the --service-url option. It does the same\n"
         "as --url, which is only supported for legacy purposes.\n"},
        {{"run", "--format", "xml"}, 2, "", "Validation Error: no xml\n"},
        {{"run", "--format", "json"}, std::nullopt, "", ""},
        {{}, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        // None of these outcomes is a framework error outside validation, so each must give the
        // same result in both modes.
        for (auto caught : {Program::ParseErrors::Validation, Program::ParseErrors::All}) {
            std::string command = "tarvik-test";
            for (const auto& word : c.args) command += " " + word;
            SCOPED_TRACE(command);
            // A new Tool for each pass, so no parsed state or err text carries into the next pass.
            Tool tool;
            EXPECT_EQ(tool.prepare(c.args, caught), c.code);
            EXPECT_EQ(output(), c.output);
            EXPECT_EQ(tool.err.str(), c.err);
        }
    }
}

TEST_F(ProgramTest, OnlyTheTaskAndPlanToolsReportEveryFrameworkErrorWhileParsing)
{
    // "-v" stores a boolean in "verbose"; a program that made it a text flag gets a framework
    // error that is neither a flag nor an action validation error.
    const auto redefineVerbose = [](Tool& tool) {
        tool.cli.defineGlobalFlag<std::string>("verbose", "Verbose", "", {});
    };
    const std::string message = "flag 'verbose' does not hold a value of the requested type";

    Tool all;
    redefineVerbose(all);
    // With All, the framework error is caught: exit 2 and its message plus a line end in err.
    EXPECT_EQ(all.prepare({"-v"}, Program::ParseErrors::All), 2);
    EXPECT_EQ(all.err.str(), message + "\n");

    Tool validation;
    redefineVerbose(validation);
    // With Validation, the same exception leaves prepare unchanged and nothing is written to err.
    EXPECT_THROW_EXACT(validation.prepare({"-v"}, Program::ParseErrors::Validation),
                       Mustangler::mustangler_error, message);
    EXPECT_EQ(validation.err.str(), "");
}

TEST_F(ProgramTest, PrepareReportsAConfigurationFileThatIsNotJson)
{
    // A cut-off JSON document: prepare must end with 1 before any action runs.
    writeUserConfig("{\"options\": ");
    Tool tool;
    EXPECT_EQ(tool.prepare({"show"}), 1);
    EXPECT_EQ(tool.err.str(), "Cannot parse config file. Invalid Json.\n");
}

TEST_F(ProgramTest, TheOptionCopyReadsTheFlagsOfTheActionThatRuns)
{
    struct Case {
        Words args;
        std::string format;
    };
    const Case cases[] = {
        {{"run", "--format", "json"}, "json"},
        {{"run", "--format", "json", "+", "run"}, "json"},
        {{"run", "+", "run", "--format", "json"}, ""},
        // A later action without a --format of its own.
        {{"run", "--format", "json", "+", "show"}, "json"},
        {{"show", "+", "run", "--format", "json"}, "(not read)"},
    };
    for (const auto& c : cases) {
        Tool tool;
        EXPECT_EQ(tool.prepare(c.args), std::nullopt) << tool.err.str();
        EXPECT_EQ(tool.copied_format, c.format);
    }
}

TEST_F(ProgramTest, PrepareCopiesTheGlobalFlagsAndTrimsTheServiceUrl)
{
    // The file sets the URL, environment and colour, and the command line below overrides URL and
    // colour but not environment.
    writeUserConfig(R"({"options": {"service-url": "https://config", "environment": "prod",
                                    "color": true}})");
    Tool tool;
    ASSERT_EQ(tool.prepare({"--service-url", "https://cli.example///", "--no-color",
                            "--cacert", "/ca.pem", "--token-file", "/token", "-v", "show"}),
              std::nullopt);
    EXPECT_EQ(tool.cfg.service_url, "https://cli.example");
    EXPECT_EQ(tool.cfg.environment, "prod");
    EXPECT_EQ(tool.cfg.cacert, "/ca.pem");
    EXPECT_EQ(tool.cfg.token_file, "/token");
    EXPECT_FALSE(tool.cfg.color);
    EXPECT_TRUE(tool.cfg.verbose);
    // Standard output of a test is no terminal when it runs under ctest; either way script
    // mode follows it.
    EXPECT_EQ(tool.cfg.script_mode, ::isatty(1) != 1);

    Tool legacy;
    // --url is still accepted on its own and wins over the file's URL; its one trailing slash is
    // trimmed.
    ASSERT_EQ(legacy.prepare({"--url", "https://legacy/", "-e", "stage", "show"}), std::nullopt);
    EXPECT_EQ(legacy.cfg.service_url, "https://legacy");
    EXPECT_EQ(legacy.cfg.environment, "stage");
    // No --no-color is given, so colour stays on.
    EXPECT_TRUE(legacy.cfg.color);
}

TEST_F(ProgramTest, TheCommandLineEveryToolShares)
{
    Tool tool;
    ASSERT_EQ(tool.prepare({"--help"}), 0);
    const std::string help = output();
    EXPECT_EQ(help.rfind("Usage: tarvik test <action> [flags]\n\nGlobal options:\n", 0), 0u) << help;
    EXPECT_NE(help.find("\n" + column("  --service-url <str>") +
                        "The URL of the Vandrel service (config file\n"),
              std::string::npos)
        << help;
    // The -e alias sits on its own line under --environment, and only then comes the description.
    EXPECT_NE(help.find("\n" + column("  --environment <str>") + "\n" + column("   -e <str>") +
                        "Sets the environment of the test\n"),
              std::string::npos)
        << help;
    // --url is accepted (see the legacy case above) but must not appear in help.
    EXPECT_EQ(help.find("--url"), std::string::npos) << help;
    EXPECT_TRUE(tool.cli.isDelimiter("_then"));
}

TEST(RunActions, TheActionsResultIsTheExitCodeAndAnEscapingExceptionIsOne)
{
    // Not derived from std::runtime_error, so the case shows that any std::exception is caught and
    // its what() written.
    struct Boom : std::exception {
        const char* what() const noexcept override { return "not a runtime error"; }
    };
    struct Case {
        const char* name;
        std::function<int()> action;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {"success", [] { return 0; }, 0, ""},
        {"failed job", [] { return 1; }, 1, ""},
        {"interrupted", [] { return 130; }, 130, ""},
        {"runtime error", []() -> int { throw std::runtime_error("Validation Error: no target"); },
         1, "Validation Error: no target\n"},
        {"framework error", []() -> int { throw Mustangler::undefined_flag_error("undefined flag: x"); },
         1, "undefined flag: x\n"},
        {"other exception", []() -> int { throw Boom(); }, 1, "not a runtime error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mustangler::Mustangler cli;
        std::ostringstream framework;
        // Sends the framework's own prints to `framework`; the bind back to std::cout after each
        // case keeps later tests printing normally.
        Mustangler::std::cout.bind(framework);
        // With "+" as a delimiter, "run + show" parses as two actions.
        cli.setDelimiters({"+"});
        cli.defineAction("run", 0, false, "", "", [&](const Words&) { return c.action(); });
        cli.defineAction("show", 0, false, "", "", [](const Words&) { return 0; });
        const char* argv[] = {"prog", "run", "+", "show", nullptr};
        ASSERT_EQ(cli.parse(4, argv), 0);

        std::ostringstream err;
        // Colour on: the text stays plain when standard output is no console.
        EXPECT_EQ(Program::runActions(cli, Color(true), err), c.code);
        EXPECT_EQ(err.str(), c.err);
        // The skip notice for the non-chainable "run" is printed only when its action returned; an
        // exception ends runActions before it.
        EXPECT_EQ(framework.str(), c.err.empty()
                                       ? "Skipping the following actions; 'run' is not chainable.\n"
                                       : "");
        Mustangler::std::cout.bind(std::cout);
    }

    Mustangler::Mustangler none;
    std::ostringstream framework;
    Mustangler::std::cout.bind(framework);
    const char* argv[] = {"prog", nullptr};
    // The app name goes into the "No action specified" hint.
    none.setAppName("prog");
    ASSERT_EQ(none.parse(1, argv), 0);
    std::ostringstream err;
    // With no action runActions still returns 0.
    EXPECT_EQ(Program::runActions(none, Color(false), err), 0);
    EXPECT_EQ(framework.str(), "No action specified. See \"prog --help\" for available actions.\n");
    Mustangler::std::cout.bind(std::cout);
}

}  // namespace
}  // namespace DeployerClient
