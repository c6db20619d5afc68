/*
 * Tests of the container's three text forms: compact text from toString, indented JSON from
 * toPrettyJson with a chosen indent width, and a listing for people from toPrettyString with a
 * left padding. Each test builds a container from JSON text or through set calls and compares the
 * exact output, covering escapes, number formats, output that stops at a non-finite number, and
 * repeated member names.
 */
#include "lib/stoutkit/json_container/json_container.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace stoutkit::json_container;

TEST(JsonText, CompactText)
{
    EXPECT_EQ("{}", JsonContainer().toString());

    JsonContainer json;
    json.set<std::string>("s", "q\"b\\t\tc\x01/\x7f\xc3\xa9\b\f\n\r\x1f");
    json.set<double>("d", 2.0);
    json.set<int>("i", 2);
    json.set<double>("f", 0.1);
    json.set<double>("e", 1e300);
    // A whole double keeps its decimal point (2.0) where the int stays 2, and 1e300 keeps its
    // exponent form.
    EXPECT_EQ("{\"s\":\"q\\\"b\\\\t\\tc\\u0001/\x7f\xc3\xa9\\b\\f\\n\\r\\u001F\","
              "\"d\":2.0,\"i\":2,\"f\":0.1,\"e\":1e300}",
              json.toString());
    EXPECT_EQ("2.0", json.toString("d"));
    // valueToString takes a raw value directly, here a one-byte string built with an explicit
    // length.
    EXPECT_EQ("\"\\u0001\"", valueToString(json_value("\x01", 1, json_document(rapidjson::kObjectType).GetAllocator())));
}

TEST(JsonText, NotANumberCutsTheTextShort)
{
    JsonContainer json(R"({"a":[1]})");
    json.set<double>("b", std::numeric_limits<double>::quiet_NaN());
    json.set<int>("c", 3);
    // A NaN stops the text at that member's value; what was written before it is returned, and the
    // later member c never appears.
    EXPECT_EQ(R"({"a":[1],"b":)", json.toString());
    EXPECT_EQ("{\n  \"a\": [\n    1\n  ],\n  \"b\": ", json.toPrettyJson(2));

    // Infinity inside an array also cuts the text, after the elements before it.
    json.set<std::vector<double>>("b", {1.5, std::numeric_limits<double>::infinity()});
    EXPECT_EQ(R"({"a":[1],"b":[1.5,)", json.toString());
}

TEST(JsonText, IndentedText)
{
    EXPECT_EQ("{\n    \"a\": []\n}", JsonContainer(R"({"a":[]})").toPrettyJson(4));
    EXPECT_EQ("{}", JsonContainer().toPrettyJson(4));
    EXPECT_EQ("\"s\"", JsonContainer("\"s\"").toPrettyJson(4));

    const JsonContainer json(R"({"a":1,"b":{"c":[1,{}],"d":2.0},"e":"x"})");
    EXPECT_EQ(R"({
  "a": 1,
  "b": {
    "c": [
      1,
      {}
    ],
    "d": 2.0
  },
  "e": "x"
})",
              json.toPrettyJson(2));
    // An indent width of 0 still breaks lines but puts no spaces before members.
    EXPECT_EQ("{\n\"a\": [\n1\n]\n}", JsonContainer(R"({"a":[1]})").toPrettyJson(0));
}

TEST(JsonText, ListingForPeople)
{
    const JsonContainer json(R"({"a":1,"b":{"c":"x","d":[1,2]},"e":{},"f":null,"g":2.5,"h":true})");
    // Members get four spaces by default, and nested members two more; each nested object is
    // followed by an empty line; an empty object prints {} with no padding; null prints NULL,
    // doubles six decimals and arrays compact text.
    EXPECT_EQ("    a : 1\n"
              "    b : \n"
              "      c : x\n"
              "      d : [1,2]\n"
              "\n"
              "    e : \n"
              "{}\n"
              "    f : NULL\n"
              "    g : 2.500000\n"
              "    h : true\n",
              json.toPrettyString());
    EXPECT_EQ(json.toPrettyString(), json.toPrettyString(DEFAULT_LEFT_PADDING));

    struct Case {
        const char* text;
        size_t padding;
        const char* expected;
    };
    // A document that is not an object, or an empty object, prints as compact JSON with no
    // padding; for a repeated name the third case lists a : 1, the value of the first a.
    const Case cases[] = {
        {"{}", 4, "{}"},
        {"[]", 4, "[]"},
        {"[1,2]", 4, "[1,2]"},
        {"\"s\"", 4, "\"s\""},
        {"null", 4, "null"},
        {R"({"a":"x"})", 0, "a : x\n"},
        {R"({"d":0.1,"n":null,"i":-5,"m":9223372036854775807})", 2,
         "  d : 0.100000\n  n : NULL\n  i : -5\n  m : 9223372036854775807\n"},
        {R"({"q\"n":"v\\w\"","b":false})", 1, " q\"n : v\\w\"\n b : false\n"},
        {R"({"a":1,"b":2,"a":3})", 0, "a : 1\nb : 2\na : 1\n"},
        {R"({"o":{"p":{"q":1}}})", 0, "o : \n  p : \n    q : 1\n\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, JsonContainer(c.text).toPrettyString(c.padding));
    }

    // 9223372036854775808 is one more than the largest int64 value, which the case above still
    // lists.
    EXPECT_THROW_EXACT(JsonContainer(R"({"u":9223372036854775808})").toPrettyString(), data_type_error,
                     "not an integer");
}

TEST(JsonText, ListingOfALargeObjectShowsTheFirstOfRepeatedNames)
{
    // Builds 40 members whose names repeat from i = 30 on; each line expects the first
    // occurrence's value, i % 30, so i = 35 lists k5 : 5.
    std::string text = "{";
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        text += "\"k" + std::to_string(i % 30) + "\":" + std::to_string(i) + ",";
        expected += "k" + std::to_string(i % 30) + " : " + std::to_string(i % 30) + "\n";
    }
    // Turns the trailing comma into the closing brace.
    text.back() = '}';
    EXPECT_EQ(expected, JsonContainer(text).toPrettyString(0));
}
