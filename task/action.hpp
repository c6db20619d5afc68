#pragma once

// What a run action names: the task (or, in the plan tool, the plan) and the parameters to
// run it with, as one JSON object. The parameters come either from the run action's
// "params" flag (inline JSON text, or "@" and a file name) or from the words after the name
// in the form name=value, each value typed by fixed rules.

#include "lib/src/client_error.hpp"
#include "lib/src/color.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace Mustangler {
class Mustangler;
}

namespace DeployerClient {

class Action {
public:
    using arg_iterator = std::vector<std::string>::const_iterator;

    // Empty parameters object, empty name.
    Action();
    ~Action();

    // Fills the object from the run action's arguments (the name first, then name=value
    // words) and its "params" flag, read through `parser`. `args` must not be empty (the
    // action's argument check refuses an empty list). Throws
    // Mustangler::flag_validation_error for a params flag that cannot be used (the flag
    // together with name=value words, a file that is missing or unreadable, text that is
    // not JSON or not a JSON object), std::runtime_error "Param Parsing Error: ..." for a
    // malformed name=value word. After a failure the object is partly filled and is not
    // to be used.
    void set_action(Mustangler::Mustangler& parser, const std::vector<std::string>& args);

    // Types and stores each name=value word of the range as a member of the parameters
    // object (a later word of the same name replaces the earlier value):
    //   - hexadecimal ("0x1f", "-0X10") that fits a signed 32-bit integer: an int;
    //   - octal ("0", "-0", "017") that fits: an int;
    //   - decimal ("8080") that fits: an int;
    //   - a decimal number with fraction or exponent, or one too large for an int: a double;
    //   - "true" or "false", in any case: a boolean;
    //   - anything else, also a number that none of the rules above can hold: the string.
    // Throws std::runtime_error for a word without "=" or without a name.
    void set_params_from_args(arg_iterator first, arg_iterator last);

    // Copies of the parameters object and of the name.
    stoutkit::json_container::JsonContainer get_params() const;
    std::string get_task() const;

    // True when the parameters came from the params flag; false when they came from
    // name=value words or when there were none.
    bool params_from_flag = false;

private:
    stoutkit::json_container::JsonContainer params_;
    std::string task_;
};

// After the service refused to run the action: when the parameters came from name=value
// words and the refusal is the service's validation error (an error reply of the kind
// "quorvale.validators/validation-error"), writes on `err`, in yellow and each followed by
// a line end, a hint to pass the parameters with --params and the parameters as compact
// JSON. Writes nothing for parameters from the params flag or for any other error.
void hintAtParams(const client_error& error, const Action& action, const Color& color,
                  std::ostream& err);

}  // namespace DeployerClient
