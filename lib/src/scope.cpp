/*
 * Defines a run action's three target flags and turns their values into the single-member scope
 * object of a request body. set_scope runs on the parsed command line: it reads all three flags
 * and adds a scope member and a flag description for each non-empty one. It accepts the result
 * only when exactly one flag is set. The object is stored only after both checks pass, and
 * set_body and get_scope hand out copies of it.
 */
#include "lib/src/scope.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/split.hpp>

#include <string>
#include <vector>

namespace DeployerClient {

using stoutkit::json_container::JsonContainer;

namespace {

// Appended to the query flag's help text before translation, so tr looks up the whole joined text,
// this value included.
const char* const QXL_DOCS_URL =
    "https://docs.example.com/tarvik/running-jobs#enforce-change-with-a-qxl-nodes-query";

// The node names of a list: pieces between runs of white space and commas.
std::vector<std::string> split_nodes(const std::string& text)
{
    std::vector<std::string> pieces;
    // With token_compress_on a run such as ", " counts as one separator: " a, b,,c " gives "",
    // "a", "b", "c", "", and the two end checks below leave "a", "b", "c".
    boost::algorithm::split(pieces, text, [](char c) {
        return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
               c == '\r';
    }, boost::algorithm::token_compress_on);
    // A separator at either end leaves an empty piece there.
    if (!pieces.empty() && pieces.back().empty()) {
        pieces.pop_back();
    }
    if (!pieces.empty() && pieces.front().empty()) {
        pieces.erase(pieces.begin());
    }
    return pieces;
}

}  // namespace

void defineScopeFlags(Mustangler::Mustangler& cli, const std::string& action)
{
    using stoutkit::locale::tr;
    cli.defineActionFlag<std::string>(
        action, "nodes n",
        tr("JOB TARGET: A single node or comma-separated list of nodes. Eg. --nodes "
           "nodename1,nodename2. Use --nodes @<file-path> to load nodes from a file."),
        "", {});
    cli.defineActionFlag<std::string>(
        action, "node-group",
        tr("JOB TARGET: The UUID of a node group. Eg. --node-group "
           "00000000-0000-4000-8000-000000000000"),
        "", {});
    cli.defineActionFlag<std::string>(
        action, "query q",
        tr(std::string("JOB TARGET: Nodes matching a Silodex query (using the Tarvik Query "
                       "Language). We recommend wrapping the query in single quotes and, inside "
                       "the query, using double quotes. Eg. All nodes containing example in "
                       "certname: --query 'nodes {certname ~ \"example\\.com\"}' Eg. All nodes "
                       "containing the Ntp class: --query 'resources { type = \"Class\" and title "
                       "= \"Ntp\"}' Review these docs for additional help with QXL: ")
           + QXL_DOCS_URL + ". Use --query @<file-path> to load the query from a file."),
        "", {});
}

Scope::Scope() = default;

void Scope::set_scope(Mustangler::Mustangler& cli, const Configuration& /*config*/)
{
    const std::string nodes = Util::file_argument(cli, "nodes", nullptr);
    const std::string query = Util::file_argument(cli, "query", nullptr);
    const std::string node_group = cli.getFlagValue<std::string>("node-group");

    // One description per set flag, always in the order nodes, query, node-group whatever order
    // the command line used; it only feeds the multiple-targets message.
    std::vector<std::string> targets;
    JsonContainer scope;
    if (!nodes.empty()) {
        targets.push_back("--nodes " + nodes);
        // The description keeps the nodes text whole, while the scope gets it split into an array
        // of names.
        scope.set<std::vector<std::string>>("nodes", split_nodes(nodes));
    }
    if (!query.empty()) {
        targets.push_back("--query " + Util::escape_command(query));
        // A query that parses as JSON is stored as that JSON value; anything else, such as
        // query-language text like nodes {certname ~ "x"}, is stored as the plain string, so a
        // parse failure never escapes.
        try {
            scope.set<JsonContainer>("query", JsonContainer(query));
        } catch (const stoutkit::json_container::data_parse_error&) {
            scope.set<std::string>("query", query);
        }
    }
    if (!node_group.empty()) {
        targets.push_back("--node-group " + Util::escape_command(node_group));
        scope.set<std::string>("node_group", node_group);
    }

    // Several targets are reported before none; the message joins the descriptions with one blank,
    // in the fixed order above.
    if (targets.size() > 1) {
        throw Mustangler::flag_validation_error(stoutkit::locale::format(
            "Validation Error: Found multiple targets `{1}`. Specify a single target with "
            "--nodes, --query, or --node-group.",
            boost::algorithm::join(targets, " ")));
    }
    if (targets.empty()) {
        throw Mustangler::flag_validation_error(stoutkit::locale::tr(
            "Validation Error: Found no targets. Specify a single target with --nodes, "
            "--query, or --node-group."));
    }
    // Assigned only here, so a throw above leaves any earlier scope in place.
    scope_ = scope;
}

void Scope::set_body(JsonContainer& body) const
{
    body.set<JsonContainer>("scope", scope_);
}

JsonContainer Scope::get_scope() const
{
    return scope_;
}

}  // namespace DeployerClient
