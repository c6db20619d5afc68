// The task tool's name=value parameters: the input, cut at NUL bytes, is the list of
// words after the task name. Each word is refused with the "Param Parsing Error" or stored
// under its name with a type that holds exactly what was typed.

#include "fuzz/action.hpp"
#include "fuzz/fuzz_support.hpp"
#include "fuzz/json_equal.hpp"

#include "lib/stoutkit/json_container/json_container.hpp"
#include "task/action.hpp"

#include <boost/algorithm/string/predicate.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;

const size_t MAX_WORDS = 32;

bool decimal(const std::string& value)
{
    size_t i = value.size() > 0 && value[0] == '-' ? 1 : 0;
    if (i >= value.size() || value[i] < '1' || value[i] > '9') {
        return false;
    }
    for (; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') {
            return false;
        }
    }
    return true;
}

// The stored value says what the word held.
void checkValue(const JsonContainer& params, const std::string& name, const std::string& value)
{
    switch (params.type(name)) {
    case DataType::String:
        TARVIK_FUZZ_CHECK(params.get<std::string>(name) == value);
        break;
    case DataType::Bool:
        TARVIK_FUZZ_CHECK(boost::algorithm::iequals(value, params.get<bool>(name) ? "true" : "false"));
        break;
    case DataType::Int:
        if (decimal(value)) {
            TARVIK_FUZZ_CHECK(std::to_string(params.get<int>(name)) == value);
        }
        break;
    case DataType::Double:
        params.get<double>(name);
        break;
    default:
        TARVIK_FUZZ_CHECK(false && "a parameter of another type");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto words = tarvik_fuzz::split(data, size, MAX_WORDS);
    // Command-line words hold no NUL byte.
    if (!words.empty()) {
        words.back() = words.back().substr(0, words.back().find('\0'));
    }
    DeployerClient::Action action;
    try {
        action.set_params_from_args(words.begin(), words.end());
    } catch (const std::runtime_error& e) {
        TARVIK_FUZZ_CHECK(tarvik_fuzz::param_parsing_error(e));
        return 0;
    }

    // Every word has a name and a value; the last word of each name wins.
    std::map<std::string, std::string> expected;
    for (const auto& word : words) {
        const auto equals = word.find('=');
        TARVIK_FUZZ_CHECK(equals != std::string::npos && equals > 0);
        expected[word.substr(0, equals)] = word.substr(equals + 1);
    }
    const JsonContainer params = action.get_params();
    TARVIK_FUZZ_CHECK(params.type() == DataType::Object);
    TARVIK_FUZZ_CHECK(params.size() == expected.size());
    for (const auto& entry : expected) {
        checkValue(params, entry.first, entry.second);
    }
    // The parameters are sent as compact JSON text: it must read back.
    TARVIK_FUZZ_CHECK(tarvik_fuzz::reads_back(params));
    return 0;
}
