#include "task/action.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace DeployerClient {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;

namespace {

// The kind of the service's error reply for parameters the task or plan does not accept.
const char VALIDATION_ERROR_KIND[] = "quorvale.validators/validation-error";

// The whole text as a signed 32-bit integer in `base`; nothing when it does not fit.
// Callers have matched the text against their pattern, so it holds only a sign, the
// base's digits and, in base 16, the "0x" prefix, which strtoll accepts.
std::optional<int> to_int32(const std::string& text, int base)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, base);
    if (errno == ERANGE || end != text.c_str() + text.size() || value < INT32_MIN ||
        value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<double> to_double(const std::string& text)
{
    try {
        return boost::lexical_cast<double>(text);
    } catch (const boost::bad_lexical_cast&) {
        return std::nullopt;
    }
}

// Stores the value under `name` with the type of the first rule that accepts it. A
// number that a rule's pattern matches but whose type cannot hold it is left to the
// later rules rather than stored as something else than what was typed: a hexadecimal
// or octal value beyond 32 bits ends as the string, a decimal one as a double.
void store_typed(JsonContainer& params, const std::string& name, const std::string& value)
{
    static const auto flags = boost::regex::perl | boost::regex::icase;
    static const boost::regex hex_int_param_pattern("^-?0x[0-9a-f]+$", flags);
    static const boost::regex octal_int_param_pattern("^-?0[0-7]*$", flags);
    static const boost::regex int_param_pattern("^-?[1-9][0-9]*$", flags);
    static const boost::regex double_param_pattern(
        "^-?([1-9][0-9]*|0)?(\\.[0-9]+)*(e-?[0-9]+)?$", flags);

    std::optional<int> number;
    if (boost::regex_match(value, hex_int_param_pattern)) {
        number = to_int32(value, 16);
    } else if (boost::regex_match(value, octal_int_param_pattern)) {
        number = to_int32(value, 8);
    }
    if (!number && boost::regex_match(value, int_param_pattern)) {
        number = to_int32(value, 10);
    }
    if (number) {
        params.set<int>(name, *number);
        return;
    }
    if (boost::regex_match(value, double_param_pattern)) {
        if (const auto real = to_double(value)) {
            params.set<double>(name, *real);
            return;
        }
    }
    if (boost::algorithm::iequals(value, "true")) {
        params.set<bool>(name, true);
    } else if (boost::algorithm::iequals(value, "false")) {
        params.set<bool>(name, false);
    } else {
        params.set<std::string>(name, value);
    }
}

}  // namespace

Action::Action() = default;

Action::~Action() = default;

void Action::set_action(Mustangler::Mustangler& parser, const std::vector<std::string>& args)
{
    task_ = args.at(0);

    std::string file;
    const auto text = Util::file_argument(parser, "params", &file);
    // An empty value, or an empty file, counts as no flag at all.
    params_from_flag = !text.empty();
    if (!params_from_flag) {
        set_params_from_args(args.begin() + 1, args.end());
        return;
    }

    if (args.size() > 1) {
        throw Mustangler::flag_validation_error(
            format("Validation Error: Cannot use --params flag and command line params."));
    }

    // Only a value read from a file sets the file name.
    const bool from_file = !file.empty();
    std::optional<JsonContainer> parsed;
    try {
        parsed.emplace(text);
    } catch (const stoutkit::json_container::data_parse_error& e) {
        if (from_file) {
            throw Mustangler::flag_validation_error(
                format("Validation Error: Parsing of params file '{1}' failed: {2}", file,
                       std::string(e.what())));
        }
        throw Mustangler::flag_validation_error(
            format("Validation Error: Parsing of the value specified for the --params flag "
                   "failed: {1}",
                   std::string(e.what())));
    }
    if (parsed->type() != DataType::Object) {
        if (from_file) {
            throw Mustangler::flag_validation_error(
                format("Validation Error: Params file '{1}' contains valid JSON but does not "
                       "define a JSON object",
                       file));
        }
        throw Mustangler::flag_validation_error(
            format("Validation Error: The value specified for the --params flag is valid JSON "
                   "but does not define a JSON object"));
    }
    params_ = *parsed;
}

void Action::set_params_from_args(arg_iterator first, arg_iterator last)
{
    int position = 1;
    for (auto arg = first; arg != last; ++arg, ++position) {
        const auto equals = arg->find('=');
        if (equals == std::string::npos) {
            throw std::runtime_error(
                format("Param Parsing Error: No value supplied for param \"{1}\"", *arg));
        }
        const auto name = arg->substr(0, equals);
        const auto value = arg->substr(equals + 1);
        if (name.empty()) {
            // The position as plain digits, never with the locale's digit grouping.
            throw std::runtime_error(
                format("Param Parsing Error: No param name specified for param {1} with "
                       "value \"{2}\"",
                       std::to_string(position), value));
        }
        store_typed(params_, name, value);
    }
}

stoutkit::json_container::JsonContainer Action::get_params() const
{
    return params_;
}

std::string Action::get_task() const
{
    return task_;
}

// Name=value words are typed by rules the service may not share (a version "1.10" becomes
// a number): after its validation error the user sees the parameters as they were sent,
// ready to be passed with --params.
void hintAtParams(const client_error& error, const Action& action, const Color& color,
                  std::ostream& err)
{
    if (action.params_from_flag) {
        return;
    }
    const auto* service_error = dynamic_cast<const qv_error*>(&error);
    if (service_error == nullptr ||
        service_error->to_json().get<std::string>("kind") != VALIDATION_ERROR_KIND) {
        return;
    }
    err << color.yellow("If the error includes invalid parameter types, you may need to pass "
                        "your parameters as JSON using the --params flag. Here are the "
                        "parameters we received formatted as JSON:")
        << std::endl;
    err << color.yellow(action.get_params().toString()) << std::endl;
}

}  // namespace DeployerClient
