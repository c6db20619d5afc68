/*
 * Tests for Task::Result, which splits a task's JSON result into an error from "_error.msg", the
 * remaining keys written as "key : value" lines, and a string "_output" written under "STDOUT:",
 * always in that order and each at the given indent. An "_error" or "_output" of the wrong type is
 * left out entirely, and a part with nothing to show writes nothing, not even a heading. With
 * colour on, only error lines go through console calls; with colour off there are none.
 */
#include "lib/src/result.hpp"

#include "lib/src/tests/console_trace.hpp"

#include "lib/stoutkit/platform/testing/recording_console.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace DeployerClient { namespace Task {
namespace {

using stoutkit::json_container::JsonContainer;

std::string written(const std::string& result, int indent)
{
    std::ostringstream out;
    // Colour off, so the text holds no console calls and compares as plain text.
    Result(JsonContainer(result)).write(out, Color(false), indent);
    return out.str();
}

TEST(ResultTest, WrittenParts)
{
    struct Case {
        const char* name;
        std::string result;
        int indent;
        std::string expected;
    };
    // Error lines after the first get two more spaces of indent; blank error lines inside are
    // dropped, but a final line end leaves one indented empty line, as in the " Error: a" case. In
    // "all three parts" the inner "\r" stays while the text's final "\r\n" leaves none, a nested
    // object is written under its key two spaces deeper and followed by an empty line, and null
    // becomes "NULL".
    const Case cases[] = {
        {"output only", R"({"_output":"hello\n"})", 2, "  STDOUT:\n    hello\n"},
        {"error lines", R"({"_error":{"msg":"line1\nline2","kind":"k"}})", 0, "Error: line1\n  line2\n"},
        {"error with blank lines and a final line end", R"({"_error":{"msg":"a\n\n\nb\n"}})", 1,
         " Error: a\n   b\n   \n"},
        {"error starting with a line end", R"({"_error":{"msg":"\nb"}})", 0, "Error: \n  b\n"},
        {"error is a string", R"({"_error":"broken","x":1})", 0, "x : 1\n"},
        {"output is a number", R"({"_output":5})", 0, ""},
        {"results only", R"({"answer":42})", 4, "    answer : 42\n"},
        {"empty", "{}", 4, ""},
        {"output of line ends only", R"({"_output":"\r\n\n"})", 0, ""},
        {"all three parts", R"({"_output":"one\r\n\ntwo\r\n","b":{"c":null},"_error":{"msg":"bad"},"a":"x"})", 2,
         "  Error: bad\n"
         "  b : \n"
         "    c : NULL\n"
         "\n"
         "  a : x\n"
         "  STDOUT:\n"
         "    one\r\n"
         "    two\n"},
        {"output is written byte for byte", R"({"_output":"100% {1} \\t\u00e9\n"})", 0, "STDOUT:\n  100% {1} \\t\xC3\xA9\n"},
        {"not an object", "null", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(c.result, c.indent), c.expected);
    }
}

TEST(ResultTest, Accessors)
{
    const Result full(JsonContainer(R"({"_output":"o","a":1,"_error":{"msg":"e"},"n":null,"b":[true]})"));
    EXPECT_TRUE(full.has_error());
    EXPECT_TRUE(full.has_output());
    EXPECT_EQ(full.error(), "e");
    EXPECT_EQ(full.output(), "o");
    // The two underscore keys are removed and the others keep their order.
    EXPECT_EQ(full.standard_results().toString(), R"({"a":1,"n":null,"b":[true]})");

    // A number in "_output" or "_error.msg" counts as no output and no error.
    const Result odd(JsonContainer(R"({"_output":5,"_error":{"msg":7}})"));
    EXPECT_FALSE(odd.has_error());
    EXPECT_FALSE(odd.has_output());
    EXPECT_EQ(odd.error(), "");
    EXPECT_EQ(odd.output(), "");
    EXPECT_EQ(odd.standard_results().toString(), "{}");
}

TEST(ResultTest, ErrorLinesAreRedAndTheRestPlain)
{
    // The trace shows each flush and console call between the written text, so the wrapping of
    // each error line can be compared.
    testing::console_trace console;
    Result(JsonContainer(R"({"_error":{"msg":"line1\nline2"},"_output":"out"})"))
        .write(console.stream, Color(true), 2);
    // Each error line is wrapped on its own, after its indent; the STDOUT part gets no console
    // calls.
    EXPECT_EQ(console.trace,
              "  <flush><0C>Error: line1<flush><07>\n"
              "    <flush><0C>line2<flush><07>\n"
              "  STDOUT:\n"
              "    out\n");
}

TEST(ResultTest, ColourOffMakesNoConsoleCall)
{
    stoutkit::platform::testing::recording_console console;
    std::ostringstream out;
    Result(JsonContainer(R"({"_error":{"msg":"bad"},"_output":"out","a":1})")).write(out, Color(false), 0);
    EXPECT_EQ(out.str(), "Error: bad\na : 1\nSTDOUT:\n  out\n");
    EXPECT_TRUE(console.calls.empty());
}

TEST(ResultTest, FreeWritersTakeTheirTextAsIs)
{
    std::ostringstream out;
    const Color off(false);
    // An empty error, an empty object and line ends only each write nothing.
    write_error(out, off, "", 2);
    write_json_results(out, off, JsonContainer("{}"), 2);
    write_stdout(out, off, "\n\r\n", 2);
    EXPECT_EQ(out.str(), "");
    write_error(out, off, "e1\ne2", 0);
    write_stdout(out, off, "s1\n\ns2", 0);
    EXPECT_EQ(out.str(), "Error: e1\n  e2\nSTDOUT:\n  s1\n  s2\n");
}

}  // namespace
}}  // namespace DeployerClient::Task
