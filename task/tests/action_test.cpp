// The run action's name and parameters: typing of name=value words, the params flag
// (inline and from a file) and every message.
#include "task/action.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/client_error.hpp"
#include "lib/src/color.hpp"
#include "lib/src/tests/tool_command_line.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "lib/stoutkit/util/testing/scoped_env.hpp"
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using DeployerClient::Action;
using Mustangler::flag_validation_error;

// Runs name=value words through Action and returns the params object as compact JSON text, so the
// cases can compare plain strings.
std::string typed(const std::vector<std::string>& words)
{
    Action action;
    action.set_params_from_args(words.begin(), words.end());
    return action.get_params().toString();
}

// Integers print bare while doubles keep a fractional part such as .0, so the expected text also
// shows which type a value received.
TEST(ActionParams, EachValueTypedByTheFirstRuleThatHoldsIt)
{
    struct Case {
        const char* word;
        const char* params;
    };
    // Worked values: 0755 is 7*64+5*8+5 = 493 and 017 is 15. 017777777777 and -020000000000 are
    // the octal forms of the 32-bit limits, and 0x7FFFFFFF and -0x80000000 are the hex ones, so
    // going one past them leaves the value as a typed string. Decimal 2147483648 only leaves the
    // int range and becomes a double instead. 08 has a leading 0, but 8 is no octal digit. 1e999
    // overflows a double and stays text. " 5" and "+5" keep their space and sign as strings.
    const Case cases[] = {
        // decimal
        {"port=8080", R"({"port":8080})"},
        {"n=-42", R"({"n":-42})"},
        {"i=2147483647", R"({"i":2147483647})"},
        {"i=-2147483648", R"({"i":-2147483648})"},
        // too large for an int: the double rule takes it
        {"big=99999999999", R"({"big":99999999999.0})"},
        {"i=2147483648", R"({"i":2147483648.0})"},
        {"i=-2147483649", R"({"i":-2147483649.0})"},
        // octal, 0 and -0 included
        {"mode=0755", R"({"mode":493})"},
        {"o=017", R"({"o":15})"},
        {"o=-010", R"({"o":-8})"},
        {"n=0", R"({"n":0})"},
        {"n=-0", R"({"n":0})"},
        {"o=017777777777", R"({"o":2147483647})"},
        {"o=-020000000000", R"({"o":-2147483648})"},
        {"n=08", R"({"n":"08"})"},
        // octal beyond 32 bits: no later rule takes it, so it stays as typed
        {"o=020000000000", R"({"o":"020000000000"})"},
        {"o=0777777777777", R"({"o":"0777777777777"})"},
        // hexadecimal, any case
        {"x=0x1f", R"({"x":31})"},
        {"x=0X1F", R"({"x":31})"},
        {"x=-0x10", R"({"x":-16})"},
        {"x=0x7FFFFFFF", R"({"x":2147483647})"},
        {"x=-0x80000000", R"({"x":-2147483648})"},
        // hexadecimal beyond 32 bits is never clamped to a bound
        {"x=0x80000000", R"({"x":"0x80000000"})"},
        {"mask=0xFFFFFFFF", R"({"mask":"0xFFFFFFFF"})"},
        {"x=-0x80000001", R"({"x":"-0x80000001"})"},
        {"x=0x1FFFFFFFFFFFFFFFF", R"({"x":"0x1FFFFFFFFFFFFFFFF"})"},
        {"x=0x", R"({"x":"0x"})"},
        // doubles
        {"r=1e3", R"({"r":1000.0})"},
        {"r=1E3", R"({"r":1000.0})"},
        {"r=1E5", R"({"r":100000.0})"},
        {"r=2.5", R"({"r":2.5})"},
        {"r=-0.25", R"({"r":-0.25})"},
        {"r=.5", R"({"r":0.5})"},
        {"r=1e-2", R"({"r":0.01})"},
        // the double pattern matches, but the text is no number
        {"v=1.2.3", R"({"v":"1.2.3"})"},
        {"v=e5", R"({"v":"e5"})"},
        {"v=-", R"({"v":"-"})"},
        {"v=1e999", R"({"v":"1e999"})"},
        // booleans, any case
        {"flag=TRUE", R"({"flag":true})"},
        {"flag=False", R"({"flag":false})"},
        {"flag=yes", R"({"flag":"yes"})"},
        // strings
        {"empty=", R"({"empty":""})"},
        {"eq=a=b", R"({"eq":"a=b"})"},
        {"n= 5", R"({"n":" 5"})"},
        {"n=5\n", R"({"n":"5\n"})"},
        {"n=+5", R"({"n":"+5"})"},
        // one member name: a dot is no path
        {"a.b=1", R"({"a.b":1})"},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the failing word to every failure message inside the loop.
        SCOPED_TRACE(c.word);
        EXPECT_EQ(typed({c.word}), c.params);
    }
}

