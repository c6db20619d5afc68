/*
 * Fills a Catalog::Kind with the task list path and the task wording, then hands it to Catalog's
 * list or detail routine, which fetch and print. The overloads without a stream write to
 * boost::nowide::cout. Both show and showTask return whatever Catalog returns.
 */
#include "task/show.hpp"

#include "lib/src/api.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "task/catalog.hpp"

#include <boost/nowide/iostream.hpp>

namespace DeployerClient { namespace Task { namespace Show {

using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

// A fresh Kind is built on every call, so each show translates its texts anew. run_command and
// target_part are not passed to tr, so they print as written in every locale.
Catalog::Kind tasks()
{
    Catalog::Kind kind;
    kind.list_path = Api::TASKS_PATH;
    kind.none_found = tr("No tasks were found");
    kind.permitted_hint =
        tr("Showing your permitted tasks. Use `tarvik task show --all` to show all installed "
           "tasks.");
    kind.show_one_hint =
        tr("Use `tarvik task show <task-name>` to view details and parameters for a specific "
           "task.");
    // format puts the task name in {1} and the environment in {2}, in the order the caller passes
    // them to this callable.
    kind.not_found = [](const std::string& name, const std::string& environment) {
        return format("Could not find the {1} task in the {2} environment", name, environment);
    };
    kind.limited_documentation = tr("Notice: documentation for this task is limited");
    kind.run_command = "$ tarvik task run ";
    kind.target_part = "<[--nodes, -n <node-names>] | [--query, -q <'query'>]>";
    kind.no_parameters_documented = tr("No parameters are documented for this task");
    kind.no_parameters_accepted = tr("This task does not accept any parameters");
    return kind;
}

}  // namespace

int show(const Configuration& cfg)
{
    // boost::nowide::cout writes UTF-8 text correctly to a Windows console as well, where
    // std::cout may not.
    return show(cfg, boost::nowide::cout);
}

int show(const Configuration& cfg, std::ostream& out)
{
    return Catalog::list(cfg, tasks(), out);
}

int showTask(const Configuration& cfg, const std::string& name)
{
    return showTask(cfg, name, boost::nowide::cout);
}

int showTask(const Configuration& cfg, const std::string& name, std::ostream& out)
{
    return Catalog::detail(cfg, tasks(), name, out);
}

}}}  // namespace DeployerClient::Task::Show
