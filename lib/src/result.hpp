#pragma once

// One node's task result as the service reports it: an object that may carry an error
// under "_error"."msg" and the task's standard output under "_output"; every other
// member is a result value of the task. Written as indented text for the human printers.

#include "lib/src/color.hpp"

#include "lib/stoutkit/json_container/json_container.hpp"

#include <ostream>
#include <string>

namespace DeployerClient { namespace Task {

class Result {
public:
    explicit Result(stoutkit::json_container::JsonContainer result);

    // "_error"."msg" exists and is a string.
    bool has_error() const;
    // "_output" exists and is a string.
    bool has_output() const;
    // Those texts, or "" when absent.
    std::string error() const;
    std::string output() const;
    // A new object with every member but "_output" and "_error", in document order.
    stoutkit::json_container::JsonContainer standard_results() const;

    // The error part, the results, then the output part, each at `indent` blanks.
    void write(std::ostream& out, const Color& color, int indent) const;

private:
    stoutkit::json_container::JsonContainer result_;
};

// "Error: <first line>" at `indent`, further lines at indent + 2, all in red; nothing for
// "". Lines are split at runs of "\n".
void write_error(std::ostream& out, const Color& color, std::string error, int indent);

// The listing of the results (Util::pretty_json) at `indent`; nothing for an empty object.
void write_json_results(std::ostream& out, const Color& color,
                        const stoutkit::json_container::JsonContainer& results, int indent);

// "STDOUT:" at `indent`, then each line of the output at indent + 2, byte for byte;
// trailing "\n" and "\r" removed first, nothing when nothing is left.
void write_stdout(std::ostream& out, const Color& color, std::string output, int indent);

}}  // namespace DeployerClient::Task
