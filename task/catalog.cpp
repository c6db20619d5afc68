/*
 * Lists a catalogue and shows one of its items, with every text taken from the Kind. Both
 * operations fetch the whole list reply through fetch_items. list sorts the items by name through
 * an index permutation, checks whether any item carries "permitted" to decide between filtering
 * and marking, and writes a two-column table followed by hints. detail finds the exact name in
 * that list and fetches the item itself through its "id". It then writes the description and a
 * usage line, and hands a parameters object to write_parameters, which orders the parameters and
 * prints one block per parameter.
 */
#include "task/catalog.hpp"

#include "lib/src/client.hpp"
#include "lib/src/color.hpp"
#include "lib/src/table_writer.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

namespace DeployerClient { namespace Catalog {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;
using stoutkit::locale::tr;

namespace {

// The URL with the environment as its query, when there is one. The service keeps a
// catalogue per environment: the list and each item are asked for in the same one.
std::string create_url(std::string url, const std::string& environment)
{
    // With no environment the URL is returned unchanged, so the list and the item are asked for
    // without a query.
    if (!environment.empty()) {
        Util::add_query_params(url, {{"environment", environment}});
    }
    return url;
}

// One item that carries the member is enough to switch the listing into permission mode.
bool has_permitted(const JsonContainer& item)
{
    return item.includes("permitted");
}

// Strict: once the service reports permissions, every item carries "permitted".
bool is_not_permitted(const JsonContainer& item)
{
    return !item.get<bool>("permitted");
}

bool does_vandrel_support_permissions(const std::vector<JsonContainer>& items)
{
    // Without any "permitted" member the listing neither filters nor marks, and shows every item.
    return std::any_of(items.begin(), items.end(), has_permitted);
}

// The list reply's items; elements that are not objects throw data_type_error.
std::vector<JsonContainer> fetch_items(client& api, const Kind& kind,
                                       const Configuration& cfg, JsonContainer& reply)
{
    // The reply is handed back as well because detail reads the list's "environment"/"name" from
    // it for the not-found line.
    reply = api.get_json(create_url(api.build_url(kind.list_path), cfg.environment));
    return reply.get<std::vector<JsonContainer>>("items");
}

// One documented parameter as read from the item's metadata; an empty type, description or default
// means the member was absent or empty.
struct Parameter {
    std::string name;
    std::string type;
    std::string description;
    std::string default_value;
    bool optional = false;
};

// A parameter whose type is "Optional[...]" may be left out; so may one with a default
// value, where the catalogue shows defaults.
bool is_optional(const JsonContainer& parameter, const std::string& type, const Kind& kind)
{
    // Example: type "Optional[String]" is optional for every kind; type "String" with a
    // "default_value" is optional only when kind.default_line is set.
    return boost::algorithm::starts_with(type, "Optional")
           || (kind.default_line && parameter.includes("default_value"));
}

Parameter read_parameter(const JsonContainer& parameters, const std::string& name,
                         const Kind& kind)
{
    // Each key of the parameters object names one parameter, whose value is its own object.
    const auto parameter = parameters.get<JsonContainer>(name);
    Parameter p;
    p.name = name;
    p.type = parameter.getWithDefault<std::string>("type", "");
    p.description = parameter.getWithDefault<std::string>("description", "");
    p.optional = is_optional(parameter, p.type, kind);
    if (kind.default_line) {
        // The default is read only where the kind shows defaults; otherwise it stays empty and is
        // never printed.
        p.default_value = parameter.getWithDefault<std::string>("default_value", "");
    }
    return p;
}

void write_parameters(const JsonContainer& parameters, const Kind& kind,
                      const std::string& usage_start, const std::string& usage_tail,
                      const Color& color, std::ostream& out)
{
    std::vector<Parameter> entries;
    for (const auto& name : parameters.keys()) {
        entries.push_back(read_parameter(parameters, name, kind));
    }
    // Sorting by name and then partitioning stably puts required parameters first, each group
    // still alphabetical: a optional, b and c required gives b, c, a.
    std::sort(entries.begin(), entries.end(),
              [](const Parameter& a, const Parameter& b) { return a.name < b.name; });
    std::stable_partition(entries.begin(), entries.end(),
                          [](const Parameter& p) { return !p.optional; });

    out << usage_start;
    for (const auto& p : entries) {
        if (p.optional) {
            // An optional parameter is bracketed in the usage line, for example " [a=<value>]",
            // and a required one is not.
            out << " [" << p.name << "=<value>]";
        } else {
            out << " " << p.name << "=<value>";
        }
    }
    // The tail (target part and " [--noop]") follows the parameters on the usage line.
    out << usage_tail << "\n\n" << tr("PARAMETERS:") << '\n';

    for (const auto& p : entries) {
        out << "- " << color.green(p.name);
        if (!p.type.empty()) {
            out << " : " << p.type;
        }
        out << '\n';
        // A default line needs both the kind's wording and a non-empty default.
        if (kind.default_line && !p.default_value.empty()) {
            out << Util::indent(4) << kind.default_line(p.default_value) << '\n';
        }
        if (!p.description.empty()) {
            out << Util::indent(4) << p.description << '\n';
        }
    }
}

}  // namespace

int list(const Configuration& cfg, const Kind& kind, std::ostream& out)
{
    client api(cfg.service_url, cfg.cacert, cfg.token_file);
    JsonContainer reply;
    const auto items = fetch_items(api, kind, cfg, reply);

    // Sorted through indices: the items themselves are documents, costly to move.
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const auto& item : items) {
        names.push_back(item.get<std::string>("name"));
    }
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort keeps items with equal names in the order the service sent them.
    std::stable_sort(order.begin(), order.end(),
                     [&names](std::size_t a, std::size_t b) { return names[a] < names[b]; });

