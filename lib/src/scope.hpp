#pragma once

// The one target of a run: a JSON object with exactly one member, "nodes" (array of node
// names), "query" (a query as JSON or as query-language text) or "node_group" (a group
// identifier), read from the run action's target flags.

#include "lib/stoutkit/json_container/json_container.hpp"

#include <string>

namespace Mustangler {
class Mustangler;
}

namespace DeployerClient {

class Configuration;

// Defines the three target flags that Scope::set_scope reads on the action `action`, in
// this order: "nodes n", "node-group" and "query q" (strings, empty by default, no
// callbacks), with their translated help texts.
void defineScopeFlags(Mustangler::Mustangler& cli, const std::string& action);

class Scope {
public:
    // An empty scope object.
    Scope();

    // Reads the flags "nodes" and "query" (a value "@file" reads the file) and
    // "node-group" of the running action. Throws Mustangler::flag_validation_error when
    // none or several of them are set, and for an unreadable target file;
    // Mustangler::undefined_flag_error when the action does not define them. The
    // configuration is not consulted.
    void set_scope(Mustangler::Mustangler& cli, const Configuration& config);

    // Sets the body's member "scope" to a copy of the scope object.
    void set_body(stoutkit::json_container::JsonContainer& body) const;

    // A copy of the scope object.
    stoutkit::json_container::JsonContainer get_scope() const;

private:
    stoutkit::json_container::JsonContainer scope_;
};

}  // namespace DeployerClient
