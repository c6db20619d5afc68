// The JSON document read from outside text: parsing, typed reads by key, path and index,
// the three text forms, and the compact and indented texts parsed back to a document equal
// to the first (json_equal.hpp).

#include "fuzz/fuzz_support.hpp"
#include "fuzz/json_equal.hpp"

#include "lib/stoutkit/json_container/json_container.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace stoutkit::json_container;

// Every typed read of one address; a read either gives a value or throws a data_error.
template <typename Address>
void readAll(const JsonContainer& doc, const Address& address)
{
    auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const data_error&) {
        }
    };
    attempt([&] { doc.get<bool>(address); });
    attempt([&] { doc.get<int>(address); });
    attempt([&] { doc.get<long long>(address); });
    attempt([&] { doc.get<double>(address); });
    attempt([&] { doc.get<std::string>(address); });
    attempt([&] { doc.get<JsonContainer>(address); });
    attempt([&] { doc.get<std::vector<std::string>>(address); });
    attempt([&] { doc.get<std::vector<bool>>(address); });
    attempt([&] { doc.get<std::vector<int>>(address); });
    attempt([&] { doc.get<std::vector<double>>(address); });
    attempt([&] { doc.get<std::vector<JsonContainer>>(address); });
    attempt([&] { doc.type(address); });
    attempt([&] { doc.size(address); });
    attempt([&] { doc.toString(address); });
    attempt([&] { doc.getWithDefault<std::string>(address, std::string("default")); });
    attempt([&] { doc.getWithDefault<int>(address, 7); });
    attempt([&] { doc.getWithDefault<JsonContainer>(address, JsonContainer()); });
    doc.includes(address);
}

void readElements(const JsonContainer& doc)
{
    const size_t count = doc.type() == DataType::Array ? doc.size() : 0;
    // One past the end as well: it must throw, not read.
    for (size_t i = 0; i <= count && i < 8; ++i) {
        try {
            doc.type(i);
            doc.get<JsonContainer>(i);
        } catch (const data_error&) {
        }
    }
}

// The members of the root, then paths of two names into the first few object members.
void readMembers(const JsonContainer& doc)
{
    const auto names = doc.keys();
    TARVIK_FUZZ_CHECK(doc.type() == DataType::Object || names.empty());
    for (size_t i = 0; i < names.size() && i < 8; ++i) {
        readAll(doc, JsonContainerKey(names[i]));
        TARVIK_FUZZ_CHECK(doc.includes(JsonContainerKey(names[i])));
        try {
            doc.type(JsonContainerKey(names[i]), 0);
        } catch (const data_error&) {
        }
        if (doc.type(JsonContainerKey(names[i])) == DataType::Object) {
            const auto inner = doc.get<JsonContainer>(JsonContainerKey(names[i]));
            for (const auto& name : inner.keys()) {
                readAll(doc, std::vector<JsonContainerKey>{names[i], name});
                break;
            }
        }
    }
    readAll(doc, JsonContainerKey("missing member"));
    readAll(doc, std::vector<JsonContainerKey>{});
    readAll(doc, std::vector<JsonContainerKey>{"missing", "member"});
}

// Writing by path and by key: either it works and the value reads back, or it fails and
// leaves the document as it was.
void writeBack(const JsonContainer& doc)
{
    JsonContainer copy(doc);
    const std::string before = copy.toString();
    try {
        copy.set<int>(std::vector<JsonContainerKey>{"a", "b"}, 5);
        TARVIK_FUZZ_CHECK(copy.get<int>(std::vector<JsonContainerKey>{"a", "b"}) == 5);
    } catch (const data_key_error&) {
        TARVIK_FUZZ_CHECK(copy.toString() == before);
    }
    JsonContainer other(doc);
    try {
        other.set<std::string>("x", "y");
        TARVIK_FUZZ_CHECK(other.get<std::string>("x") == "y");
    } catch (const data_key_error&) {
        TARVIK_FUZZ_CHECK(other.toString() == doc.toString());
    }
    TARVIK_FUZZ_CHECK(tarvik_fuzz::same_json(doc.getRaw(), JsonContainer(doc).getRaw()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = tarvik_fuzz::text(data, size);
    JsonContainer doc;
    try {
        doc = JsonContainer(text);
    } catch (const data_parse_error&) {
        return 0;
    }

    doc.empty();
    doc.size();
    readMembers(doc);
    readElements(doc);
    writeBack(doc);

    const std::string compact = doc.toString();
    const std::string pretty = doc.toPrettyJson(4);
    try {
        doc.toPrettyString();
    } catch (const data_type_error&) {
        // An unsigned member beyond the signed 64-bit range cannot be listed.
    }

    // Parsed numbers are finite, so both texts are complete and read back unchanged.
    const JsonContainer from_compact(compact);
    TARVIK_FUZZ_CHECK(tarvik_fuzz::same_json(doc.getRaw(), from_compact.getRaw()));
    const JsonContainer from_pretty(pretty);
    TARVIK_FUZZ_CHECK(tarvik_fuzz::same_json(doc.getRaw(), from_pretty.getRaw()));
    return 0;
}
