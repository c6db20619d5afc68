#include "job/job.hpp"

#include "job/run.hpp"
#include "job/run_printer.hpp"
#include "job/show.hpp"
#include "lib/src/color.hpp"
#include "lib/src/scope.hpp"
#include "lib/src/version.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/platform/console.hpp"

#include <boost/nowide/iostream.hpp>

#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {

using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {


const char* const RUN_DOCS_URL = "https://docs.example.com/tarvik/running-jobs";
const char* const QXL_DOCS_URL =
    "https://docs.example.com/tarvik/running-jobs#enforce-change-with-a-qxl-nodes-query";

// Parsing, configuration files and the option copy; everything after that
// is the chosen action. Returns a negative value to go on, else an exit code.
int prepare(int argc, char** argv, Mustangler::Mustangler& cli, Configuration& cfg)
{
    auto& err = boost::nowide::cerr;
    int parse_result = 0;
    try {
        parse_result = cfg.parse_cli(argc, argv, cli);
    } catch (const Mustangler::flag_validation_error& e) {
        err << e.what() << std::endl;
        return 2;
    } catch (const Mustangler::action_validation_error& e) {
        err << e.what() << std::endl;
        return 2;
    }

    switch (parse_result) {
    case 1:
        cli.help(true);
        return 0;
    case 2:
        cli.version();
        return 0;
    case 3:
        err << tr("Failed to parse the command line input.") << std::endl;
        return 1;
    case 4:
        err << tr("Invalid flag.") << std::endl;
        return 2;
    default:
        break;
    }

    try {
        cfg.parse_config();
    } catch (const stoutkit::json_container::data_parse_error&) {
        err << tr("Cannot parse config file. Invalid Json.") << std::endl;
        return 1;
    }

    try {
        setOptsFromCLI(cli, cfg);
    } catch (const Mustangler::flag_validation_error& e) {
        err << e.what() << std::endl;
        return 2;
    }

    if (!stoutkit::platform::is_terminal(stoutkit::platform::stdout_handle)) {
        cfg.script_mode = true;
    }
    while (!cfg.service_url.empty() && cfg.service_url.back() == '/') {
        cfg.service_url.pop_back();
    }
    return -1;
}

int runTool(int argc, char** argv)
{
    Mustangler::Mustangler cli;
    Configuration cfg;
    initMG(cli, cfg);

    int code = prepare(argc, argv, cli, cfg);
    if (code >= 0) {
        return code;
    }

    const Color color(cfg.color);
    try {
        return cli.mustangle();
    } catch (const std::runtime_error& e) {
        boost::nowide::cerr << color.red(std::string(e.what())) << std::endl;
        return 1;
    } catch (const std::exception& e) {
        // A reply the run cannot convert (a time, a number) must end with a
        // message like any other failure, never with std::terminate.
        boost::nowide::cerr << color.red(std::string(e.what())) << std::endl;
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Help, version and the parser's messages go to the console's standard output.
    Mustangler::std::cout.bind(boost::nowide::cout);
    try {
        return runTool(argc, argv);
    } catch (const std::exception& e) {
        // Failures outside the action (the defaults of the configuration, an
        // undefined flag) have no colour setting yet.
        boost::nowide::cerr << e.what() << std::endl;
        return 1;
    }
}

void defineScopeFlags(Mustangler::Mustangler& cli, const std::string& action)
{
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

void initMG(Mustangler::Mustangler& cli, Configuration& cfg)
{
    cli.setAppName("tarvik job");
    cli.setHelpBanner("Usage: tarvik job <action> [flags]");
    cli.setVersionString(std::string("tarvik job version - ") + Version::VERSION + "\n", "");
    cli.setDelimiters({"+", ";", "_then"});
    cli.setHelpMargins(36, 80);

    cli.defineGlobalFlag<std::string>("url", "<hidden>", "", {});
    cli.defineGlobalFlag<std::string>(
        "service-url", tr("The URL of the Vandrel service (config file setting)"), "", {});
    cli.defineGlobalFlag<std::string>(
        "environment e",
        tr("Sets the environment for a job. This is the environment agents will run in; it is "
           "unset by default (config file setting)"),
        "", {});
    cli.defineGlobalFlag<std::string>(
        "cacert", tr("Sets path to a CA certificate (config file setting)"), "", {});
    cli.defineGlobalFlag<std::string>(
        "token-file", tr("Path to a token file (config file setting)"), "", {});
    cli.defineGlobalFlag<bool>(
        "no-color", tr("Disables color output (config file setting)"), false, {});

    const auto run_description =
        tr(std::string("Runs Tarvik on a given target: --nodes, --node-group, --query. ")
           + RUN_DOCS_URL);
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
    cli.defineActionFlag<int>(
        "run", "concurrency",
        tr("Limits how many nodes can run concurrently. Default is unlimited. (config file "
           "setting)"),
        1, [&cfg](int&) { cfg.set_flag("concurrency"); });
    cli.defineActionFlag<std::string>(
        "run", "description",
        tr("A description of the job to be run. Eg. --description myDescription"), "", {});
    cli.defineActionFlag<std::string>(
        "run", "format",
        tr("Allows you to format stdout. Currently, only --format 'json' or --format 'human' "
           "are supported."),
        "", {});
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
    const auto url = cli.getFlagValue<std::string>("url");
    const auto service_url = cli.getFlagValue<std::string>("service-url");
    const auto cacert = cli.getFlagValue<std::string>("cacert");
    const auto token_file = cli.getFlagValue<std::string>("token-file");
    const auto environment = cli.getFlagValue<std::string>("environment");
    const bool verbose = cli.getFlagValue<bool>("verbose");
    const bool no_color = cli.getFlagValue<bool>("no-color");

    if (!url.empty() && !service_url.empty()) {
        throw Mustangler::flag_validation_error(
            format("Validation Error: Please only use the {1} option. It does the same\nas {2}, "
                   "which is only supported for legacy purposes.",
                   std::string("--service-url"), std::string("--url")));
    }
    if (!url.empty()) {
        cfg.service_url = url;
    }
    if (!service_url.empty()) {
        cfg.service_url = service_url;
    }
    if (!cacert.empty()) {
        cfg.cacert = cacert;
    }
    if (!token_file.empty()) {
        cfg.token_file = token_file;
    }
    if (!environment.empty()) {
        cfg.environment = environment;
    }
    if (verbose) {
        cfg.verbose = true;
    }
    if (no_color) {
        cfg.color = false;
    }

    const auto actions = cli.getParsedActions();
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

        if (noop && no_noop) {
            throw Mustangler::flag_validation_error(
                tr("Validation Error: --noop and --no-noop are mutually exclusive flags. Specify "
                   "at most one of them."));
        }
        if (noop) {
            cfg.noop = true;
        }
        if (no_noop) {
            cfg.no_noop = true;
            cfg.noop = false;
        }
        if (no_enforce) {
            cfg.enforce_environment = false;
        }
        cfg.description = description;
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
    if (args.empty()) {
        return Show::listJobs(cfg);
    }
    return Show::showJob(cfg, args.front());
}

}  // namespace Job
}  // namespace DeployerClient
