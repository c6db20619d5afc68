#pragma once

// Checks shared by the harnesses that read what a run action names, a task or plan and its
// parameters (DeployerClient::Action): the task and plan command lines and the task
// parameters.

#include "fuzz/fuzz_support.hpp"

#include "cli/mustangler.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "task/action.hpp"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvik_fuzz {

// Whether the error is the refusal of a malformed name=value parameter.
inline bool param_parsing_error(const std::exception& e)
{
    static const std::string prefix = "Param Parsing Error: ";
    return std::string(e.what()).compare(0, prefix.size(), prefix) == 0;
}

// Reads the action from the run action's arguments `args` and its flags, as the run action
// does, and checks what it read: the action names the first argument and its parameters
// are a JSON object. Returns nothing for the expected refusals, a params flag that cannot
// be used and a malformed name=value word; any other error is a fault. The argument check
// of the parse has refused an empty `args`.
inline std::optional<DeployerClient::Action> check_action(Mustangler::Mustangler& cli,
                                                          const std::vector<std::string>& args)
{
    TARVIK_FUZZ_CHECK(!args.empty());
    std::optional<DeployerClient::Action> action(std::in_place);
    try {
        action->set_action(cli, args);
    } catch (const Mustangler::flag_validation_error&) {
        action.reset();
    } catch (const std::runtime_error& e) {
        TARVIK_FUZZ_CHECK(param_parsing_error(e));
        action.reset();
    }
    if (action) {
        TARVIK_FUZZ_CHECK(action->get_task() == args.front());
        TARVIK_FUZZ_CHECK(action->get_params().type() ==
                          stoutkit::json_container::DataType::Object);
    }
    return action;
}

}  // namespace tarvik_fuzz
