#include "lib/src/program.hpp"

#include "access/tarvik_access.hpp"
#include "lib/src/standard_output.hpp"
#include "lib/src/version.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/platform/console.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/nowide/args.hpp>
#include <boost/nowide/iostream.hpp>

#include <exception>
#include <ostream>

namespace DeployerClient {
namespace Program {

using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

bool isValidationError(const Mustangler::mustangler_error& e)
{
    return dynamic_cast<const Mustangler::flag_validation_error*>(&e) != nullptr ||
           dynamic_cast<const Mustangler::action_validation_error*>(&e) != nullptr;
}

}  // namespace

Startup::Startup(int& argc, char**& argv)
{
    // First, before anything is opened or written.
    watchStandardOutput();
    utf8_args_ = std::make_unique<boost::nowide::args>(argc, argv);
    // Path text of the program converts as UTF-8 through the catalogue locale; the access
    // library keeps its own copy of the file-system layer and is told separately.
    try {
        boost::filesystem::path::imbue(
            stoutkit::locale::get_locale("", "vandrel-client", {STOUTKIT_LOCALE_CATALOG_DIR}));
    } catch (const std::exception&) {
        // An unusable user locale leaves the default path conversion; the messages then
        // stay English, which is no reason to refuse to run.
    }
    try {
        tarvik_access::fix_utf8_paths_on_windows();
    } catch (const std::exception&) {
        // The library fails for the same reason (a user locale that the system does not
        // have, such as LC_ALL=de_DE.UTF-8 without that locale installed) and keeps its
        // default path conversion too; the program still runs.
    }
}

Startup::~Startup() = default;

void defineCommandLine(Mustangler::Mustangler& cli, const std::string& name)
{
    cli.setAppName(name);
    cli.setHelpBanner("Usage: " + name + " <action> [flags]");
    cli.setVersionString(name + " version - " + Version::VERSION + "\n", "");
    cli.setDelimiters({"+", ";", "_then"});
    cli.setHelpMargins(36, 80);
}

void defineGlobalFlags(Mustangler::Mustangler& cli, const std::string& environment_help)
{
    cli.defineGlobalFlag<std::string>("url", "<hidden>", "", {});
    cli.defineGlobalFlag<std::string>(
        "service-url", tr("The URL of the Vandrel service (config file setting)"), "", {});
    cli.defineGlobalFlag<std::string>("environment e", environment_help, "", {});
    cli.defineGlobalFlag<std::string>(
        "cacert", tr("Sets path to a CA certificate (config file setting)"), "", {});
    cli.defineGlobalFlag<std::string>(
        "token-file", tr("Path to a token file (config file setting)"), "", {});
    cli.defineGlobalFlag<bool>(
        "no-color", tr("Disables color output (config file setting)"), false, {});
}

void setGlobalOptsFromCLI(Mustangler::Mustangler& cli, Configuration& cfg)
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
}

std::optional<int> prepare(int argc, char** argv, Mustangler::Mustangler& cli,
                           Configuration& cfg, ParseErrors caught,
                           const Definition& setOptsFromCLI, std::ostream& err)
{
    int parse_result = 0;
    try {
        parse_result = cfg.parse_cli(argc, argv, cli);
    } catch (const Mustangler::mustangler_error& e) {
        if (caught == ParseErrors::Validation && !isValidationError(e)) {
            throw;
        }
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
        // Only the first action runs (none of the tools' actions is chainable), so its own
        // flags count, not those of the last action on the command line, which the parser
        // leaves current.
        Mustangler::FirstActionContext first_action(cli);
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
    return std::nullopt;
}

int runActions(Mustangler::Mustangler& cli, const Color& color, std::ostream& err)
{
    try {
        return cli.mustangle();
    } catch (const std::exception& e) {
        // Every std::runtime_error of an action, and anything else that escapes it (a
        // reply value the run cannot convert), ends with a message, never std::terminate.
        err << color.red(std::string(e.what())) << std::endl;
        return 1;
    }
}

int runTool(int argc, char** argv, const Definition& initMG, const Definition& setOptsFromCLI,
            ParseErrors caught)
{
    // Help, version and the parser's messages go to the console's standard output.
    Mustangler::std::cout.bind(boost::nowide::cout);
    int code = 1;
    try {
        Mustangler::Mustangler cli;
        Configuration cfg;
        initMG(cli, cfg);
        if (const auto early = prepare(argc, argv, cli, cfg, caught, setOptsFromCLI,
                                       boost::nowide::cerr)) {
            code = *early;
        } else {
            code = runActions(cli, Color(cfg.color), boost::nowide::cerr);
        }
    } catch (const std::exception& e) {
        // Failures outside the action (the defaults of the configuration, a framework
        // error that is not reported as a parse error) have no colour setting yet.
        boost::nowide::cerr << e.what() << std::endl;
        code = 1;
    }
    return finishStandardOutput(code);
}

}  // namespace Program
}  // namespace DeployerClient
