#pragma once

// The start-up every program shares: the process start-up of main(), the parts of the
// command line that are the same in every tool, and the tool's main from parsing to the
// exit code. A tool supplies only its own definitions:
//
//     int main(int argc, char** argv)            // main.cpp
//     {
//         DeployerClient::Program::Startup startup(argc, argv);
//         return DeployerClient::Job::main(argc, argv);
//     }
//
//     int Job::main(int argc, char** argv)
//     {
//         return Program::runTool(argc, argv, initMG, setOptsFromCLI,
//                                 Program::ParseErrors::Validation);
//     }
//
// where initMG calls defineCommandLine and defineGlobalFlags before its actions, and
// setOptsFromCLI calls setGlobalOptsFromCLI before it reads the flags of its actions.

#include "cli/mustangler.hpp"
#include "lib/src/color.hpp"
#include "lib/src/configuration.hpp"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace boost { namespace nowide {
class args;
}}  // namespace boost::nowide

namespace DeployerClient {
namespace Program {

// The process start-up of a program's main(), held for the whole run. In order:
//   1. standard output is watched and closed standard descriptors get stand-ins
//      (watchStandardOutput, standard_output.hpp);
//   2. the arguments become UTF-8 (in place; put back when it goes);
//   3. the catalogue locale of the domain "vandrel-client" becomes the locale of
//      file-system paths (an unusable user locale leaves the default conversion and
//      English messages);
//   4. the access library is told to convert paths as UTF-8 too (with an unusable user
//      locale it keeps its default conversion as well).
class Startup {
public:
    Startup(int& argc, char**& argv);
    ~Startup();

    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

private:
    std::unique_ptr<boost::nowide::args> utf8_args_;
};

// The settings every program's command line has, for its command words `name` (for
// example "tarvik job"): the application name, the help banner
// "Usage: <name> <action> [flags]", the version text "<name> version - 2.5.4\n" (the
// version flag only, no extra alias), the action delimiters "+", ";" and "_then" and the
// help margins 36 and 80.
void defineCommandLine(Mustangler::Mustangler& cli, const std::string& name);

// The six global flags every program defines after the framework's own, in this order:
// url (hidden), service-url, "environment e", cacert, token-file and no-color. Only the
// help text of the environment flag differs between the tools; it is passed translated.
void defineGlobalFlags(Mustangler::Mustangler& cli, const std::string& environment_help);

// Copies the global flags over the configuration: a non-empty url, then a non-empty
// service-url into service_url; non-empty cacert, token-file and environment; verbose
// when given; colour off for no-color. Empty values keep the configuration files' values.
// Throws Mustangler::flag_validation_error when both url and service-url are given.
void setGlobalOptsFromCLI(Mustangler::Mustangler& cli, Configuration& cfg);

// Which framework errors raised while the command line is parsed end with their message
// and exit code 2; any other leaves prepare.
enum class ParseErrors {
    Validation,  // flag_validation_error and action_validation_error (the job tool)
    All,         // every Mustangler::mustangler_error (the task and plan tools)
};

// A tool's initMG or setOptsFromCLI.
using Definition = std::function<void(Mustangler::Mustangler&, Configuration&)>;

// Everything between the definition of the command line and the chosen action: parses the
// command line, reads the configuration files, copies the tool's options over them
// (`setOptsFromCLI`, which reads the flags of the first action, the one that runs, not
// those of the last action on the command line), switches script mode on when standard
// output is not a terminal and removes every trailing "/" from the service URL.
// Returns the exit code when the program ends here, nothing when the action is to run:
//   help: the help on the framework's output, 0;  version: the version text, 0;
//   a command line the parser refuses: "Failed to parse the command line input.", 1;
//   a number flag with an invalid value: "Invalid flag.", 2;
//   a framework error of `caught` while parsing: its message, 2;
//   a configuration file that is not JSON: "Cannot parse config file. Invalid Json.", 1;
//   a flag_validation_error of `setOptsFromCLI`: its message, 2.
// Messages go to `err`, each followed by a line end. Other failures are thrown; content
// errors of a configuration file end the process (Configuration::add_config_file).
std::optional<int> prepare(int argc, char** argv, Mustangler::Mustangler& cli,
                           Configuration& cfg, ParseErrors caught,
                           const Definition& setOptsFromCLI, std::ostream& err);

// Runs the parsed actions (Mustangler::mustangle) and returns the exit code: the action's
// result, or 1 when an exception escapes the action, after its message in red (plain when
// `color` is off or standard output is no console) and a line end on `err`.
int runActions(Mustangler::Mustangler& cli, const Color& color, std::ostream& err);

// A tool's main: builds the parser and the configuration, calls `initMG`, then prepare
// and runActions, with the framework's output on the console standard output and errors
// on the console standard error. An exception from anywhere before the action (the
// configuration's defaults, a framework error that `caught` leaves out) is written plain
// on standard error with exit code 1. The exit code passes through finishStandardOutput,
// so output that could not be written ends with exit code 1. Never throws.
int runTool(int argc, char** argv, const Definition& initMG, const Definition& setOptsFromCLI,
            ParseErrors caught);

}  // namespace Program
}  // namespace DeployerClient