// A repeated name keeps a single member, holding the last value typed anew: 1, then the string x.
TEST(ActionParams, EveryWordIsStoredAndALaterOneReplacesAnEarlierOne)
{
    EXPECT_EQ(typed({"port=8080", "debug=true", "name=web"}),
              R"({"port":8080,"debug":true,"name":"web"})");
    EXPECT_EQ(typed({"a=1", "b=2"}), R"({"a":1,"b":2})");
    EXPECT_EQ(typed({"a=1", "a=x"}), R"({"a":"x"})");
    // No words give an empty object, not null.
    EXPECT_EQ(typed({}), "{}");
}

TEST(ActionParams, MalformedWords)
{
    Action action;
    const std::vector<std::string> no_value{"a=1", "x"};
    // Words are checked in order, so the valid a=1 before each bad word does not prevent the
    // throw.
    EXPECT_THROW_EXACT(action.set_params_from_args(no_value.begin(), no_value.end()),
                       std::runtime_error,
                       "Param Parsing Error: No value supplied for param \"x\"");

    const std::vector<std::string> no_name{"a=1", "=5"};
    // Params are numbered from 1, so the second word is param 2.
    EXPECT_THROW_EXACT(action.set_params_from_args(no_name.begin(), no_name.end()),
                       std::runtime_error,
                       "Param Parsing Error: No param name specified for param 2 with value \"5\"");

    // The position counts every word, whatever its value's type.
    std::vector<std::string> late(1000, "a=1");
    // =x=y splits at its first '=': the name is empty and the value is x=y, reported as param 1001
    // after 1000 valid words.
    late.emplace_back("=x=y");
    EXPECT_THROW_EXACT(action.set_params_from_args(late.begin(), late.end()), std::runtime_error,
                       "Param Parsing Error: No param name specified for param 1001 with value "
                       "\"x=y\"");
}

// The run action of a tool, with its params flag, parsed from a command line; the
// callback fills the Action as the tools' run actions do.
class ActionFromCommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own uniquely named temporary directory for its params files, and
        // TearDown removes it with all its contents.
        dir_ = fs::temp_directory_path() / fs::unique_path("tarvik-action-%%%%-%%%%");
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write_file(const std::string& name, const std::string& content) const
    {
        const auto path = (dir_ / name).string();
        // Binary mode keeps the content byte for byte, so a \r\n in a test reaches the parser
        // unchanged.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Parses "tarvik task run <words>" and runs the action; exceptions pass through.
    void run(std::vector<std::string> words)
    {
        // A bare parser with only the run action and its params flag, which is enough for
        // Action::set_action. It has no argument check (nullptr).
        Mustangler::Mustangler parser;
        parser.defineAction(
            "run", 0, false, "", "",
            [this, &parser](const std::vector<std::string>& args) {
                action.set_action(parser, args);
                return 0;
            },
            nullptr, true);
        parser.defineActionFlag<std::string>("run", "params p", "", "", nullptr);
        // The action word goes first, as "run" follows the program name on a real command line.
        words.insert(words.begin(), "run");
        DeployerClient::testing::ArgumentVector args("tarvik task", std::move(words));
        // An ASSERT failure here returns only from this helper, and the calling test goes on. Once
        // both calls return 0, the callback has filled action.
        ASSERT_EQ(parser.parse(args.argc(), args.argv()), 0);
        ASSERT_EQ(parser.mustangle(), 0);
    }

    fs::path dir_;
    // The callback fills this member. A test that runs several command lines must reset it between
    // them.
    Action action;
};

