/*
 * Tests of reading JSON text into a JsonContainer and of copying containers. The parse cases fix
 * which texts are accepted, with the type and compact text each one gives, and which are rejected
 * with data_parse_error "invalid json": trailing content, comments, non-finite literals, numbers
 * beyond a double, and nesting deeper than 512 levels. The copy cases check that copy
 * construction, construction from a temporary and assignment give independent deep copies, that
 * building from a rapidjson value copies its strings, and that moving a value out of another
 * container leaves null in its place.
 */
#include "lib/stoutkit/json_container/json_container.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace stoutkit::json_container;

namespace {

// Puts depth copies of open, then inner, then depth copies of close, so nested("[", "1", "]", 2)
// gives "[[1]]"; reserving the final size first avoids repeated growth at 100000 levels.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, size_t depth)
{
    std::string text;
    text.reserve(depth * (open.size() + close.size()) + inner.size());
    for (size_t i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (size_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

}  // namespace

TEST(JsonParse, AcceptsExactlyOneValueOfAnyType)
{
    struct Case {
        std::string text;
        DataType type;
        const char* compact;
    };
    // 18446744073709551615 is the largest uint64 value and stays Int; one more becomes a Double,
    // written with the digits of its nearest double.
    const Case cases[] = {
        {" {\n\t\"a\" : [ 1 , 2.5 ],\r\n \"b\" : {} } \n", DataType::Object, R"({"a":[1,2.5],"b":{}})"},
        {"[1,2]", DataType::Array, "[1,2]"},
        {"3", DataType::Int, "3"},
        {"-3e2", DataType::Double, "-300.0"},
        {"18446744073709551615", DataType::Int, "18446744073709551615"},
        {"18446744073709551616", DataType::Double, "18446744073709553000.0"},
        {R"("s")", DataType::String, R"("s")"},
        {"true", DataType::Bool, "true"},
        {"false", DataType::Bool, "false"},
        {"null", DataType::Null, "null"},
        {R"("\u00e9\ud83d\ude00")", DataType::String, "\"\xc3\xa9\xf0\x9f\x98\x80\""},
        // The text ends at the first NUL byte.
        {std::string("{\"a\":1}\0garbage", 15), DataType::Object, R"({"a":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonContainer json(c.text);
        EXPECT_EQ(c.type, json.type());
        EXPECT_EQ(c.compact, json.toString());
    }
}

TEST(JsonParse, RejectsEverythingElse)
{
    // Rejected: empty or blank text, a leading NUL, more than one value, trailing commas, unquoted
    // names, comments, NaN and Infinity, single quotes, a leading zero, numbers beyond a double, a
    // bad escape, and truncated or unbalanced text.
    const std::string cases[] = {
        "",
        " \t\r\n",
        std::string("\0{}", 3),
        "{} {}",
        "1 2",
        "{},",
        R"({"a":1,})",
        "[1,]",
        R"({"a" 1})",
        "{a:1}",
        "// comment\n{}",
        "/* comment */{}",
        "NaN",
        "Infinity",
        "-Infinity",
        "'single'",
        "01",
        "1e400",
        // Within the reader's exponent limit, but beyond the largest double all the same.
        "92233720368547758070e300",
        R"({"a":[-200000000000000000042E295]})",
        R"("unterminated)",
        R"("\x")",
        "tru",
        "[",
        "}",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW_EXACT(JsonContainer{text}, data_parse_error, "invalid json");
    }
}

// The largest and smallest magnitudes a double holds are read, and written back whole.
TEST(JsonParse, NumbersAtTheLimitsOfADoubleAreKept)
{
    // The last number is 1 shifted 23 places right and then 331 left, which equals 1e308 and is
    // written back in that form.
    const JsonContainer json("[1.7976931348623157e308,-1.7976931348623157e308,5e-324,"
                             "0.00000000000000000000001e331]");
    EXPECT_EQ(json.toString(), "[1.7976931348623157e308,-1.7976931348623157e308,5e-324,1e308]");
}

TEST(JsonParse, ErrorsShareTheDataErrorBase)
{
    try {
        // The parse error is caught through its base data_error, so a handler for data_error also
        // sees parse failures.
        JsonContainer{"{"};
        FAIL() << "no exception";
    } catch (const data_error& error) {
        EXPECT_STREQ("invalid json", error.what());
    }
}

TEST(JsonParse, RepeatedMemberNamesAreKeptAndTheFirstIsFound)
{
    JsonContainer json(R"({"a":1,"b":true,"a":2})");
    // size and keys count each repeated name, while get, type and set act on the first a and leave
    // the later value 2.
    EXPECT_EQ(3u, json.size());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a"}), json.keys());
    EXPECT_EQ(1, json.get<int>("a"));
    EXPECT_EQ(DataType::Int, json.type("a"));

    json.set<int>("a", 5);
    EXPECT_EQ(R"({"a":5,"b":true,"a":2})", json.toString());
}

TEST(JsonParse, NestingUpTo512LevelsIsAccepted)
{
    // Exactly 512 levels read and write back unchanged, and a container nested that deep can be
    // copied.
    const JsonContainer arrays(nested("[", "1", "]", 512));
    EXPECT_EQ(nested("[", "1", "]", 512), arrays.toString());

    const JsonContainer objects(nested(R"({"a":)", "null", "}", 512));
    const JsonContainer copy(objects);
    EXPECT_EQ(objects.toString(), copy.toString());

    // Brackets inside strings do not nest.
    const std::string brackets(100000, '[');
    // The 100000 brackets sit inside a string, so they add no nesting at all.
    const JsonContainer text("[\"" + brackets + "\"]");
    EXPECT_EQ(brackets, text.get<std::string>(0));
}

TEST(JsonParse, DeeperNestingIsRejectedWithoutExhaustingTheStack)
{
    // 513 levels of arrays or objects exceed the limit; 257 pairs of [{ make 514 levels; the
    // 100000-level texts, one of them never closed, are rejected in the same way.
    const std::string cases[] = {
        nested("[", "", "]", 513),
        nested(R"({"a":)", "1", "}", 513),
        nested(R"([{"a":)", "1", "}]", 257),
        nested("[", "", "]", 100000),
        nested(R"({"k":)", "{}", "}", 100000),
        nested("[", "", "", 100000),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text.substr(0, 20) + "... of " + std::to_string(text.size()) + " bytes");
        EXPECT_THROW_EXACT(JsonContainer{text}, data_parse_error, "invalid json");
    }
}

TEST(JsonCopy, CopiesAreDeepAndIndependent)
{
    JsonContainer original(R"({"a":{"b":"text"},"c":[1,2]})");
    const std::string before = original.toString();

    JsonContainer copy(original);
    copy.set<std::string>({"a", "b"}, "changed");
    EXPECT_EQ(before, original.toString());

    // A temporary is copied too; its document stays intact.
    JsonContainer moved_from(original);
    // Construction from a temporary copies it, so moved_from still prints the same text
    // afterwards.
    const JsonContainer from_temporary(std::move(moved_from));
    EXPECT_EQ(before, moved_from.toString());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(before, from_temporary.toString());

    JsonContainer assigned;
    assigned = original;
    original.set<int>("c", 3);
    EXPECT_EQ(before, assigned.toString());

    JsonContainer& self = assigned;
    // Assigning a container to itself leaves its content unchanged.
    assigned = self;
    EXPECT_EQ(before, assigned.toString());
}

TEST(JsonCopy, FromARapidJsonValueCopiesEveryString)
{
    json_document source(rapidjson::kObjectType);
    // StringRef makes the values point at these local arrays rather than copy them, so changing
    // the arrays afterwards shows whether the container holds its own copies.
    char name[] = "key";
    char text[] = "value";
    json_value member_name(rapidjson::StringRef(name));
    json_value member_value(rapidjson::StringRef(text));
    source.AddMember(member_name, member_value, source.GetAllocator());

    const JsonContainer json(static_cast<const json_value&>(source));
    name[0] = 'X';
    text[0] = 'X';
    EXPECT_EQ(R"({"key":"value"})", json.toString());
    EXPECT_EQ(R"({"key":"value"})", valueToString(json.getRaw()));
}

TEST(JsonCopy, FromAValueOfAnotherContainerTakesItOver)
{
    JsonContainer reply(R"({"items":[{"name":"a","tags":["x","y"]},{"name":"b"}]})");
    auto& items = reply.getRaw()["items"];

    // Moving from the raw value hands it over to the new container, and the reply keeps null in
    // its place.
    const JsonContainer first(std::move(items[0]));
    EXPECT_EQ(R"({"name":"a","tags":["x","y"]})", first.toString());
    // The value has left the reply, which stays a valid document.
    EXPECT_EQ(R"({"items":[null,{"name":"b"}]})", reply.toString());

    const JsonContainer scalar(std::move(items[1]["name"]));
    EXPECT_EQ(R"("b")", scalar.toString());
    EXPECT_EQ(R"({"items":[null,{"name":null}]})", reply.toString());
}
