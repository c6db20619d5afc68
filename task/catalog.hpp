#pragma once

// The listing and the detail of a catalogue that the service offers in an environment:
// its tasks or its plans. The two catalogues are shown the same way; a Kind carries what
// tells them apart (the list path, the nouns of the finished texts, the run command of the
// usage line and the rules of the detail).
//
// Both operations make one client (one connection) from the configuration's service URL,
// CA file and token file, and write plain text to `out`; only parameter names are
// coloured. Failures are not caught here: the client's errors (client_error and its
// subclasses, the missing-credentials error) and the JSON library's data_error for a
// reply of another shape pass to the caller.

#include "lib/src/configuration.hpp"

#include <functional>
#include <ostream>
#include <string>

namespace DeployerClient { namespace Catalog {

// Every text is already translated.
struct Kind {
    // Below the service's base URL: "/tasks" or "/plans".
    std::string list_path;
    // The listing when nothing is left to show.
    std::string none_found;
    // After a listing that holds only the permitted items.
    std::string permitted_hint;
    // The listing's last line; empty: no such line.
    std::string show_one_hint;
    // The detail's line for a name that the list does not hold (name asked for, the
    // environment of the list).
    std::function<std::string(const std::string& name, const std::string& environment)>
        not_found;
    // The detail's notice when the item has no description.
    std::string limited_documentation;
    // The usage line's start, the item's name follows: "$ tarvik task run ".
    std::string run_command;
    // The usage line's target part, after one blank, and then " [--noop]" when the item
    // supports noop runs; empty: the usage line names neither.
    std::string target_part;
    // The detail's parameter section when the item documents none, and when it takes none.
    std::string no_parameters_documented;
    std::string no_parameters_accepted;
    // When set, a parameter that carries "default_value" is optional, and a default that is
    // not empty is shown on a line of its own in this wording.
    std::function<std::string(const std::string& value)> default_line;
};

// Lists the items sorted by name in byte order; when the service reports permissions,
// only the permitted ones unless the configuration's `all` is set, which marks the
// permitted ones instead. Returns 0.
int list(const Configuration& cfg, const Kind& kind, std::ostream& out);

// Shows the item named `name` (exact match): its description, a usage line and its
// parameters, required ones first. Returns 0, or 1 after writing kind.not_found when the
// list does not hold the name.
int detail(const Configuration& cfg, const Kind& kind, const std::string& name,
           std::ostream& out);

}}  // namespace DeployerClient::Catalog
