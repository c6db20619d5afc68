/*
 * Tests reading, inspecting and writing JsonContainer documents. readAs reads member "v" as one
 * requested type and turns the result, or a data_type_error message, into text, so table-driven
 * cases can compare plain strings. Each table value is wrapped as {"v":<value>} before parsing.
 * Other tests build a document, call get, getWithDefault, set, includes, size or type, and compare
 * toString output. Expected failures go to EXPECT_THROW_EXACT with an exception type and a
 * message.
 */
#include "lib/stoutkit/json_container/json_container.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stoutkit::json_container;

namespace {

// One enumerator per type that readAs can request; readAs's switch maps each one to a get<T>
// instantiation.
enum class Read { Bool, Int, LongLong, Double, String, Container, Strings, Bools, Ints, Doubles, Containers };

// Renders numbers as "<a,b>" through std::to_string, so {1,-2} gives "<1,-2>", {0.5} gives
// "<0.500000>" with six decimals, and an empty vector gives "<>".
template <typename T>
std::string join(const std::vector<T>& values)
{
    std::string text = "<";
    for (size_t i = 0; i < values.size(); ++i) {
        text += (i ? "," : "") + std::to_string(values[i]);
    }
    return text + ">";
}

// Strings are joined unquoted, so ["a","b"] renders as "<a,b>".
template <>
std::string join(const std::vector<std::string>& values)
{
    std::string text = "<";
    for (size_t i = 0; i < values.size(); ++i) {
        text += (i ? "," : "") + values[i];
    }
    return text + ">";
}

// Each container is rendered as its compact text, so [{"a":1},{}] gives "<{"a":1},{}>".
template <>
std::string join(const std::vector<JsonContainer>& values)
{
    std::string text = "<";
    for (size_t i = 0; i < values.size(); ++i) {
        text += (i ? "," : "") + values[i].toString();
    }
    return text + ">";
}

// Reads member "v" as the requested type and renders the result as text; a
// data_type_error becomes "!" and its message (any other exception fails the test).
std::string readAs(const JsonContainer& json, Read read)
{
    try {
        switch (read) {
            case Read::Bool: return json.get<bool>("v") ? "true" : "false";
            case Read::Int: return std::to_string(json.get<int>("v"));
            case Read::LongLong: return std::to_string(json.get<long long>("v"));
            case Read::Double: return std::to_string(json.get<double>("v"));
            case Read::String: return "'" + json.get<std::string>("v") + "'";
            case Read::Container: return json.get<JsonContainer>("v").toString();
            case Read::Strings: return join(json.get<std::vector<std::string>>("v"));
            case Read::Bools: {
                // std::vector<bool> is copied into ints so that join's std::to_string applies;
                // [true,false] renders as "<1,0>".
                const auto values = json.get<std::vector<bool>>("v");
                return join(std::vector<int>(values.begin(), values.end()));
            }
            case Read::Ints: return join(json.get<std::vector<int>>("v"));
            case Read::Doubles: return join(json.get<std::vector<double>>("v"));
            case Read::Containers: return join(json.get<std::vector<JsonContainer>>("v"));
        }
    } catch (const data_type_error& error) {
        return std::string("!") + error.what();
    }
    // Every listed enumerator returns inside the switch, so this is reached only for a value
    // outside the enumeration.
    return "?";
}

}  // namespace