    const bool permissions = does_vandrel_support_permissions(items);
    // filtered and marked are never both true; with `all` set, the non-permitted items stay and
    // only the permitted ones get a mark.
    const bool filtered = permissions && !cfg.all;
    const bool marked = permissions && cfg.all;

    Util::TableWriter<std::string> table;
    bool any = false;
    for (const auto i : order) {
        const auto& item = items[i];
        if (filtered && is_not_permitted(item)) {
            continue;
        }
        std::string name = names[i];
        // A marked name gets the translated " (permitted)" suffix appended before it goes into the
        // table.
        if (marked && !is_not_permitted(item)) {
            name += tr(" (permitted)");
        }
        std::string description;
        // An item with no description gets an empty cell, while one whose description is empty
        // shows "-".
        if (item.includes("description")) {
            description = item.get<std::string>("description");
            if (description.empty()) {
                description = "-";
            }
        }
        table.addRow({std::move(name), std::move(description)});
        any = true;
    }

    // An empty list, or one that the permission filter empties, prints only none_found and still
    // returns 0.
    if (!any) {
        out << kind.none_found << '\n';
        return 0;
    }
    table.write(out, 3);
    out << '\n';
    // The permitted hint follows only a filtered listing, telling the user that some items were
    // left out.
    if (filtered) {
        out << kind.permitted_hint << '\n';
    }
    if (!kind.show_one_hint.empty()) {
        out << kind.show_one_hint << '\n';
    }
    return 0;
}

int detail(const Configuration& cfg, const Kind& kind, const std::string& name,
           std::ostream& out)
{
    client api(cfg.service_url, cfg.cacert, cfg.token_file);
    JsonContainer reply;
    const auto items = fetch_items(api, kind, cfg, reply);

    // The first item whose name is byte-equal to `name`; names differing only in case do not
    // match.
    const auto found = std::find_if(items.begin(), items.end(), [&name](const JsonContainer& item) {
        return item.get<std::string>("name") == name;
    });
    if (found == items.end()) {
        // The environment named in the message is the one the list reply reports, read from its
        // nested "environment"/"name".
        out << kind.not_found(name, reply.get<std::string>(
                                        std::vector<JsonContainerKey>{"environment", "name"}))
            << '\n';
        return 1;
    }

    // The item's "id" is used as the URL itself, with the same environment query added so it comes
    // from the same catalogue.
    const auto item = api.get_json(create_url(found->get<std::string>("id"), cfg.environment));
    const auto item_name = item.get<std::string>("name");
    const auto metadata = item.get<JsonContainer>("metadata");
    const auto description = metadata.getWithDefault<std::string>("description", "");

    // The limited-documentation notice comes before the name line.
    if (description.empty()) {
        out << kind.limited_documentation << '\n';
    }
    out << '\n' << item_name;
    if (!description.empty()) {
        out << " - " << description;
    }
    out << "\n\n";

    const std::string usage_start = kind.run_command + item_name;
    std::string usage_tail;
    // An empty target part suppresses " [--noop]" as well, even for an item with "supports_noop".
    if (!kind.target_part.empty()) {
        usage_tail = " " + kind.target_part;
        if (metadata.getWithDefault<bool>("supports_noop", false)) {
            usage_tail += " [--noop]";
        }
    }

    out << tr("USAGE:") << '\n';
    // A missing or null "parameters" member means nothing is documented, so the usage line shows a
    // generic "[parameters]" placeholder.
    if (!metadata.includes("parameters") || metadata.type("parameters") == DataType::Null) {
        out << usage_start << " [parameters]" << usage_tail << "\n\n"
            << tr("PARAMETERS:") << '\n'
            << kind.no_parameters_documented << '\n';
        return 0;
    }
    const auto parameters = metadata.get<JsonContainer>("parameters");
    // A parameters member of any other non-object type throws, and the exception passes to the
    // caller.
    if (parameters.type() != DataType::Object) {
        throw stoutkit::json_container::data_type_error(tr("not an object"));
    }
    // An empty object means the item takes no parameters, so the usage line lists none.
    if (parameters.size() == 0) {
        out << usage_start << usage_tail << "\n\n"
            << tr("PARAMETERS:") << '\n'
            << kind.no_parameters_accepted << '\n';
        return 0;
    }
    write_parameters(parameters, kind, usage_start, usage_tail, Color(cfg.color), out);
    return 0;
}

}}  // namespace DeployerClient::Catalog
