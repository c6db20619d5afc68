/*
 * Connects the tarvik plan tool to the shared program framework. main hands runTool the definition
 * and option-copying callbacks. initMG declares the run and show actions and their flags, and
 * setOptsFromCLI copies the parsed values into the configuration. The action callbacks capture cfg
 * and cli by reference, so both objects must outlive parsing and dispatch. run builds an Action
 * from its arguments and runs the plan; show either lists plans or shows one.
 */
#include "plan/plan.hpp"

#include "lib/src/program.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "plan/run.hpp"
#include "plan/show.hpp"
#include "task/action.hpp"

#include <string>
#include <vector>

namespace DeployerClient {
namespace Plan {

using stoutkit::locale::format;
using stoutkit::locale::tr;

int main(int argc, char** argv)
{
    return Program::runTool(argc, argv, initMG, setOptsFromCLI, Program::ParseErrors::All);
}

void initMG(Mustangler::Mustangler& cli, Configuration& cfg)
{
    Program::defineCommandLine(cli, "tarvik plan");
    Program::defineGlobalFlags(
        cli, tr("Sets the environment for a job. This is the environment plans will be loaded "
                "from"));

    // Both actions take the words after them as arguments: run its plan name and the
    // name=value parameters, show the name of the plan to show.
    const auto run_description =
        tr("Runs a Tarvik Plan. Supply plan parameters on the command-line in a "
           "param_name=param_val format or use --params to specify them as json.");
    // validateRunArgsCallback is registered as this action's argument check, and run's lambda
    // needs both cli and cfg.
    cli.defineAction(
        "run", 0, false, run_description,
        run_description + "\n"
            + "Usage: tarvik plan run <plan-name> [planarg=val] [planarg2=val2] [--params "
              "<params-json>] [--description <description>]",
        [&cfg, &cli](const std::vector<std::string>& args) { return run(cfg, cli, args); },
        validateRunArgsCallback, true);

    // The usage line names no plan, although show takes one.
    const auto show_description =
        tr("Shows a list of your permitted plans. Use `show \u2014all` to view a list of all "
           "installed plans.");
    // Where run passes its validator, show passes {}; show itself handles an empty argument list.
    cli.defineAction(
        "show", 0, false, show_description, show_description + "\n" + "Usage: tarvik plan show",
        [&cfg](const std::vector<std::string>& args) { return show(cfg, args); }, {}, true);

    // The --params value is not copied into cfg; run reads it through cli when it builds the
    // Action.
    cli.defineActionFlag<std::string>(
        "run", "params p",
        tr("Allows you to pass parameter values as JSON. You can either enter JSON directly: "
           "--params '{\"nodes\": \"foo\"}' or from a file using '@' prefixed to the "
           "filename: --params @my_params.json"),
        "", {});
    cli.defineActionFlag<std::string>(
        "run", "description",
        tr("A description of the job to be run. Eg. --description myDescription"), "", {});

    cli.defineActionFlag<bool>(
        "show", "all", tr("Allows you to view a list of all installed plans."), false, {});
}

void setOptsFromCLI(Mustangler::Mustangler& cli, Configuration& cfg)
{
    Program::setGlobalOptsFromCLI(cli, cfg);

    // Only the first parsed action's flags are read; with no action, only the global options
    // apply.
    const auto actions = cli.getParsedActions();
    if (actions.empty()) {
        return;
    }

    if (actions.front() == "run") {
        cfg.description = cli.getFlagValue<std::string>("description");
    } else if (actions.front() == "show") {
        cfg.all = cli.getFlagValue<bool>("all");
    }
}

void validateRunArgsCallback(const std::vector<std::string>& args)
{
    if (args.empty()) {
        throw Mustangler::action_validation_error(
            format("Validation Error: You supplied too few arguments to the plan command. "
                   "plan-name is required"));
    }
}

int run(Configuration& cfg, Mustangler::Mustangler& cli, const std::vector<std::string>& args)
{
    Action action;
    // The Action takes the plan name and parameters from args and reads --params from cli.
    action.set_action(cli, args);
    return Run::runPlan(cfg, action);
}

int show(Configuration& cfg, const std::vector<std::string>& args)
{
    // With no argument the plans are listed; otherwise the first argument names the plan to show.
    if (args.empty()) {
        return Show::show(cfg);
    }
    return Show::showPlan(cfg, args.front());
}

}  // namespace Plan
}  // namespace DeployerClient