TEST_F(ActionFromCommandLine, NameAndWords)
{
    // The words are typed exactly as in typed(): mode=0755 becomes 493.
    run({"mytask", "port=8080", "mode=0755"});
    EXPECT_EQ(action.get_task(), "mytask");
    EXPECT_EQ(action.get_params().toString(), R"({"port":8080,"mode":493})");
    EXPECT_FALSE(action.params_from_flag);
}

TEST_F(ActionFromCommandLine, NothingButTheName)
{
    run({"mytask"});
    EXPECT_EQ(action.get_task(), "mytask");
    EXPECT_EQ(action.get_params().toString(), "{}");
    EXPECT_FALSE(action.params_from_flag);
}

TEST_F(ActionFromCommandLine, ParamsAsText)
{
    // Text given to --params keeps its nesting and types as they are, and params_from_flag records
    // where the params came from.
    run({"mytask", "--params", R"({"a": 1, "b": {"c": [true, "x"]}})"});
    EXPECT_EQ(action.get_task(), "mytask");
    EXPECT_EQ(action.get_params().toString(), R"({"a":1,"b":{"c":[true,"x"]}})");
    EXPECT_TRUE(action.params_from_flag);
}

TEST_F(ActionFromCommandLine, ParamsFromAFile)
{
    // The trailing \r\n after the object is accepted.
    const auto file = write_file("params.json", "{\"message\": \"hi!\"}\r\n");
    run({"mytask", "-p", "@" + file});
    EXPECT_EQ(action.get_params().toString(), R"({"message":"hi!"})");
    EXPECT_TRUE(action.params_from_flag);
}

TEST_F(ActionFromCommandLine, ParamsFileBelowTheHomeFolder)
{
    // scoped_env sets HOME for this scope, so @~/p.json resolves into the temporary directory.
    const stoutkit::util::testing::scoped_env home("HOME", dir_.string());
    write_file("p.json", R"({"n": 5})");
    run({"mytask", "--params", "@~/p.json"});
    EXPECT_EQ(action.get_params().toString(), R"({"n":5})");
}

TEST_F(ActionFromCommandLine, AnEmptyParamsFileCountsAsNoFlag)
{
    // An empty file yields no params from the flag, so the a=1 word is allowed and used.
    const auto file = write_file("empty.json", "");
    run({"mytask", "--params", "@" + file, "a=1"});
    EXPECT_EQ(action.get_params().toString(), R"({"a":1})");
    EXPECT_FALSE(action.params_from_flag);
}

