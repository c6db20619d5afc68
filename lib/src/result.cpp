/*
 * Wraps one node's task result object and writes it as indented text. Result keeps the object and
 * answers queries on its two reserved members, "_error"."msg" and "_output", each counted only
 * when it is a string, while standard_results copies every other member. write sends the error
 * text, the remaining results and the output text through write_error, write_json_results and
 * write_stdout in that fixed order; the first and last split their text with split_lines.
 */
#include "lib/src/result.hpp"

#include "lib/src/util.hpp"

#include "lib/stoutkit/locale/locale.hpp"

#include <utility>
#include <vector>

namespace DeployerClient { namespace Task {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;

namespace {

// The reserved members; standard_results skips them at the top level whatever their type, even
// when has_error or has_output is false.
const char ERROR_KEY[] = "_error";
const char OUTPUT_KEY[] = "_output";

// Both tests must hold, so an absent path, or a number or object at that path, counts as no text.
bool is_string_at(const JsonContainer& json, const std::vector<JsonContainerKey>& path)
{
    return json.includes(path) && json.type(path) == DataType::String;
}

// Split at "\n", a run of line ends counting as one separator: an empty piece only where
// the text begins or ends with a line end.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        // Skipping every further line end here is what merges a run: "a\n\nb\n" gives "a", start
        // jumps from 1 to 3, then "b", then no text is left and an empty last piece is added,
        // giving "a", "b", "".
        start = text.find_first_not_of('\n', end);
        if (start == std::string::npos) {
            pieces.emplace_back();
            return pieces;
        }
    }
}

}  // namespace

// The argument is already this object's own copy: its document is taken over rather than
// copied once more.
Result::Result(JsonContainer result) : result_(std::move(result.getRaw())) {}

bool Result::has_error() const { return is_string_at(result_, {ERROR_KEY, "msg"}); }

bool Result::has_output() const { return is_string_at(result_, {OUTPUT_KEY}); }

std::string Result::error() const
{
    // The type check comes first, so get is asked only for a string that is there; a non-string
    // "msg" yields "" like a missing one.
    return has_error() ? result_.get<std::string>(std::vector<JsonContainerKey>{ERROR_KEY, "msg"})
                       : std::string();
}

std::string Result::output() const
{
    return has_output() ? result_.get<std::string>(JsonContainerKey(OUTPUT_KEY)) : std::string();
}

JsonContainer Result::standard_results() const
{
    JsonContainer results;
    for (const auto& name : result_.keys()) {
        if (name == OUTPUT_KEY || name == ERROR_KEY) {
            continue;
        }
        // Read as a container, null would become an empty object.
        if (result_.type(name) == DataType::Null) {
            results.set<JsonContainer>(name, Util::JSON_NULL);
        } else {
            results.set<JsonContainer>(name, result_.get<JsonContainer>(name));
        }
    }
    return results;
}

void Result::write(std::ostream& out, const Color& color, int indent) const
{
    write_error(out, color, error(), indent);
    write_json_results(out, color, standard_results(), indent);
    write_stdout(out, color, output(), indent);
}

void write_error(std::ostream& out, const Color& color, std::string error, int indent)
{
    if (error.empty()) {
        return;
    }
    // lines is never empty, because split_lines always pushes at least one piece, so front is
    // defined.
    auto lines = split_lines(error);
    out << Util::indent(indent) << color.red(stoutkit::locale::format("Error: {1}", lines.front()))
        << '\n';
    for (size_t i = 1; i < lines.size(); ++i) {
        out << Util::indent(indent + 2) << color.red(lines[i]) << '\n';
    }
}

void write_json_results(std::ostream& out, const Color& /*color*/, const JsonContainer& results,
                        int indent)
{
    if (results.empty()) {
        return;
    }
    out << Util::pretty_json(results, indent);
}

void write_stdout(std::ostream& out, const Color& /*color*/, std::string output, int indent)
{
    // Trimming both "\r" and "\n" from the end means split_lines never adds its empty last piece
    // here: "ok\r\n" has end 1 and becomes "ok". An output of only line ends, or "", prints
    // nothing, not even the heading.
    auto end = output.find_last_not_of("\r\n");
    if (end == std::string::npos) {
        return;
    }
    output.erase(end + 1);
    out << Util::indent(indent) << "STDOUT:" << '\n';
    for (const auto& line : split_lines(output)) {
        out << Util::indent(indent + 2) << line << '\n';
    }
}

}}  // namespace DeployerClient::Task
