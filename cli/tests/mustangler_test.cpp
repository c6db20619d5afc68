/*
 * Tests a command-line parser that turns argv into global flags, per-action flags and
 * delimiter-separated chains of actions, then runs those actions and prints help and version text.
 * CapturingTest redirects the parser's output stream into a string, and Program builds a realistic
 * parser. parseWords feeds word lists into the parser, and table-driven cases compare the exit
 * codes, captured text, parsed action names and flag values. Flag lookups depend on which context
 * is current. After parsing, the last action's context is current, and a FirstActionContext guard
 * switches to the first action's context for its scope. The final test drives the process-wide
 * instance through free functions and resets it.
 */
#include "cli/mustangler.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace second_unit {
// Its result is compared with the address of Mustangler::std::cout, to check that code built apart
// from this test writes to the same stream object.
const void* outputObject();
void printVersion(const std::string& text);
}  // namespace second_unit

namespace {

using Words = std::vector<std::string>;

// The separator goes only between entries, so {"a","b"} with "|" gives "a|b", and an empty list
// gives an empty string.
std::string join(const Words& words, const std::string& separator) {
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// Golden texts write trailing padding blanks as '~' so that they survive editors.
std::string golden(std::string text) {
    // Restores the padding blanks so that expected help text can be compared byte for byte with
    // the captured output.
    std::replace(text.begin(), text.end(), '~', ' ');
    return text;
}

// The copy of words owns every string, so the c_str pointers in argv stay valid until parse
// returns. For {"run","a"}, argv is {"prog","run","a",nullptr} and argc is 3, because the trailing
// null is not counted.
int parseWords(Mustangler::Mustangler& parser, Words words) {
    words.insert(words.begin(), "prog");
    std::vector<const char*> argv;
    for (const auto& word : words) argv.push_back(word.c_str());
    // A null entry ends argv, as in a real process argument vector.
    argv.push_back(nullptr);
    return parser.parse(static_cast<int>(words.size()), argv.data());
}

// Binds the framework's output to a string for the life of the test.
class CapturingTest : public ::testing::Test {
protected:
    // Every fixture derived from this one sends parser output into out_, so the expected text can
    // be checked exactly.
    CapturingTest() { Mustangler::std::cout.bind(out_); }
    // Rebinding to the real std::cout matters because out_ is destroyed with the fixture, and
    // later tests must not write into a dead stream.
    ~CapturingTest() override { Mustangler::std::cout.bind(std::cout); }

    // Clearing after reading means each call returns only the text written since the previous
    // call, which lets one test check several steps in a loop.
    std::string output() {
        std::string text = out_.str();
        out_.str("");
        return text;
    }

    std::ostringstream out_;
};


// A program shaped like the real ones: delimiters "+", ";", "_then", global flags of every
// value type, chainable and non-chainable actions of fixed and variable arity. Each action
// logs its parameters and the flag values it sees.
struct Program {
    // With margins 36 and 80, option names fill the first 36 columns and descriptions wrap within
    // the remaining 44. The empty second argument of setVersionString gives the version flag no
    // extra short name.
    Program() {
        parser.setAppName("prog");
        parser.setHelpBanner("Usage: prog <action> [flags]");
        parser.setVersionString("prog version - 1.0\n", "");
        parser.setDelimiters({"+", ";", "_then"});
        parser.setHelpMargins(36, 80);

        // A space-separated name list defines aliases that share one value, so "-c 7" and
        // "--concurrency=7" set the same int.
        parser.defineGlobalFlag<int>("c concurrency", "Concurrency", 0, nullptr);
        parser.defineGlobalFlag<bool>("noop", "Noop", false, nullptr);
        parser.defineGlobalFlag<std::string>("name", "Name", "", nullptr);
        parser.defineGlobalFlag<double>("ratio", "Ratio", 0.0, nullptr);
        parser.defineGlobalFlag<Words>("tags", "Tags", {}, nullptr);
        // The std::invalid_argument thrown here escapes parse wrapped as a flag_validation_error
        // with the text "failed to validate 'lines' flag: bad".
        parser.defineGlobalFlag<int>("lines", "Lines", 0, [](int& value) {
            if (value < 0) throw std::invalid_argument("bad");
        });
        // A flag_validation_error thrown by a callback reaches the caller with its own message
        // unchanged. Otherwise each character is shifted by 'A' - 'a', so "abc" is stored as
        // "ABC".
        parser.defineGlobalFlag<std::string>("level", "Level", "", [](std::string& value) {
            if (value == "x") throw Mustangler::flag_validation_error("Validation Error: level x");
            for (auto& c : value) c = static_cast<char>(c - 'a' + 'A');
        });

        // run takes exactly one parameter and may be chained. Its callback reads flags by name:
        // run's own context answers first, so its "name" flag hides the global one. It returns
        // run_result, which lets a test make it fail.
        parser.defineAction("run", 1, true, "Runs", "Run help", [this](const Words& args) {
            log("run", args,
                "format=" + parser.getFlagValue<std::string>("format") +
                    ",limit=" + std::to_string(parser.getFlagValue<int>("limit")) +
                    ",name=" + parser.getFlagValue<std::string>("name"));
            return run_result;
        });
        parser.defineActionFlag<std::string>("run", "format", "Format", "", nullptr);
        parser.defineActionFlag<int>("run", "limit", "Limit", 5, nullptr);
        parser.defineActionFlag<std::string>("run", "name", "Name of the run", "", nullptr);

        // show takes a variable number of parameters with none required, so in "show run a" the
        // words "run" and "a" become its parameters rather than a new action.
        parser.defineAction(
            "show", 0, true, "Shows", "Show help",
            [this](const Words& args) {
                log("show", args,
                    "all=" + std::to_string(parser.getFlagValue<bool>("all")) +
                        ",c=" + std::to_string(parser.getFlagValue<int>("c")) +
                        ",name=" + parser.getFlagValue<std::string>("name"));
                return 0;
            },
            nullptr, true);
        parser.defineActionFlag<bool>("show", "all", "All", false, nullptr);

        // stop is not chainable, so any actions after it are reported as skipped instead of run.
        parser.defineAction("stop", 0, false, "Stops", "", [this](const Words& args) {
            log("stop", args, "");
            return 0;
        });
        // check needs at least one parameter. Its validator runs during parsing: a
        // std::runtime_error is wrapped as "failed to validate check argument - too many", while
        // an action_validation_error passes through with its own text.
        parser.defineAction(
            "check", 1, true, "Checks", "",
            [this](const Words& args) {
                log("check", args, "");
                return 0;
            },
            [](const Words& args) {
                if (args.size() > 2) throw std::runtime_error("too many");
                if (args[0] == "bad") throw Mustangler::action_validation_error("Validation Error: bad check");
            },
            true);
        // With no callback, running bare prints a message and counts as a failure, which stops the
        // actions after it.
        parser.defineAction("bare", 0, true, "Has no callback", "", nullptr);
    }

    // Appends entries such as "run(a){format=json,limit=9,name=}" separated by blanks, so one
    // string records call order, parameters and the flag values each action saw.
    void log(const std::string& action, const Words& args, const std::string& flags) {
        run_log += (run_log.empty() ? "" : " ") + action + "(" + join(args, ",") + "){" + flags + "}";
    }

    // The global flag values (the last action context is current: it must not shadow them).
    std::string globals() const {
        // Reads through "concurrency" to show the alias holds the same value as "c". verbose and
        // vlevel are defined by the parser itself. std::to_string prints bools as 0 or 1 and
        // doubles with six decimals, which is why ratio is compared as text.
        return "c=" + std::to_string(parser.getFlagValue<int>("concurrency")) +
               " noop=" + std::to_string(parser.getFlagValue<bool>("noop")) +
               " name=" + parser.getFlagValue<std::string>("name") +
               " ratio=" + std::to_string(parser.getFlagValue<double>("ratio")) +
               " tags=" + join(parser.getFlagValue<Words>("tags"), "|") +
               " level=" + parser.getFlagValue<std::string>("level") +
               " verbose=" + std::to_string(parser.getFlagValue<bool>("verbose")) +
               " vlevel=" + std::to_string(parser.getFlagValue<int>("vlevel"));
    }

    Mustangler::Mustangler parser;
    std::string run_log;
    // Returned by the run action, so a nonzero value makes mustangle skip the rest of the chain
    // and return that value.
    int run_result = 0;
};

// Holds the expected global values in exactly the format of Program::globals, with defaults
// matching the flag definitions. ratio is a string because std::to_string(0.0) gives "0.000000".
struct Globals {
    int c = 0;
    int noop = 0;
    std::string name;
    std::string ratio = "0.000000";
    std::string tags;
    std::string level;
    int verbose = 0;
    int vlevel = 0;

    std::string text() const {
        return "c=" + std::to_string(c) + " noop=" + std::to_string(noop) + " name=" + name + " ratio=" + ratio +
               " tags=" + tags + " level=" + level + " verbose=" + std::to_string(verbose) +
               " vlevel=" + std::to_string(vlevel);
    }
};

// Starts from the defaults and applies one change, so each case lists only the values that differ
// from a fresh parse.
Globals with(std::function<void(Globals&)> change) {
    Globals globals;
    change(globals);
    return globals;
}

using ParserTest = CapturingTest;

// Return codes in these cases are 0 on success, 1 for help, 2 for version, 3 for unknown or
// missing input, and 4 for a value that is not a valid integer or double. Note "-vv" sets verbose
// and counts the letters into vlevel=2, "-vvv=9" ignores the "=9", and "--noop=" counts as true.
TEST_F(ParserTest, ParseResultsMessagesAndValues) {
    struct Case {
        Words args;
        int result;
        std::string output;
        Globals globals;      // global flag values afterwards
        std::string actions;  // getParsedActions, comma-separated
    };
    // All defaults, used for every failed parse, because no global value survives one in these
    // cases.
    const Globals none;
    const Case cases[] = {
        {{"--concurrency=3", "run", "node1"}, 0, "", with([](Globals& g) { g.c = 3; }), "run"},
        {{"-c", "7", "run", "n1", "--format", "json"}, 0, "", with([](Globals& g) { g.c = 7; }), "run"},
        {{"-c", "-2147483648"}, 0, "", with([](Globals& g) { g.c = -2147483647 - 1; }), ""},
        {{"--concurrency"}, 3, "Missing value for flag: concurrency\n", none, ""},
        {{"--concurrency", "abc"}, 4, "Flag 'concurrency' expects a value of type integer\n", none, ""},
        {{"--concurrency", "-"}, 4, "Flag 'concurrency' expects a value of type integer\n", none, ""},
        {{"--concurrency", "99999999999"}, 4, "Flag 'concurrency' expects a value of type integer\n", none, ""},
        {{"-c", "2147483648"}, 4, "Flag 'c' expects a value of type integer\n", none, ""},
        {{"-c=+5"}, 4, "Flag 'c' expects a value of type integer\n", none, ""},
        {{"--noop=maybe"}, 3, "Flag 'noop' expects a value of 'true' or 'false'\n", none, ""},
        {{"--noop"}, 0, "", with([](Globals& g) { g.noop = 1; }), ""},
        {{"--noop="}, 0, "", with([](Globals& g) { g.noop = 1; }), ""},
        {{"--noop", "--noop=false"}, 0, "", none, ""},
        {{"-vv"}, 0, "", with([](Globals& g) { g.verbose = 1, g.vlevel = 2; }), ""},
        {{"-vvv=9"}, 0, "", with([](Globals& g) { g.verbose = 1, g.vlevel = 3; }), ""},
        {{"--verbose"}, 0, "", with([](Globals& g) { g.verbose = 1, g.vlevel = 1; }), ""},
        {{"--verbose=false"}, 0, "", with([](Globals& g) { g.vlevel = 1; }), ""},
        {{"-h"}, 1, "", none, ""},
        {{"--h", "--bogus"}, 1, "", none, ""},
        {{"-help"}, 1, "", none, ""},
        {{"--version", "run"}, 2, "", none, ""},
        {{"-"}, 3, "Unknown flag: \n", none, ""},
        {{"--"}, 3, "Unknown flag: \n", none, ""},
        {{"--bogus=1"}, 3, "Unknown flag: bogus\n", none, ""},
        {{"frobnicate"}, 3, "Unknown action: frobnicate\n", none, ""},
        {{""}, 3, "Unknown action: \n", none, ""},
        // An action's own flag is unknown before its action word.
        {{"--format", "json", "run", "x"}, 3, "Unknown flag: format\n", none, ""},
        {{"run"}, 3, "Expected 1 parameters for action run. Only read 0.\n", none, ""},
        {{"run", "--format", "json"}, 3, "Expected 1 parameters for action run. Only read 0.\n", none, ""},
        {{"check"}, 3, "Expected at least 1 parameters for action check. Only read 0.\n", none, ""},
        {{"run", "show"}, 3, "Expected parameter for action: run. Found action: show\n", none, ""},
        {{"run", "_then"}, 3, "Expected parameter for action: run. Found delimiter: _then\n", none, ""},
        {{"run", "a", "b"}, 3, "Unknown action: b\n", none, ""},
        {{"--ratio", "2.5"}, 0, "", with([](Globals& g) { g.ratio = "2.500000"; }), ""},
        {{"--ratio=-1e3"}, 0, "", with([](Globals& g) { g.ratio = "-1000.000000"; }), ""},
        {{"--ratio", "2.5x"}, 4, "Flag 'ratio' expects a value of type double\n", none, ""},
        {{"--ratio", "--5"}, 4, "Flag 'ratio' expects a value of type double\n", none, ""},
        {{"--ratio", "1e999"}, 4, "Flag 'ratio' expects a value of type double\n", none, ""},
        {{"--ratio"}, 3, "Missing value for flag: ratio\n", none, ""},
        {{"--tags", "a", "b", "run", "x"}, 0, "", with([](Globals& g) { g.tags = "a|b"; }), "run"},
        {{"--tags=a", "b", "--noop"}, 0, "", with([](Globals& g) { g.tags = "b", g.noop = 1; }), ""},
        {{"--tags", "+", "show"}, 3, "Missing values for flag: tags\n", none, ""},
        {{"--tags"}, 3, "Missing values for flag: tags\n", none, ""},
        // A single-value flag takes the next argument, whatever it is.
        {{"--name", "--noop"}, 0, "", with([](Globals& g) { g.name = "--noop"; }), ""},
        // A flag callback may change the value it stores.
        {{"--level", "abc"}, 0, "", with([](Globals& g) { g.level = "ABC"; }), ""},
        {{"run", "a", "+", "run", "b"}, 0, "", none, "run,run"},
        {{"run", "a", ";", "show", "_then", "stop"}, 0, "", none, "run,show,stop"},
        {{"show", "run", "a", "+", "run", "b"}, 0, "", none, "show,run"},
    };
    // Each case gets a fresh Program, so flag values and parsed actions from one case can't leak
    // into the next.
    for (const auto& test : cases) {
        SCOPED_TRACE("prog " + join(test.args, " "));
        Program program;
        EXPECT_EQ(parseWords(program.parser, test.args), test.result);
        EXPECT_EQ(output(), test.output);
        // The action list is empty whenever parsing fails, even when action words came before the
        // error, as with {"run","a","b"}.
        EXPECT_EQ(join(program.parser.getParsedActions(), ","), test.actions);
        EXPECT_EQ(program.globals(), test.globals.text());
    }
}

// mustangle runs the parsed actions in order and stops at the first nonzero result, which also
// becomes the exit code. An action that is not chainable ends the run after itself. An empty chain
// prints a hint and returns 0.
TEST_F(ParserTest, ChainedActionsRunInOrder) {
    struct Case {
        Words args;
        int run_result;  // what "run" returns
        int exit_code;
        std::string log;
        std::string output;
    };
    // Printed once for the action that is skipped because of an earlier failure.
    const std::string skipped_show = "Not starting action 'show'. Previous action failed to complete successfully.\n";
    const std::string no_action = "No action specified. See \"prog --help\" for available actions.\n";
    const Case cases[] = {
        // Each action word keeps its own flag values.
        {{"run", "a", "--format", "json", "--limit", "9", "+", "run", "b"}, 0, 0,
         "run(a){format=json,limit=9,name=} run(b){format=,limit=5,name=}", ""},
        // An action sees its own flags first, then the global ones.
        {{"--name", "g", "run", "a", "--name", "r", ";", "show"}, 0, 0,
         "run(a){format=,limit=5,name=r} show(){all=0,c=0,name=g}", ""},
        // Variable arity: the first word is always a parameter; flags mix in up to a delimiter.
        {{"-c", "3", "show", "run", "a", "--all", "b", "_then", "run", "z"}, 0, 0,
         "show(run,a,b){all=1,c=3,name=} run(z){format=,limit=5,name=}", ""},
        {{"check", "a", "b", "show"}, 0, 0, "check(a,b){} show(){all=0,c=0,name=}", ""},
        {{"run", "a", "+", "show", "x"}, 2, 2, "run(a){format=,limit=5,name=}", skipped_show},
        {{"stop", "+", "show"}, 0, 0, "stop(){}", "Skipping the following actions; 'stop' is not chainable.\n"},
        {{"stop"}, 0, 0, "stop(){}", ""},
        {{"run", "a", "+", "stop", "+", "show"}, 1, 1, "run(a){format=,limit=5,name=}",
         "Not starting action 'stop'. Previous action failed to complete successfully.\n"
         "Skipping the following actions; 'stop' is not chainable.\n"},
        {{"bare", "+", "show"}, 0, 1, "", "No calback has been defined for action 'bare'.\n" + skipped_show},
        {{}, 0, 0, "", no_action},
        {{"-c", "4", "+"}, 0, 0, "", no_action},
        // Without a successful parse nothing runs and nothing more is printed.
        {{"run"}, 0, 1, "", "Expected 1 parameters for action run. Only read 0.\n"},
        {{"--help", "run", "a"}, 0, 1, "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE("prog " + join(test.args, " "));
        Program program;
        // Set before parsing so that the run callback, which captures the Program, returns this
        // value once mustangle starts it.
        program.run_result = test.run_result;
        // The parse result is ignored on purpose: the last two cases check that mustangle returns
        // 1 and prints nothing more after a failed parse or a help request.
        parseWords(program.parser, test.args);
        EXPECT_EQ(program.parser.mustangle(), test.exit_code);
        EXPECT_EQ(program.run_log, test.log);
        EXPECT_EQ(output(), test.output);
    }
}

// Actions run with the last context current. Here "format" exists only in run's context and "c"
// only globally, so the read shows which context is current. An undefined_flag_error is turned
// into text so that it can be compared.
TEST_F(ParserTest, FirstActionContextReadsTheFlagsOfTheActionThatRunsFirst) {
    struct Case {
        Words args;
        std::string inside;  // format, or the error, and c while the guard lives
        std::string after;   // format, or the error, once it is gone
    };
    const auto read = [](Mustangler::Mustangler& parser) {
        std::string format;
        try {
            format = "format=" + parser.getFlagValue<std::string>("format");
        } catch (const Mustangler::undefined_flag_error& e) {
            format = e.what();
        }
        return format + " c=" + std::to_string(parser.getFlagValue<int>("c"));
    };
    const Case cases[] = {
        {{"run", "a", "--format", "json", "+", "run", "b"}, "format=json c=0", "format= c=0"},
        {{"-c", "2", "run", "a", "+", "run", "b", "--format", "xml"}, "format= c=2",
         "format=xml c=2"},
        {{"run", "a", "--format", "json", "+", "show"}, "format=json c=0",
         "undefined flag: format c=0"},
        {{"show", "+", "run", "a", "--format", "json"}, "undefined flag: format c=0",
         "format=json c=0"},
        // Without an action the global context stays current.
        {{"-c", "3"}, "undefined flag: format c=3", "undefined flag: format c=3"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE("prog " + join(test.args, " "));
        Program program;
        ASSERT_EQ(parseWords(program.parser, test.args), 0);
        {
            // While the guard lives, the first action's context is current; leaving the block
            // brings back the last action's context.
            Mustangler::FirstActionContext first(program.parser);
            EXPECT_EQ(read(program.parser), test.inside);
        }
        EXPECT_EQ(read(program.parser), test.after);
    }

    Program program;
    // Before any parse there is no first action context, so the index is the NO_CONTEXT_IDX
    // sentinel.
    EXPECT_EQ(program.parser.getFirstActionContextIdx(), Mustangler::NO_CONTEXT_IDX);
    parseWords(program.parser, {"-c", "1", "show", "+", "run", "a"});
    // The leading "-c 1" adds no action context, so show's context, the first action's, gets index
    // 1 here.
    EXPECT_EQ(program.parser.getFirstActionContextIdx(), 1);
}

// getActionArguments returns the parameters of whichever context is current, so "run a + show"
// gives "a" under the guard and nothing once show's context is current again.
TEST_F(ParserTest, ActionArgumentsOfTheCurrentContext) {
    struct Case {
        Words args;
        std::string first;  // with FirstActionContext: what the first action is handed
        std::string last;   // without: the last action's parameters
    };
    const Case cases[] = {
        {{"show", "run", "a", "--all", "b", "_then", "run", "z"}, "run,a,b", "z"},
        {{"run", "a", "--format", "json", "+", "show"}, "a", ""},
        {{"check", "a", "b", "show"}, "a,b", ""},
        {{"-c", "3"}, "", ""},
        {{}, "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE("prog " + join(test.args, " "));
        Program program;
        ASSERT_EQ(parseWords(program.parser, test.args), 0);
        {
            Mustangler::FirstActionContext first(program.parser);
            EXPECT_EQ(join(program.parser.getActionArguments(), ","), test.first);
        }
        EXPECT_EQ(join(program.parser.getActionArguments(), ","), test.last);
    }
}

// Flag callbacks run during parsing, once for each occurrence, in argument order. Comparing the
// flag's own context index with the first action's index tells the first run apart from the
// second, which gives {true, false}.
TEST_F(ParserTest, AFlagCallbackCanTellTheFirstActionFromLaterOnes) {
    Program program;
    auto& parser = program.parser;
    std::vector<bool> first_action;
    // The action flag is added after Program has defined run, and the lambda captures parser and
    // first_action by reference; both outlive the parse call.
    parser.defineActionFlag<int>("run", "retries", "Retries", 0, [&](int&) {
        first_action.push_back(parser.getContextIdxIfDefined("retries") ==
                               parser.getFirstActionContextIdx());
    });
    ASSERT_EQ(parseWords(parser, {"run", "a", "--retries", "1", "+", "run", "b", "--retries", "2"}), 0);
    EXPECT_EQ(first_action, (std::vector<bool>{true, false}));
}

// Validation failures leave parse as exceptions, not return codes. Afterwards the globals are at
// their defaults, no actions are recorded, and mustangle returns 1 without running or printing
// anything. This holds even when, as in "run a + check bad", the failure comes after a well-formed
// action.
TEST_F(ParserTest, CallbacksRejectValuesAndArguments) {
    struct Case {
        Words args;
        bool flag_error;  // else an action_validation_error
        std::string message;
    };
    const Case cases[] = {
        {{"--lines=-1"}, true, "failed to validate 'lines' flag: bad"},
        {{"--level", "x"}, true, "Validation Error: level x"},
        {{"check", "a", "b", "c"}, false, "failed to validate check argument - too many"},
        {{"run", "a", "+", "check", "bad"}, false, "Validation Error: bad check"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE("prog " + join(test.args, " "));
        Program program;
        // Wrapped in a lambda because expect_throw_exact calls it and checks both the exception
        // type and the exact message.
        const auto parse = [&] { parseWords(program.parser, test.args); };
        if (test.flag_error) {
            tarvik_test::expect_throw_exact<Mustangler::flag_validation_error>(parse, test.message);
        } else {
            tarvik_test::expect_throw_exact<Mustangler::action_validation_error>(parse, test.message);
        }
        EXPECT_EQ(program.globals(), Globals().text());
        EXPECT_TRUE(program.parser.getParsedActions().empty());
        EXPECT_EQ(program.parser.mustangle(), 1);
        EXPECT_EQ(program.run_log, "");
        EXPECT_EQ(output(), "");
    }
}

// A bare parser already defines h, help, verbose and vlevel, but no version flag until
// setVersionString is called. An empty app name leaves " <action>" in the closing hint.
TEST_F(ParserTest, DefaultDefinitions) {
    Mustangler::Mustangler parser;
    EXPECT_EQ(parser.getFlagValue<int>("vlevel"), 0);
    EXPECT_EQ(parser.getFlagValue<bool>("h"), false);
    EXPECT_FALSE(parser.isFlagDefined("version"));
    EXPECT_TRUE(parser.getParsedActions().empty());
    // "vlevel" is defined but never listed; the default margins are 30 and 80.
    parser.help(true);
    // The text starts with a newline because the banner is empty.
    EXPECT_EQ(output(), golden(R"(

Global options:
   -h~~~~~~~~~~~~~~~~~~~~~~~~~
  --help                      Show this message
  --verbose                   Set verbose output

Actions:

For action specific help run " <action> --help"

)"));
}

// setVersionString's second argument names an extra alias of the version flag, so setting "V" is
// visible through "version" and "-V" stops parsing with code 2. Neither the joined name string nor
// an empty name counts as a flag.
TEST_F(ParserTest, FlagAliasesShareOneValue) {
    Mustangler::Mustangler parser;
    parser.setVersionString("v1", "V");
    parser.defineGlobalFlag<int>("c concurrency", "Concurrency", 1, nullptr);
    EXPECT_TRUE(parser.isFlagDefined("c"));
    EXPECT_TRUE(parser.isFlagDefined("concurrency"));
    EXPECT_FALSE(parser.isFlagDefined(""));
    EXPECT_FALSE(parser.isFlagDefined("c concurrency"));
    parser.setFlag<int>("c", 8);
    EXPECT_EQ(parser.getFlagValue<int>("concurrency"), 8);
    parser.setFlag<bool>("V", true);
    EXPECT_TRUE(parser.getFlagValue<bool>("version"));
    EXPECT_EQ(parser.checkAndGetTypeOfFlag("concurrency"), Mustangler::FlagType::Int);
    EXPECT_EQ(parser.checkAndGetTypeOfFlag("V"), Mustangler::FlagType::Bool);

    Mustangler::Mustangler aliased;
    aliased.setVersionString("v1", "V");
    EXPECT_EQ(parseWords(aliased, {"-V"}), 2);
}

// Each lookup, store or definition that names a missing flag or action, or uses a mismatched type,
// throws with a precise message; the isX queries answer false instead.
TEST_F(ParserTest, MisuseThrowsInsteadOfFailingSilently) {
    Program program;
    auto& parser = program.parser;
    EXPECT_THROW_EXACT(parser.getFlagValue<bool>("nope"), Mustangler::undefined_flag_error,
                       "undefined flag: nope");
    EXPECT_THROW_EXACT(parser.setFlag<int>("nope", 1), Mustangler::undefined_flag_error,
                       "undefined flag: nope");
    EXPECT_THROW_EXACT(parser.checkAndGetTypeOfFlag("nope"), Mustangler::undefined_flag_error,
                       "undefined flag: nope");
    // An action's flag is out of reach while no action context is current.
    EXPECT_THROW_EXACT(parser.getFlagValue<int>("limit"), Mustangler::undefined_flag_error,
                       "undefined flag: limit");
    // The flag exists but holds an int, so asking for a string throws a mustangler_error rather
    // than an undefined_flag_error.
    EXPECT_THROW_EXACT(parser.getFlagValue<std::string>("concurrency"),
                       Mustangler::mustangler_error,
                       "flag 'concurrency' does not hold a value of the requested type");
    EXPECT_THROW_EXACT(parser.setFlag<bool>("c", true), Mustangler::mustangler_error,
                       "flag 'c' does not hold a value of the requested type");
    EXPECT_THROW_EXACT(parser.defineActionFlag<bool>("nope", "x", "X", false, nullptr),
                       Mustangler::mustangler_error, "undefined action: nope");
    EXPECT_FALSE(parser.isActionFlag("nope", "x"));
    EXPECT_FALSE(parser.isActionDefined("nope"));
    EXPECT_TRUE(parser.isActionFlag("run", "format"));

    // A rejected value leaves the old one in place.
    parser.setFlag<int>("lines", 4);
    EXPECT_THROW_EXACT(parser.setFlag<int>("lines", -1), Mustangler::flag_validation_error,
                       "failed to validate 'lines' flag: bad");
    EXPECT_EQ(parser.getFlagValue<int>("lines"), 4);

    // Redefining an action drops its flags.
    parser.defineAction("run", 0, true, "Runs again", "", nullptr);
    EXPECT_FALSE(parser.isActionFlag("run", "format"));
}

// validateInteger accepts an optional leading '-' and digits only, within the 32-bit range from
// -2147483648 to 2147483647, leading zeros included. validateDouble also accepts a leading '+', a
// leading blank and exponents, but rejects trailing blanks, values out of range such as 1e999, and
// forms like "0x10" and "inf".
TEST(ValueChecks, IntegersAndDoubles) {
    struct Case {
        std::string text;
        bool integer;
        bool floating;
    };
    const Case cases[] = {
        {"0", true, true},
        {"-0", true, true},
        {"007", true, true},
        {"2147483647", true, true},
        {"-2147483648", true, true},
        {"2147483648", false, true},
        {"-2147483649", false, true},
        {"99999999999999999999999", false, true},
        {"", false, false},
        {"-", false, false},
        {"+1", false, true},
        {" 1", false, true},
        {"1 ", false, false},
        {"1a", false, false},
        {"--1", false, false},
        {"2.5", false, true},
        {"-1e3", false, true},
        {"1e999", false, false},
        {"- 3", false, false},
        {"0x10", false, false},
        {"inf", false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE("'" + test.text + "'");
        EXPECT_EQ(Mustangler::validateInteger(test.text), test.integer);
        EXPECT_EQ(Mustangler::validateDouble(test.text), test.floating);
    }
}

// Lines are split at blanks so that none exceeds the width, as "ab c" fits exactly in 4. Runs of
// blanks and embedded newlines are kept inside a line. A word that can't fit stays whole on its
// own line, and when it is the first word it comes after an empty line, as "toolongword" and
// "abcde" show.
TEST(WordWrap, Lines) {
    struct Case {
        std::string text;
        unsigned int width;
        Words lines;
    };
    const Case cases[] = {
        {"", 44, {}},
        {"a b c", 3, {"a b", "c"}},
        {"ab c d", 4, {"ab c", "d"}},
        {"ab cd", 4, {"ab", "cd"}},
        {"a  b", 10, {"a  b"}},
        {"line\nbreak here", 20, {"line\nbreak here"}},
        {"toolongword x", 5, {"", "toolongword", "x"}},
        {"abcde", 5, {"", "abcde"}},
        {"x toolongword", 5, {"x", "toolongword"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE("'" + test.text + "' in " + std::to_string(test.width));
        EXPECT_EQ(Mustangler::wordWrap(test.text, test.width), test.lines);
    }
}

// The help of a program laid out with the margins 36 and 80.
class HelpTest : public CapturingTest {
protected:
    // Flags described as "<hidden>" (url, secret) are left out of the help. The two long names sit
    // on either side of the description column: 30 characters leave room for the two-blank gap,
    // while 31 push the description onto the next line.
    HelpTest() {
        parser_.setAppName("tarvik job");
        parser_.setHelpBanner("Usage: tarvik job <action> [flags]");
        parser_.setVersionString("tarvik job version - 2.5.4\n", "");
        parser_.setDelimiters({"+", ";", "_then"});
        parser_.setHelpMargins(36, 80);
        parser_.defineGlobalFlag<std::string>("url", "<hidden>", "", nullptr);
        parser_.defineGlobalFlag<std::string>("service-url", "The URL of the Vandrel service (config file setting)",
                                              "", nullptr);
        parser_.defineGlobalFlag<std::string>("environment e", "Sets the environment for a job (config file setting)",
                                              "", nullptr);
        parser_.defineGlobalFlag<bool>("no-color", "Disables color output (config file setting)", false, nullptr);
        parser_.defineGlobalFlag<bool>("abcdefghijklmnopqrstuvwxyzabcde", "Long", false, nullptr);
        parser_.defineGlobalFlag<bool>("abcdefghijklmnopqrstuvwxyzabcd", "Thirty", false, nullptr);
        parser_.defineGlobalFlag<std::string>("key", "0123456789abcdefghijklmnopqrstuvwxyz0123456789abcd here", "",
                                              nullptr);

        parser_.defineAction("run", 0, false, "Runs Tarvik on a given target: --nodes, --node-group, --query.",
                             "Runs Tarvik on a given target.\nUsage: tarvik job run --nodes <nodes>", nullptr);
        parser_.defineActionFlag<bool>("run", "noop", "Runs in 'noop' mode", false, nullptr);
        parser_.defineActionFlag<int>(
            "run", "concurrency",
            "Limits how many nodes can run concurrently. Default is unlimited. (config file setting)", 1, nullptr);
        parser_.defineActionFlag<std::string>("run", "nodes n", "Target nodes", "", nullptr);
        parser_.defineActionFlag<std::string>("run", "secret", "<hidden>", "", nullptr);
        // The final true gives show a variable number of parameters, as in Program.
        parser_.defineAction("show", 0, false, "Shows status and details of jobs.", "", nullptr, nullptr, true);
        parser_.defineAction("zap", 0, false, "", "", nullptr);
        parser_.defineAction("abcdefghijklmnopqrstuvwxyzabcdefg", 0, false, "Long", "", nullptr);
    }

    Mustangler::Mustangler parser_;
};

TEST_F(HelpTest, GlobalHelp) {
    // --help ends parsing with code 1 before "run" is looked at. help(true) then prints the global
    // page: aliases on separate lines with the description on the last one, value types as <str>
    // or <int>, and actions in alphabetical order rather than in the order they were defined.
    ASSERT_EQ(parseWords(parser_, {"--no-color", "--help", "run"}), 1);
    parser_.help(true);
    EXPECT_EQ(output(), golden(R"(Usage: tarvik job <action> [flags]

Global options:
   -h~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~
  --help                            Show this message
  --verbose                         Set verbose output
  --version                         Display version information and quit
  --service-url <str>               The URL of the Vandrel service (config file
                                    setting)
  --environment <str>~~~~~~~~~~~~~~~
   -e <str>                         Sets the environment for a job (config file
                                    setting)
  --no-color                        Disables color output (config file setting)
  --abcdefghijklmnopqrstuvwxyzabcde~
                                    Long
  --abcdefghijklmnopqrstuvwxyzabcd  Thirty
  --key <str>~~~~~~~~~~~~~~~~~~~~~~~
                                    0123456789abcdefghijklmnopqrstuvwxyz0123456789abcd
                                    here

Actions:
  abcdefghijklmnopqrstuvwxyzabcdefg~
                                    Long~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~
  run                               Runs Tarvik on a given target: --nodes,
                                    --node-group, --query.~~~~~~~~~~~~~~
  show                              Shows status and details of jobs.~~~
  zap~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~
For action specific help run "tarvik job <action> --help"

)"));
}

TEST_F(HelpTest, ActionHelp) {
    // --help after an action word selects that action's page: its help text, then only its own
    // visible flags.
    ASSERT_EQ(parseWords(parser_, {"run", "--help"}), 1);
    parser_.help(true);
    EXPECT_EQ(output(), golden(R"(Runs Tarvik on a given target.
Usage: tarvik job run --nodes <nodes>
  run specific flags:

  --noop                            Runs in 'noop' mode
  --concurrency <int>               Limits how many nodes can run concurrently.
                                    Default is unlimited. (config file setting)
  --nodes <str>~~~~~~~~~~~~~~~~~~~~~
   -n <str>                         Target nodes

)"));

    // show takes a variable number of parameters, so "x" is its parameter and "-h" still asks for
    // help. An action whose help text is empty gets the fallback line.
    Mustangler::Mustangler other;
    other.defineAction("show", 0, false, "", "", nullptr, nullptr, true);
    ASSERT_EQ(parseWords(other, {"show", "x", "-h"}), 1);
    other.help(true);
    EXPECT_EQ(output(), "No specific help found for action :show\n\n");
}

// version writes the stored text exactly as it was set, so a version string without a trailing
// newline is printed without one.
TEST_F(HelpTest, VersionTextIsWrittenAsStored) {
    ASSERT_EQ(parseWords(parser_, {"--version"}), 2);
    parser_.version();
    EXPECT_EQ(output(), "tarvik job version - 2.5.4\n");

    parser_.setVersionString("no line end", "");
    parser_.version();
    EXPECT_EQ(output(), "no line end");
}

TEST_F(ParserTest, OutputStreamIsOneObjectPerProgram) {
    // The address seen from second_unit must equal this one, otherwise binding in the fixture
    // would not capture its output.
    EXPECT_EQ(second_unit::outputObject(), static_cast<const void*>(&Mustangler::std::cout));
    second_unit::printVersion("from another unit\n");
    EXPECT_EQ(output(), "from another unit\n");
}

// The free functions work on one shared parser instance. Start behaves like mustangle: the first
// "go" returns 3, so the second is skipped and 3 becomes the result.
TEST_F(ParserTest, ProcessWideInstance) {
    Mustangler::SetAppName("tool");
    Mustangler::SetDelimiters({"+"});
    Mustangler::DefineAction("go", 0, true, "Goes", "", [](const Words&) { return 3; });
    const char* argv[] = {"tool", "go", "+", "go", nullptr};
    ASSERT_EQ(Mustangler::Parse(4, argv), 0);
    EXPECT_EQ(Mustangler::GetParsedActions(), (Words{"go", "go"}));
    EXPECT_EQ(Mustangler::Start(), 3);
    EXPECT_EQ(output(), "Not starting action 'go'. Previous action failed to complete successfully.\n");
    // Reset clears the shared instance, so later tests see no parsed actions from this one.
    Mustangler::Reset();
    EXPECT_TRUE(Mustangler::GetParsedActions().empty());
}

}  // namespace
