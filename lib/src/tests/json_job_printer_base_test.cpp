/*
 * Tests JsonJobPrinterBase's JSON writer, which has two ways to build a document. One prints a
 * whole value at once in a padding style. The other streams a document with start, simple-value
 * and end calls that keep a nesting level. The tests check every padding style, that output parses
 * back to the same value, that key and byte escaping and number text match the document's own
 * toString, and that repeated names show the first value. They also check that the text-printing
 * calls write nothing and that misplaced calls throw logic_error before writing.
 */
#include "lib/src/json_job_printer_base.hpp"

#include "lib/stoutkit/json_container/json_container.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace DeployerClient {
namespace {

using stoutkit::json_container::JsonContainer;
using Style = JsonJobPrinterBase::PaddingStyle;
using Type = JsonJobPrinterBase::ComplexValueType;

// Exposes the protected writer members so the tests can call them directly.
class JsonPrinter : public JsonJobPrinterBase {
public:
    JsonPrinter() : JobPrinterBase(out) {}

    using JsonJobPrinterBase::endCurrentComplexValue;
    using JsonJobPrinterBase::nestingLevel;
    using JsonJobPrinterBase::printComplexValue;
    using JsonJobPrinterBase::printSimpleValue;
    using JsonJobPrinterBase::startNewComplexValue;

    std::ostringstream out;
};

JsonContainer json(const std::string& text) { return JsonContainer(text); }

TEST(JsonJobPrinterBaseTest, ComplexValueInEachPaddingStyle)
{
    struct Case {
        Style style;
        std::string expected;
    };
    // None is compact, and Space adds a space after each colon and comma. Newline puts each member
    // on its own line, indented two spaces per level, and even an empty object gets a line for its
    // closing brace. CommaLine puts each comma on its own line at the members' indent.
    const Case cases[] = {
        {Style::None, R"({"a":1,"b":[true,null],"c":{"d":"x"},"e":{}})"},
        {Style::Space, R"({"a": 1, "b": [true, null], "c": {"d": "x"}, "e": {}})"},
        {Style::Newline,
         "{\n"
         "  \"a\": 1,\n"
         "  \"b\": [\n"
         "    true,\n"
         "    null\n"
         "  ],\n"
         "  \"c\": {\n"
         "    \"d\": \"x\"\n"
         "  },\n"
         "  \"e\": {\n"
         "  }\n"
         "}"},
        {Style::CommaLine,
         "{\n"
         "  \"a\": 1\n"
         "  ,\n"
         "  \"b\": [\n"
         "    true\n"
         "    ,\n"
         "    null\n"
         "  ]\n"
         "  ,\n"
         "  \"c\": {\n"
         "    \"d\": \"x\"\n"
         "  }\n"
         "  ,\n"
         "  \"e\": {\n"
         "  }\n"
         "}"},
    };
    const auto value = json(R"({"a":1,"b":[true,null],"c":{"d":"x"},"e":{}})");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        JsonPrinter printer;
        printer.printComplexValue(value, c.style);
        EXPECT_EQ(printer.out.str(), c.expected);
        // Whatever the style, the text must parse back to the same value.
        EXPECT_EQ(JsonContainer(printer.out.str()).toString(), value.toString());
        // A whole value printed at once leaves the nesting level where it started.
        EXPECT_EQ(printer.nestingLevel(), 0u);
    }
}

TEST(JsonJobPrinterBaseTest, ScalarsAndArraysAtTheTopLevel)
{
    JsonPrinter scalar;
    // A scalar is written as itself, with no padding in any style.
    scalar.printComplexValue(json(R"("x")"), Style::Newline);
    EXPECT_EQ(scalar.out.str(), R"("x")");

    JsonPrinter array;
    array.printComplexValue(json(R"([1,[],{"k":null}])"), Style::Space);
    EXPECT_EQ(array.out.str(), R"([1, [], {"k": null}])");
}

