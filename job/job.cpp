/*
 * Defines the command line of the job tool and carries its parsed values into the Configuration.
 * main hands initMG and setOptsFromCLI to Program::runTool: initMG declares the global flags, the
 * "run" and "show" actions and their flags, and setOptsFromCLI copies what was given over the
 * configuration, reading only the first parsed action's flags. The action callbacks capture cfg
 * and cli by reference, so both must outlive the call that runs them. "run" turns the target flags
 * into a Scope for Run::runEnvironment, and "show" lists jobs or shows one.
 */
#include "job/job.hpp"

#include "job/run.hpp"
#include "job/run_printer.hpp"
#include "job/show.hpp"
#include "lib/src/program.hpp"
#include "lib/src/scope.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {

using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

const char* const RUN_DOCS_URL = "https://docs.example.com/tarvik/running-jobs";

}  // namespace

int main(int argc, char** argv)
{
    return Program::runTool(argc, argv, initMG, setOptsFromCLI, Program::ParseErrors::Validation);
}

void defineScopeFlags(Mustangler::Mustangler& cli, const std::string& action)
{
    // The qualified name reaches the enclosing namespace's function; an unqualified call would
    // find this Job overload first and recurse forever.
    DeployerClient::defineScopeFlags(cli, action);
}

void initMG(Mustangler::Mustangler& cli, Configuration& cfg)
{
    Program::defineCommandLine(cli, "tarvik job");
    Program::defineGlobalFlags(
        cli, tr("Sets the environment for a job. This is the environment agents will run in; it "
                "is unset by default (config file setting)"));

    const auto run_description =
        tr(std::string("Runs Tarvik on a given target: --nodes, --node-group, --query. ")
           + RUN_DOCS_URL);
    // The callback never looks at its argument words; validateRunArgsCallback is what limits them
    // to at most one.
    cli.defineAction(
        "run", 0, false, run_description,
        run_description + "\n"
            + "Usage: tarvik job run --nodes <nodes> | --query <qxl-query> | --node-group "
              "<node-group UUID> [--environment <environment>] [--description <description>] "
              "[--noop | -no-noop]",
        [&cfg, &cli](const std::vector<std::string>& args) { return run(cfg, cli, args); },
        validateRunArgsCallback, false);

    const auto show_description =
        tr("Shows status and details of jobs, whether complete or in-progress.");
    cli.defineAction(
        "show", 0, false, show_description,
        show_description + "\n" + "Usage: tarvik job show [<job>]",
        [&cfg](const std::vector<std::string>& args) { return show(cfg, args); }, {}, true);

    // Both flags can be given together on the command line; setOptsFromCLI rejects the pair.
    cli.defineActionFlag<bool>(
        "run", "noop", tr("Runs Tarvik in 'noop' mode across all nodes in the job"), false, {});
    cli.defineActionFlag<bool>(
        "run", "no-noop", tr("Runs Tarvik in 'no-noop' mode across all nodes in the job"), false,
        {});
    cli.defineActionFlag<bool>(
        "run", "no-enforce-environment",
        tr("Ignores the environment set by the --environment flag for agent runs. Agents run in "
           "the environment assigned to them, either by the QV Node Manager or the node's "
           "configuration file."),
        false, {});
    // The default of 1 is never copied: setOptsFromCLI reads --concurrency only when this callback
    // has marked the flag as set, so otherwise cfg.concurrency keeps its configured value.
    cli.defineActionFlag<int>(
        "run", "concurrency",
        tr("Limits how many nodes can run concurrently. Default is unlimited. (config file "
           "setting)"),
        1, [&cfg, &cli](int&) {
            // Only the first action runs: a --concurrency of a later one is not its setting.
            if (cli.getContextIdxIfDefined("concurrency") == cli.getFirstActionContextIdx()) {
                cfg.set_flag("concurrency");
            }
        });
    cli.defineActionFlag<std::string>(
        "run", "description",
        tr("A description of the job to be run. Eg. --description myDescription"), "", {});
    cli.defineActionFlag<std::string>(
        "run", "format",
        tr("Allows you to format stdout. Currently, only --format 'json' or --format 'human' "
           "are supported."),
        "", {});
    // Only "run" gets the target flags; "show" takes its job from an argument word.
    defineScopeFlags(cli, "run");

    cli.defineActionFlag<int>(
        "show", "lines n", tr("Limits the number of jobs printed to the number specified"), 0,
        {});
    cli.defineActionFlag<std::string>(
        "show", "job-type", tr("Only show either task jobs or tarvik jobs"), "", {});
    cli.defineActionFlag<std::string>(
        "show", "format",
        tr("Allows you to format stdout. Currently, only --format 'json' or --format 'human' "
           "are supported."),
        "", {});
}

void setOptsFromCLI(Mustangler::Mustangler& cli, Configuration& cfg)
{
    Program::setGlobalOptsFromCLI(cli, cfg);

    const auto actions = cli.getParsedActions();
    // With no action parsed, only the global options are applied.
    if (actions.empty()) {
        return;
    }

    if (actions.front() == "run") {
        if (cfg.is_flag_set("concurrency")) {
            cfg.concurrency = cli.getFlagValue<int>("concurrency");
        }
        const bool noop = cli.getFlagValue<bool>("noop");
        const bool no_noop = cli.getFlagValue<bool>("no-noop");
        const bool no_enforce = cli.getFlagValue<bool>("no-enforce-environment");
        const auto description = cli.getFlagValue<std::string>("description");

        // Checked before noop and no_noop are written, though the concurrency above may already be
        // copied.
        if (noop && no_noop) {
            throw Mustangler::flag_validation_error(
                tr("Validation Error: --noop and --no-noop are mutually exclusive flags. Specify "
                   "at most one of them."));
        }
        if (noop) {
            cfg.noop = true;
        }
        // Clearing noop lets --no-noop override a noop that the configuration files had set.
        if (no_noop) {
            cfg.no_noop = true;
            cfg.noop = false;
        }
        // This only ever clears the setting, so without the flag the configured value stands.
        if (no_enforce) {
            cfg.enforce_environment = false;
        }
        // Always overwritten: without --description the configuration gets the flag's empty
        // default.
        cfg.description = description;
        // Each action picks its printer from its own factory table by the --format text.
        cfg.select_job_printer_factory(cli.getFlagValue<std::string>("format"),
                                       Run::JOB_PRINTER_FACTORIES);
    } else if (actions.front() == "show") {
        cfg.lines = cli.getFlagValue<int>("lines");
        cfg.set_job_type(cli.getFlagValue<std::string>("job-type"));
        cfg.select_job_printer_factory(cli.getFlagValue<std::string>("format"),
                                       Show::JOB_PRINTER_FACTORIES);
    }
}

void validateRunArgsCallback(const std::vector<std::string>& args)
{
    // Zero or one word passes; the message formats the allowed count as 1.
    if (args.size() >= 2) {
        throw Mustangler::action_validation_error(
            format("Validation Error: You supplied too many arguments to the run command. Only "
                   "{1} is allowed.",
                   1));
    }
}

int run(Configuration& cfg, Mustangler::Mustangler& cli, const std::vector<std::string>& /*args*/)
{
    Scope scope;
    scope.set_scope(cli, cfg);
    return Run::runEnvironment(cfg, scope);
}

int show(Configuration& cfg, const std::vector<std::string>& args)
{
    // Only the first argument word names the job; further words are ignored here.
    if (args.empty()) {
        return Show::listJobs(cfg);
    }
    return Show::showJob(cfg, args.front());
}

}  // namespace Job
}  // namespace DeployerClient
