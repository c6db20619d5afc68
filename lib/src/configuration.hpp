#pragma once

// The settings of one run of a program: defaults, then the machine-wide and the user's
// configuration file (JSON documents with one object "options"), then the command-line
// values the program copies in. Also records which flags were given on the command line
// and which output format (printer factory row) was chosen.

#include "lib/src/client_error.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace Mustangler {
class Mustangler;
}

namespace DeployerClient {

// The ProgramData folder followed by "/Quorvale". Throws std::runtime_error "Unable to
// determine the %PROGRAMDATA% directory." when the folder cannot be determined.
std::string get_quorvale_root();

class Configuration {
public:
    // The defaults. When the ProgramData folder cannot be determined (the default CA file
    // lies below it), writes "Unable to determine the %PROGRAMDATA% directory." on standard
    // error and ends the process with exit code 1.
    Configuration();

    std::string cacert;
    std::string token_file;
    std::string service_url;
    std::string environment;
    std::string description;
    int job_type = 0;  // 0 all jobs, 1 agent-run jobs, 2 task jobs
    bool noop = false;
    bool no_noop = false;
    bool enforce_environment = true;
    bool verbose = false;
    bool color = true;
    bool script_mode = false;
    bool all = false;
    int concurrency = 0;  // 0: no limit
    int lines = 0;
    std::vector<std::string> flags_set;
    std::size_t job_printer_factory_index = 0;

    // The machine-wide file, below get_quorvale_root() (which may throw); computed when
    // asked, so a missing ProgramData folder is reported where it is needed.
    static std::string global_conf_path();
    // The user's file, "~/.quorvale/client-tools/vandrel.conf" (expanded when read).
    static std::string user_conf_path();

    // Runs the parser; returns its result (0 parsed, 1 help, 2 version, 3 command line
    // wrong, 4 invalid number). Its validation errors pass through. Copies nothing.
    int parse_cli(int argc, const char* const* argv, Mustangler::Mustangler& cli);

    // Reads the global file, then the user's file when it exists; later values win.
    // A file that is not JSON throws stoutkit::json_container::data_parse_error; every
    // other content error ends the process (see add_config_file).
    void parse_config();

    // Reads and merges one file. A missing or unreadable file is skipped silently. Content
    // errors ("url" with "service-url", "no-noop", a missing or non-object "options", a
    // value of the wrong type) write one message on standard error and end the process
    // with exit code 1.
    void add_config_file(const std::string& path);

    // Takes the options of one parsed file. Throws config_key_exception without "options",
    // config_exception when it is not an object and config_type_exception for a value of
    // the wrong type (null included).
    void merge_config(const stoutkit::json_container::JsonContainer& json);

    // "" -> 0, "tarvik" -> 1, "task" -> 2; any other text throws
    // Mustangler::flag_validation_error.
    Configuration& set_job_type(const std::string& text);

    void set_flag(const std::string& name);
    bool is_flag_set(const std::string& name) const;

    // Selects the output format: an empty name row 0, otherwise the first row of that
    // name; no match throws Mustangler::flag_validation_error "Validation Error: --format
    // must be one of: <names joined by ", ">".
    template <typename Factory>
    void select_job_printer_factory(const std::string& name,
                                    const std::vector<std::pair<std::string, Factory>>& factories)
    {
        if (name.empty()) {
            job_printer_factory_index = 0;
            return;
        }
        std::vector<std::string> names;
        for (std::size_t i = 0; i < factories.size(); ++i) {
            if (factories[i].first == name) {
                job_printer_factory_index = i;
                return;
            }
            names.push_back(factories[i].first);
        }
        throw_unknown_format(names);
    }

    // The factory of the selected row.
    template <typename Factory>
    Factory get_job_printer_factory(
        const std::vector<std::pair<std::string, Factory>>& factories) const
    {
        return factories.at(job_printer_factory_index).second;
    }

private:
    std::string merge_config_file(const std::string& path);

    // Out of line, so that the message is formatted in this library's domain only.
    [[noreturn]] static void throw_unknown_format(const std::vector<std::string>& names);
};

}  // namespace DeployerClient