// Null reads as each type's empty value, while every real mismatch throws. "3.0" is still not an
// integer, "3000000000" is too large for int but fits long long, and "9223372036854775808" is one
// past the signed 64-bit maximum.
TEST(JsonRead, ConvertsOnlyMatchingTypesAndNullToEmpty)
{
    struct Case {
        const char* value;
        Read read;
        std::string expected;
    };
    const Case cases[] = {
        {"true", Read::Bool, "true"},
        {"null", Read::Bool, "false"},
        {"0", Read::Bool, "!not a boolean"},
        {"-2147483648", Read::Int, "-2147483648"},
        {"null", Read::Int, "0"},
        {"3.5", Read::Int, "!not an integer"},
        {"3.0", Read::Int, "!not an integer"},
        {"3000000000", Read::Int, "!not an integer"},
        {"\"3\"", Read::Int, "!not an integer"},
        {"3000000000", Read::LongLong, "3000000000"},
        {"-9223372036854775808", Read::LongLong, "-9223372036854775808"},
        {"null", Read::LongLong, "0"},
        {"9223372036854775808", Read::LongLong, "!not an integer"},
        {"1.5", Read::LongLong, "!not an integer"},
        {"5.0", Read::Double, "5.000000"},
        {"null", Read::Double, "0.000000"},
        {"3", Read::Double, "!not a double"},
        {"\"a\\u0000b\"", Read::String, std::string("'a\0b'", 5)},
        {"\"x\"", Read::String, "'x'"},
        {"null", Read::String, "''"},
        {"1", Read::String, "!not a string"},
        {"\"x\"", Read::Container, "\"x\""},
        {"[1,{\"a\":2}]", Read::Container, "[1,{\"a\":2}]"},
        {"null", Read::Container, "{}"},
        {"[\"a\",\"b\"]", Read::Strings, "<a,b>"},
        {"null", Read::Strings, "<>"},
        {"[\"a\",null]", Read::Strings, "!not a string"},
        {"\"a\"", Read::Strings, "!not an array"},
        {"[true,false]", Read::Bools, "<1,0>"},
        {"[true,1]", Read::Bools, "!not a boolean"},
        {"[1,-2]", Read::Ints, "<1,-2>"},
        {"[1,2.0]", Read::Ints, "!not an integer"},
        {"{}", Read::Ints, "!not an array"},
        {"[0.5]", Read::Doubles, "<0.500000>"},
        {"[1]", Read::Doubles, "!not a double"},
        {"[{\"a\":1},{}]", Read::Containers, "<{\"a\":1},{}>"},
        {"null", Read::Containers, "<>"},
        {"[{},[]]", Read::Containers, "!not an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // For example, "3.5" becomes the text {"v":3.5}, and readAs reads member "v" from it.
        const JsonContainer json(std::string(R"({"v":)") + c.value + "}");
        EXPECT_EQ(c.expected, readAs(json, c.read));
    }
}

// A string root is not empty, because only an object or array without elements counts as empty. It
// has no keys and size 0, because size counts only members or elements.
TEST(JsonRead, ContainerOfAStringIsNotAnObject)
{
    const JsonContainer json(R"({"s":"text"})");
    const auto value = json.get<JsonContainer>("s");
    EXPECT_EQ(DataType::String, value.type());
    EXPECT_FALSE(value.empty());
    EXPECT_TRUE(value.keys().empty());
    EXPECT_EQ(0u, value.size());
}

TEST(JsonRead, NavigatesKeysPathsAndIndexes)
{
    const JsonContainer json(R"({"a":{"b":{"c":"deep"},"n":[10,{"x":1}]},"s":"str"})");
    EXPECT_EQ("deep", json.get<std::string>({"a", "b", "c"}));
    EXPECT_EQ(R"({"c":"deep"})", json.get<JsonContainer>({"a", "b"}).toString());
    // An empty path addresses the root itself, so the read gives back the whole document.
    EXPECT_EQ(json.toString(), json.get<JsonContainer>(std::vector<JsonContainerKey>{}).toString());
    EXPECT_EQ(DataType::Int, json.type({"a", "n"}, 0));
    EXPECT_EQ(DataType::Object, json.type(std::vector<JsonContainerKey>{"a", "n"}, 1));
    EXPECT_EQ(2u, json.size({"a", "n"}));
    // Size of a string member is 0, not the string's length.
    EXPECT_EQ(0u, json.size("s"));
    EXPECT_EQ(2u, json.size());

    const JsonContainer array(R"([{"k":1},"two"])");
    EXPECT_EQ(R"({"k":1})", array.get<JsonContainer>(0).toString());
    EXPECT_EQ("two", array.get<std::string>(1));
    EXPECT_EQ(DataType::String, array.type(1));
    // includes on an array root answers false instead of throwing.
    EXPECT_FALSE(array.includes("k"));
}

TEST(JsonRead, NavigationErrors)
{
    const JsonContainer json(R"({"a":{"b":1},"list":[1,2],"s":"x"})");
    const JsonContainer array("[1,2]");

    EXPECT_THROW_EXACT(json.get<int>("missing"), data_key_error, "unknown object entry with key: missing");
    // The key is echoed verbatim into the message, so a '%' appears as it is.
    EXPECT_THROW_EXACT(json.get<int>({"a", "100%"}), data_key_error, "unknown object entry with key: 100%");
    // "b" holds an integer, so stepping into it for "c" fails with a type error rather than a key
    // error.
    EXPECT_THROW_EXACT(json.get<int>({"a", "b", "c"}), data_type_error, "not an object");
    EXPECT_THROW_EXACT(json.size("missing"), data_key_error, "unknown object entry with key: missing");
    EXPECT_THROW_EXACT(json.toString("missing"), data_key_error, "unknown object entry with key: missing");
    // An index into an object root is rejected as not an array.
    EXPECT_THROW_EXACT(json.type(0), data_type_error, "not an array");
    EXPECT_THROW_EXACT(json.type("s", 0), data_type_error, "not an array");
    EXPECT_THROW_EXACT(json.type("list", 2), data_index_error, "array index out of bounds");

    EXPECT_THROW_EXACT(array.type(2), data_index_error, "array index out of bounds");
    EXPECT_THROW_EXACT(array.get<JsonContainer>(5), data_index_error, "array index out of bounds");
    // A key read on an array root fails with "not an object" in every form: key, path and both
    // getWithDefault overloads.
    EXPECT_THROW_EXACT(array.get<int>("a"), data_type_error, "not an object");
    EXPECT_THROW_EXACT(array.get<int>(std::vector<JsonContainerKey>{"a"}), data_type_error, "not an object");
    EXPECT_THROW_EXACT(array.getWithDefault<int>("a", 1), data_type_error, "not an object");
    EXPECT_THROW_EXACT(array.getWithDefault<int>(std::vector<JsonContainerKey>{"a"}, 1), data_type_error, "not an object");
}

// The default stands in only when the last member is missing. A null member still reads as the
// empty value, so the string read gives "" and the container read gives "{}", not the default.
TEST(JsonRead, DefaultStandsInOnlyForAMissingLastMember)
{
    const JsonContainer json(R"({"n":null,"i":7,"o":{"s":"x","z":null},"a":[]})");

    EXPECT_EQ(7, json.getWithDefault<int>("i", 1));
    EXPECT_EQ(1, json.getWithDefault<int>("missing", 1));
    EXPECT_EQ("", json.getWithDefault<std::string>("n", "default"));
    EXPECT_FALSE(json.getWithDefault<bool>("n", true));
    EXPECT_EQ("{}", json.getWithDefault<JsonContainer>("n", JsonContainer("[1]")).toString());
    EXPECT_EQ("[1]", json.getWithDefault<JsonContainer>("missing", JsonContainer("[1]")).toString());
    EXPECT_THROW_EXACT(json.getWithDefault<std::string>("i", ""), data_type_error, "not a string");

    EXPECT_EQ("x", json.getWithDefault<std::string>({"o", "s"}, "d"));
    EXPECT_EQ("d", json.getWithDefault<std::string>({"o", "missing"}, "d"));
    EXPECT_EQ("", json.getWithDefault<std::string>({"o", "z"}, "d"));
    // Only the last member may be missing: an absent first member of a path still throws.
    EXPECT_THROW_EXACT(json.getWithDefault<std::string>({"missing", "s"}, "d"), data_key_error,
                     "unknown object entry with key: missing");
    EXPECT_THROW_EXACT(json.getWithDefault<std::string>({"i", "s"}, "d"), data_type_error, "not an object");
    EXPECT_THROW_EXACT(json.getWithDefault<int>({"a", "s"}, 0), data_type_error, "not an object");

    // The empty path reads the root itself.
    EXPECT_EQ(json.toString(),
              json.getWithDefault<JsonContainer>(std::vector<JsonContainerKey>{}, JsonContainer()).toString());
    // The empty path reads the root object, and an object cannot be read as an integer, so the
    // default is not used.
    EXPECT_THROW_EXACT(json.getWithDefault<int>(std::vector<JsonContainerKey>{}, 0), data_type_error,
                     "not an integer");
}

TEST(JsonInspect, IncludesEmptyAndKeys)
{
    const JsonContainer json(R"({"a":{"b":1},"s":"x"})");
    EXPECT_TRUE(json.includes("a"));
    EXPECT_FALSE(json.includes("b"));
    EXPECT_TRUE(json.includes(std::vector<JsonContainerKey>{}));
    // includes never throws: {"s","x"} below uses a string as an intermediate step and simply
    // answers false.
    EXPECT_TRUE(json.includes({"a", "b"}));
    EXPECT_FALSE(json.includes({"a", "c"}));
    EXPECT_FALSE(json.includes({"s", "x"}));
    EXPECT_FALSE(json.includes({"a", "b", "c"}));

    struct Case {
        const char* text;
        bool empty;
        size_t key_count;
    };
    // Only the empty object and the empty array count as empty. An empty string, null and 0 are
    // not empty, and none of them has keys.
    const Case cases[] = {
        {"{}", true, 0}, {"[]", true, 0}, {"[1]", false, 0}, {"\"\"", false, 0},
        {"null", false, 0}, {"0", false, 0}, {R"({"a":1,"b":2})", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonContainer value(c.text);
        EXPECT_EQ(c.empty, value.empty());
        EXPECT_EQ(c.key_count, value.keys().size());
    }
}

TEST(JsonWrite, CreatesMissingMembersAsObjects)
{
    JsonContainer json;
    json.set<int>({"a", "b"}, 1);
    json.set<std::string>("s", "text");
    json.set<const char*>({"a", "c"}, "chars");
    json.set<bool>({"a", "d", "e"}, true);
    // 2.0 stays a double: it is written as "2.0", typed Double, and refused by get<int>.
    json.set<double>("f", 2.0);
    EXPECT_EQ(R"({"a":{"b":1,"c":"chars","d":{"e":true}},"s":"text","f":2.0})", json.toString());
    EXPECT_EQ(DataType::Double, json.type("f"));
    EXPECT_THROW_EXACT(json.get<int>("f"), data_type_error, "not an integer");

    // Replacing keeps the member's place.
    json.set<int>("a", 3);
    EXPECT_EQ(R"({"a":3,"s":"text","f":2.0})", json.toString());
}

TEST(JsonWrite, FailingWritesLeaveTheDocumentUnchanged)
{
    JsonContainer json(R"({"a":{"b":5},"list":[1]})");
    const std::string before = json.toString();
    const char* const path_error = "invalid key supplied; cannot navigate the provided path";
    EXPECT_THROW_EXACT(json.set<int>({"a", "b", "c"}, 1), data_key_error, path_error);
    // "list" is an array, so the path cannot be navigated, just as it cannot through the integer
    // "b" above.
    EXPECT_THROW_EXACT(json.set<int>({"list", "x"}, 1), data_key_error, path_error);
    EXPECT_EQ(before, json.toString());

    JsonContainer array("[1]");
    EXPECT_THROW_EXACT(array.set<int>("a", 1), data_key_error, "root is not a valid JSON object");
    EXPECT_THROW_EXACT(array.set<int>(std::vector<JsonContainerKey>{"a"}, 1), data_key_error, path_error);
    EXPECT_EQ("[1]", array.toString());
}

TEST(JsonWrite, EmptyPathReplacesTheRoot)
{
    JsonContainer json(R"({"a":1})");
    // After the root becomes the integer 42, a keyed write fails because the root is no longer an
    // object.
    json.set<int>(std::vector<JsonContainerKey>{}, 42);
    EXPECT_EQ(DataType::Int, json.type());
    EXPECT_EQ("42", json.toString());
    EXPECT_THROW_EXACT(json.set<int>("a", 1), data_key_error, "root is not a valid JSON object");

    json.set<JsonContainer>(std::vector<JsonContainerKey>{}, JsonContainer(R"({"b":[]})"));
    EXPECT_EQ(R"({"b":[]})", json.toString());
}

TEST(JsonWrite, ArraysAndContainers)
{
    JsonContainer json;
    json.set<std::vector<std::string>>("s", {"x", "y"});
    json.set<std::vector<bool>>(std::vector<JsonContainerKey>{"b"}, {true, false});
    json.set<std::vector<int>>("i", {1, -2});
    json.set<std::vector<double>>(std::vector<JsonContainerKey>{"d"}, {0.5, 2.0});
    json.set<std::vector<JsonContainer>>("c", {JsonContainer("[1]"), JsonContainer(), JsonContainer("\"t\"")});
    // An empty vector is written as [], not as null or {}.
    json.set<std::vector<std::string>>("e", {});
    EXPECT_EQ(R"({"s":["x","y"],"b":[true,false],"i":[1,-2],"d":[0.5,2.0],"c":[[1],{},"t"],"e":[]})",
              json.toString());

    JsonContainer inner(R"({"k":"v"})");
    json.set<JsonContainer>({"n", "m"}, inner);
    inner.set<int>("k", 1);
    // The argument is copied before "self" is added, so "self" holds the document as it was,
    // without a nested "self".
    json.set<JsonContainer>("self", json);
    EXPECT_EQ(R"({"k":"v"})", json.toString({"n", "m"}));
    EXPECT_EQ(R"({"k":"v"})", json.toString({"self", "n", "m"}));
    EXPECT_EQ(R"({"k":1})", inner.toString());
}
