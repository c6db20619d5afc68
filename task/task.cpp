/*
 * Defines the command line of tarvik task with its run and show actions and their flags, copies
 * parsed flag values into the Configuration, and routes each action to Run::runTask or the Show
 * functions. Program::runTool receives initMG and setOptsFromCLI and calls them around the parse.
 * The action callbacks capture cfg and cli by reference, so both must outlive the parse that
 * invokes them.
 */
#include "task/task.hpp"

#include "lib/src/program.hpp"
#include "lib/src/scope.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "task/action.hpp"
#include "task/run.hpp"
#include "task/run_printer.hpp"
#include "task/show.hpp"

#include <string>
#include <vector>

namespace DeployerClient {
namespace Task {

using stoutkit::locale::format;
using stoutkit::locale::tr;

int main(int argc, char** argv)
{
    return Program::runTool(argc, argv, initMG, setOptsFromCLI, Program::ParseErrors::All);
}

void defineScopeFlags(Mustangler::Mustangler& cli, const std::string& action)
{
    // The qualification is required: an unqualified call here would find this Task function first
    // and call itself without end.
    DeployerClient::defineScopeFlags(cli, action);
}

void initMG(Mustangler::Mustangler& cli, Configuration& cfg)
{
    Program::defineCommandLine(cli, "tarvik task");
    Program::defineGlobalFlags(
        cli, tr("Sets the environment for a job. This is the environment tasks will be loaded "
                "from"));

    // Both actions take the words after them as arguments: run its task name and the
    // name=value parameters, show the name of the task to show.
    const auto run_description =
        tr("Runs a Tarvik Task on a given target: --nodes, --query, or --node-group. Supply "
           "task parameters on the command-line in a param_name=param_val format or use "
           "--params to specify them as json.");
    // The long help is the short description followed by the usage line. validateRunArgsCallback
    // is given as the argument check, so an empty word list is refused with its message.
    cli.defineAction(
        "run", 0, false, run_description,
        run_description + "\n"
            + "Usage: tarvik task run <--nodes <nodes> | --query <qxl-query> | --node-group "
              "<node group UUID> <task-name> [taskarg=val] [taskarg2=val2] [--params "
              "<params-json>] [--description <description>] [--noop]",
        [&cfg, &cli](const std::vector<std::string>& args) { return run(cfg, cli, args); },
        validateRunArgsCallback, true);

    const auto show_description =
        tr("Shows a list of your permitted tasks if no task name is provided. Use `show "
           "<task-name>` to view details and parameters for a specific task. Use `show "
           "\u2014all` to view a list of all installed tasks.");
    // show passes {} as its argument check, so it accepts any number of words, including none.
    cli.defineAction(
        "show", 0, false, show_description,
        show_description + "\n" + "Usage: tarvik task show [<task-name>]",
        [&cfg](const std::vector<std::string>& args) { return show(cfg, args); }, {}, true);

    // Action flags are registered under the action's name, but setOptsFromCLI reads them back by
    // flag name alone.
    cli.defineActionFlag<bool>(
        "run", "noop", tr("Runs tasks in 'noop' mode across all nodes in the job"), false, {});
    // "params p" gives both the long name and the short form -p, as the tests' use of -p shows.
    cli.defineActionFlag<std::string>(
        "run", "params p",
        tr("Allows you to pass parameter values as JSON. You can either enter JSON directly: "
           "--params '{\"message\": \"hi!\"}' or from a file using '@' prefixed to the "
           "filename: --params @my_params.json"),
        "", {});
    cli.defineActionFlag<std::string>(
        "run", "description",
        tr("A description of the job to be run. Eg. --description myDescription"), "", {});
    // The value is looked up in Run::JOB_PRINTER_FACTORIES by setOptsFromCLI. The empty default is
    // passed on as it is.
    cli.defineActionFlag<std::string>(
        "run", "format",
        tr("Allows you to format stdout. Currently, only --format 'json' or --format 'human' "
           "are supported."),
        "", {});
    defineScopeFlags(cli, "run");

    cli.defineActionFlag<bool>(
        "show", "all", tr("Allows you to view a list of all installed tasks."), false, {});
}

void setOptsFromCLI(Mustangler::Mustangler& cli, Configuration& cfg)
{
    // This runs even when no action was parsed, so the global flags always reach cfg.
    Program::setGlobalOptsFromCLI(cli, cfg);

    const auto actions = cli.getParsedActions();
    if (actions.empty()) {
        return;
    }

    // Only the first parsed action counts, so the flags of any other action are never read here.
    if (actions.front() == "run") {
        // noop can only be switched on here, so a value already true in cfg stays true when --noop
        // is absent.
        if (cli.getFlagValue<bool>("noop")) {
            cfg.noop = true;
        }
        // Unlike noop, description is always overwritten, with the empty default when the flag is
        // absent.
        cfg.description = cli.getFlagValue<std::string>("description");
        cfg.select_job_printer_factory(cli.getFlagValue<std::string>("format"),
                                       Run::JOB_PRINTER_FACTORIES);
    } else if (actions.front() == "show") {
        // all is assigned either way, so it becomes false when --all is absent.
        cfg.all = cli.getFlagValue<bool>("all");
    }
}

void validateRunArgsCallback(const std::vector<std::string>& args)
{
    // Only emptiness is checked. The parameter words after the name are refused later by Action,
    // as its tests show.
    if (args.empty()) {
        throw Mustangler::action_validation_error(
            format("Validation Error: You supplied too few arguments to the task command. "
                   "task-name is required"));
    }
}

int run(Configuration& cfg, Mustangler::Mustangler& cli, const std::vector<std::string>& args)
{
    // The target first, so that its error is reported before a parameter error.
    Scope scope;
    scope.set_scope(cli, cfg);
    Action action;
    // set_action takes the first word as the task name and the rest as name=value parameters, or
    // takes the --params flag. It throws flag_validation_error when both kinds of parameters are
    // given.
    action.set_action(cli, args);
    return Run::runTask(cfg, scope, action);
}

int show(Configuration& cfg, const std::vector<std::string>& args)
{
    // An empty list can arrive here, because show has no argument check.
    if (args.empty()) {
        return Show::show(cfg);
    }
    return Show::showTask(cfg, args.front());
}

}  // namespace Task
}  // namespace DeployerClient