TEST(JsonJobPrinterBaseTest, StreamedDocumentOfARun)
{
    // Opened with the job, one element per node, closed by the footer.
    JsonPrinter p;
    EXPECT_EQ(p.nestingLevel(), 0u);
    // With no key, this opens the top-level object at level 1. The "items" array then makes the
    // level 2.
    p.startNewComplexValue(Style::Newline);
    p.printSimpleValue("job_id", json(R"("81")"), Style::Newline);
    p.printSimpleValue("target", json("null"), Style::Newline);
    p.startNewComplexValue("items", Type::Array, Style::Newline);
    EXPECT_EQ(p.nestingLevel(), 2u);
    // Each element's style decides how it is separated from the one before. In CommaLine, the
    // comma goes on its own line, and the first element has none.
    p.startNewComplexValue(Style::CommaLine);
    p.printSimpleValue("name", json(R"("web01")"), Style::Newline);
    p.printSimpleValue("noop", json("false"), Style::Space);
    // Members in Space style stay on the line of the previous member after ", ". A Newline member
    // such as "report" starts a new indented line.
    p.startNewComplexValue("metrics", Style::Space);
    p.printSimpleValue("failed", json("0"), Style::Space);
    p.printSimpleValue("changed", json("2"), Style::Space);
    p.endCurrentComplexValue(Style::Space);
    p.printSimpleValue("report", json(R"("/reports/web01/81")"), Style::Newline);
    // Ending in Newline style puts the closing bracket on its own line at the parent's indent.
    p.endCurrentComplexValue(Style::Newline);
    p.startNewComplexValue(Style::CommaLine);
    p.printSimpleValue("name", json(R"("web02")"), Style::Newline);
    p.printComplexValue("results", json(R"({"a":[1]})"), Style::Space);
    p.endCurrentComplexValue(Style::Newline);
    p.endCurrentComplexValue(Style::Newline);
    p.printSimpleValue("state", json(R"("stopped")"), Style::Newline);
    p.endCurrentComplexValue(Style::Newline);
    EXPECT_EQ(p.nestingLevel(), 0u);

    const std::string expected =
        "{\n"
        "  \"job_id\": \"81\",\n"
        "  \"target\": null,\n"
        "  \"items\": [\n"
        "    {\n"
        "      \"name\": \"web01\", \"noop\": false, \"metrics\": {\"failed\": 0, \"changed\": 2},\n"
        "      \"report\": \"/reports/web01/81\"\n"
        "    }\n"
        "    ,\n"
        "    {\n"
        "      \"name\": \"web02\", \"results\": {\"a\": [1]}\n"
        "    }\n"
        "  ],\n"
        "  \"state\": \"stopped\"\n"
        "}";
    EXPECT_EQ(p.out.str(), expected);
    EXPECT_NO_THROW(JsonContainer(p.out.str()));
}

TEST(JsonJobPrinterBaseTest, EmptyValuesClosedWithNewline)
{
    JsonPrinter object;
    object.startNewComplexValue(Style::Newline);
    // Even with no members, Newline style closes on a new line.
    object.endCurrentComplexValue(Style::Newline);
    EXPECT_EQ(object.out.str(), "{\n}");

    JsonPrinter items;
    items.startNewComplexValue(Style::Newline);
    items.startNewComplexValue("items", Type::Array, Style::Newline);
    items.endCurrentComplexValue(Style::Newline);
    items.endCurrentComplexValue(Style::Newline);
    EXPECT_EQ(items.out.str(), "{\n  \"items\": [\n  ]\n}");
}

TEST(JsonJobPrinterBaseTest, KeysAreEscapedAsJsonStrings)
{
    JsonPrinter p;
    p.startNewComplexValue(Style::None);
    p.printSimpleValue("say \"hi\"\\\n", json("1"), Style::None);
    p.printComplexValue("\x01", json(R"({"q\"":2})"), Style::None);
    // The explicit length 4 keeps the NUL and the bytes after it in the key.
    p.printSimpleValue(std::string("a\0\xc3\xa9", 4), json("3"), Style::None);
    p.endCurrentComplexValue(Style::None);
    EXPECT_EQ(p.out.str(), R"({"say \"hi\"\\\n":1,"\u0001":{"q\"":2},"a\u0000é":3})");
}

TEST(JsonJobPrinterBaseTest, ValuesAreWrittenAsTheDocumentWritesThem)
{
    // Strings with and without bytes to escape, numbers of every kind, and objects large
    // and small: in the None style the text is the document's own compact text.
    std::string large = R"({"k0":0)";
    // Builds an object of 40 members alongside the small ones.
    for (int i = 1; i < 40; ++i) {
        large += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    }
    large += "}";
    const std::string documents[] = {
        R"({"plain":"node-01.example.test/x y","quote":"a\"b","slash":"a\\b","tab":"a\tb"})",
        R"({"control":"\u0001\u001f","utf8":"caf\u00e9 \u20ac","del":"\u007f","empty":""})",
        R"({"int":-7,"big":18446744073709551615,"min":-9223372036854775808,"double":2.0,"frac":0.25})",
        R"([[],{},[null,true,false],{"a":{"b":[1,{"c":null}]}}])",
        large,
    };
    for (const auto& text : documents) {
        SCOPED_TRACE(text);
        JsonPrinter printer;
        const JsonContainer document(text);
        printer.printComplexValue(document, Style::None);
        // In None style, a whole value gives exactly the document's own compact text.
        EXPECT_EQ(printer.out.str(), document.toString());

        JsonPrinter raw;
        raw.startNewComplexValue(Style::None);
        // The raw value is accepted by both the complex and the simple call and gives the same
        // text.
        raw.printComplexValue("v", document.getRaw(), Style::None);
        raw.printSimpleValue("w", document.getRaw(), Style::None);
        raw.endCurrentComplexValue(Style::None);
        EXPECT_EQ(raw.out.str(), "{\"v\":" + document.toString() + ",\"w\":" + document.toString() + "}");
    }
}

