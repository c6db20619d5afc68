#pragma once

// The start shared by the harnesses whose input is one JSON object of named members (the
// service replies of the printer harnesses, the event pages of the plan run): the input
// read as that object, and its members with an empty value for those it leaves out; and,
// for the printer harnesses, the JSON document a printer wrote, read back.

#include "fuzz/fuzz_support.hpp"

#include "lib/stoutkit/json_container/json_container.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace tarvik_fuzz {

// The input read as a JSON object; nothing when it is not JSON text or not an object,
// inputs that such a harness leaves out.
inline std::optional<stoutkit::json_container::JsonContainer> object_input(const uint8_t* data,
                                                                           size_t size)
{
    std::optional<stoutkit::json_container::JsonContainer> input;
    try {
        input.emplace(text(data, size));
    } catch (const stoutkit::json_container::data_parse_error&) {
        return input;
    }
    if (input->type() != stoutkit::json_container::DataType::Object) {
        input.reset();
    }
    return input;
}

// A member of the input; an absent or null one is `empty`, JSON text.
inline stoutkit::json_container::JsonContainer member(
    const stoutkit::json_container::JsonContainer& input, const char* name,
    const char* empty = "{}")
{
    if (!input.includes(name) ||
        input.type(name) == stoutkit::json_container::DataType::Null) {
        return stoutkit::json_container::JsonContainer(std::string(empty));
    }
    return input.get<stoutkit::json_container::JsonContainer>(name);
}

// The JSON document a printer wrote, parsed. A document that does not parse is a fault: it
// is shown on standard error and the check fails.
inline stoutkit::json_container::JsonContainer expect_json(const std::string& text)
{
    stoutkit::json_container::JsonContainer parsed;
    try {
        parsed = stoutkit::json_container::JsonContainer(text);
    } catch (const stoutkit::json_container::data_parse_error&) {
        std::fprintf(stderr, "The printer wrote a document that does not parse:\n%s\n",
                     text.c_str());
        TARVIK_FUZZ_CHECK(false && "JSON output parses back");
    }
    return parsed;
}

}  // namespace tarvik_fuzz