TEST_F(ActionFromCommandLine, ParamsThatCannotBeUsed)
{
    const auto array_file = write_file("array.json", "[1,2]");
    const auto broken_file = write_file("broken.json", R"({"a":)");
    const auto missing = (dir_ / "missing.json").string();
    // Nested far deeper than the parser accepts: refused with the parse message, no crash.
    const auto deep_file = write_file("deep.json", std::string(200000, '['));
    // A large object with a trailing comma.
    std::string large = "{";
    // The file holds 200000 valid members and then ", }", so only the final trailing comma makes
    // it invalid.
    for (int i = 0; i < 200000; ++i) {
        large += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    }
    const auto large_file = write_file("large.json", large + "}");

    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    // The inline and file forms word their messages differently. A directory path gets the read
    // error, and a bare @ names an empty path, which is why that message has a double space.
    const Case cases[] = {
        // checked before the text is parsed
        {{"mytask", "--params", R"({"a":)", "b=1"},
         "Validation Error: Cannot use --params flag and command line params."},
        {{"mytask", "--params", R"({"a":)"},
         "Validation Error: Parsing of the value specified for the --params flag failed: "
         "invalid json"},
        {{"mytask", "--params", "[1,2]"},
         "Validation Error: The value specified for the --params flag is valid JSON but does "
         "not define a JSON object"},
        {{"mytask", "--params", "\"text\""},
         "Validation Error: The value specified for the --params flag is valid JSON but does "
         "not define a JSON object"},
        {{"mytask", "--params", "@" + broken_file},
         "Validation Error: Parsing of params file '" + broken_file + "' failed: invalid json"},
        {{"mytask", "--params", "@" + array_file},
         "Validation Error: Params file '" + array_file +
             "' contains valid JSON but does not define a JSON object"},
        {{"mytask", "--params", "@" + deep_file},
         "Validation Error: Parsing of params file '" + deep_file + "' failed: invalid json"},
        {{"mytask", "--params", "@" + large_file},
         "Validation Error: Parsing of params file '" + large_file + "' failed: invalid json"},
        {{"mytask", "--params", "@" + missing},
         "Validation Error: params file " + missing + " does not exist."},
        {{"mytask", "--params", "@" + dir_.string()},
         "Validation Error: Could not read params file: " + dir_.string()},
        {{"mytask", "--params", "@"}, "Validation Error: params file  does not exist."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // EXPECT_THROW_EXACT checks both the exception type and the whole message text.
        EXPECT_THROW_EXACT(run(c.words), flag_validation_error, c.message);
    }
}

// hintAtParams writes the hint followed by the word-built params only when the refusal is of the
// validation-error kind and the params did not come from --params.
TEST_F(ActionFromCommandLine, HintOnlyForWordsTheServiceRefusedAsInvalid)
{
    using DeployerClient::client_error;
    using stoutkit::json_container::JsonContainer;
    const std::string hint =
        "If the error includes invalid parameter types, you may need to pass your parameters "
        "as JSON using the --params flag. Here are the parameters we received formatted as "
        "JSON:\n";
    // Builds a service refusal whose reply carries the given kind and a fixed message.
    const auto refusal = [](const char* kind) {
        return DeployerClient::qv_error::create(
            JsonContainer(std::string(R"({"kind": ")") + kind + R"(", "msg": "bad port"})"));
    };
    const auto validation = refusal("quorvale.validators/validation-error");
    const auto forbidden = refusal("quorvale.rbac/forbidden");
    const DeployerClient::connection_error unreachable("Request failed");

    struct Case {
        const char* name;
        std::vector<std::string> words;
        // error is a reference, so each case points at one of the objects above, which outlive the
        // loop.
        const client_error& error;
        std::string err;
    };
    // v=1.10 shows that the hint prints the typed values, so the double appears as 1.1. With no
    // words at all, the hint still appears with {}.
    const Case cases[] = {
        {"name=value words", {"t", "port=8080", "v=1.10"}, validation,
         hint + R"({"port":8080,"v":1.1})" "\n"},
        {"no parameters at all", {"t"}, validation, hint + "{}\n"},
        {"parameters from --params", {"t", "--params", R"({"port": 8080})"}, validation, ""},
        {"another kind of refusal", {"t", "port=8080"}, forbidden, ""},
        {"no reply", {"t", "port=8080"}, unreachable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting action keeps the params and params_from_flag of the previous case from
        // carrying over.
        action = Action();
        run(c.words);
        std::ostringstream err;
        // Colour is off here, so the compared text holds only the plain hint.
        DeployerClient::hintAtParams(c.error, action, DeployerClient::Color(false), err);
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace
