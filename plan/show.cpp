/*
 * Gives the plan listing and the detail of one plan by filling a Catalog::Kind with plan texts,
 * the plans list path and two formatting callbacks, then passing it to the shared Catalog::list or
 * Catalog::detail routines. The overloads without a stream write to the console through
 * boost::nowide::cout. Each call builds a fresh Kind.
 */
#include "plan/show.hpp"

#include "lib/src/api.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "task/catalog.hpp"

#include <boost/nowide/iostream.hpp>

namespace DeployerClient { namespace Plan { namespace Show {

using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

// Plans take no target and no noop flag; a parameter with a default is optional.
Catalog::Kind plans()
{
    Catalog::Kind kind;
    kind.list_path = Api::PLANS_PATH;
    kind.none_found = tr("No plans were found");
    kind.permitted_hint =
        tr("Showing your permitted plans. Use `tarvik plan show --all` to show all installed "
           "plans.");
    // The plan name fills {1} and the environment fills {2}, in that order.
    kind.not_found = [](const std::string& name, const std::string& environment) {
        return format("Could not find the {1} plan in the {2} environment", name, environment);
    };
    kind.limited_documentation = tr("Notice: documentation for this plan is limited");
    kind.run_command = "$ tarvik plan run ";
    kind.no_parameters_documented = tr("No parameters are documented for this plan");
    kind.no_parameters_accepted = tr("This plan does not accept any parameters");
    // Receives the default already as text and only wraps it in the translated "Default: {1}"
    // line.
    kind.default_line = [](const std::string& value) { return format("Default: {1}", value); };
    return kind;
}

}  // namespace

int show(const Configuration& cfg)
{
    return show(cfg, boost::nowide::cout);
}

int show(const Configuration& cfg, std::ostream& out)
{
    return Catalog::list(cfg, plans(), out);
}

int showPlan(const Configuration& cfg, const std::string& name)
{
    return showPlan(cfg, name, boost::nowide::cout);
}

int showPlan(const Configuration& cfg, const std::string& name, std::ostream& out)
{
    return Catalog::detail(cfg, plans(), name, out);
}

}}}  // namespace DeployerClient::Plan::Show
