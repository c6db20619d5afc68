#pragma once

// For the run printer tests: JSON values from text, and a stand-in for the node list the
// printers fetch at the end of a run.

#include "lib/src/run_printer_base.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <string>
#include <vector>

namespace DeployerClient { namespace testing {

inline stoutkit::json_container::JsonContainer json(const std::string& text)
{
    return stoutkit::json_container::JsonContainer(text);
}

// A node list reader that answers with one node "n" for each of `states`, in that state.
// Each call adds one to `*calls` when `calls` is given.
inline NodesReader nodes(const std::vector<std::string>& states, int* calls = nullptr)
{
    return [states, calls]() {
        if (calls != nullptr) {
            ++*calls;
        }
        std::vector<stoutkit::json_container::JsonContainer> items;
        for (const auto& state : states) {
            items.push_back(json(R"({"name": "n", "state": ")" + state + "\"}"));
        }
        return items;
    };
}

}}  // namespace DeployerClient::testing