TEST(JsonJobPrinterBaseTest, EveryByteIsEscapedAsTheDocumentEscapesIt)
{
    // Each byte value at each place of a text longer than a machine word, and as a key.
    for (int byte = 0; byte < 256; ++byte) {
        for (size_t place = 0; place < 19; ++place) {
            std::string text(19, 'a');
            text[place] = static_cast<char>(byte);
            JsonContainer document;
            document.set<std::string>("s", text);
            // The same text is also used as a key, so key escaping is checked too.
            document.set<int>(text, 1);

            JsonPrinter printer;
            printer.printComplexValue(document, Style::None);
            // ASSERT stops at the first mismatch instead of reporting up to 256 × 19 = 4864
            // failures.
            ASSERT_EQ(printer.out.str(), document.toString()) << "byte " << byte << " at " << place;
        }
    }
}

TEST(JsonJobPrinterBaseTest, RepeatedNamesShowTheFirstValue)
{
    // As a look-up by name finds it, in small objects and in large ones alike.
    std::string large = R"({"a":1)";
    for (int i = 0; i < 20; ++i) {
        large += ",\"f" + std::to_string(i) + "\":0";
    }
    large += R"(,"a":2})";
    std::string expected = R"({"a":1)";
    for (int i = 0; i < 20; ++i) {
        expected += ",\"f" + std::to_string(i) + "\":0";
    }
    expected += R"(,"a":1})";

    // Each occurrence of a repeated name is written with the first occurrence's value, in the
    // small case and in the 22-member case.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"a":{"x":1},"b":null,"a":[2]})", R"({"a":{"x":1},"b":null,"a":{"x":1}})"},
        {large, expected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        JsonPrinter printer;
        printer.printComplexValue(json(c.first), Style::None);
        EXPECT_EQ(printer.out.str(), c.second);
    }
}

TEST(JsonJobPrinterBaseTest, TextOutputWritesNothing)
{
    JsonPrinter p;
    p.print("a");
    p.print(std::string("b"));
    // Coloured text is dropped too, like every print, println and flush call on a JSON printer.
    p.print(Color::colored_string("c", ColorCode::Red));
    p.println("d");
    p.println(std::string("e"));
    p.println(Color::colored_string("f", ColorCode::Red));
    p.flush();
    EXPECT_EQ(p.out.str(), "");
}

TEST(JsonJobPrinterBaseTest, MisuseThrowsBeforeWriting)
{
    JsonPrinter p;
    // Before any top-level value, keyed calls and end each throw, and nothing is written.
    EXPECT_THROW(p.printSimpleValue("key", json("1"), Style::Newline), std::logic_error);
    EXPECT_THROW(p.startNewComplexValue("key", Style::Newline), std::logic_error);
    EXPECT_THROW(p.endCurrentComplexValue(Style::Newline), std::logic_error);
    EXPECT_EQ(p.out.str(), "");

    p.startNewComplexValue(Style::None);
    // Inside an object, an unkeyed value or array is refused. Inside an array, a keyed value is
    // refused.
    EXPECT_THROW(p.printSimpleValue(json("1"), Style::Newline), std::logic_error);
    EXPECT_THROW(p.startNewComplexValue(Type::Array, Style::Newline), std::logic_error);
    p.startNewComplexValue("list", Type::Array, Style::None);
    EXPECT_THROW(p.printSimpleValue("key", json("1"), Style::Newline), std::logic_error);
    p.endCurrentComplexValue(Style::None);
    p.endCurrentComplexValue(Style::None);
    // Ending past the top level throws, so the output holds only what the accepted calls wrote.
    EXPECT_THROW(p.endCurrentComplexValue(Style::None), std::logic_error);
    EXPECT_EQ(p.out.str(), R"({"list":[]})");
}

}  // namespace
}  // namespace DeployerClient
