#include "lib/src/configuration.hpp"

#include "access/tarvik_access.hpp"
#include "cli/mustangler.hpp"
#include "lib/src/standard_output.hpp"
#include "lib/stoutkit/file_util/file_util.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/windows/file_util.hpp"

#include <boost/algorithm/string/join.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace DeployerClient {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

// Configuration-file content errors end the program: one message on standard error,
// both streams flushed so nothing written before is lost, exit code 1.
[[noreturn]] void fail(const std::string& message)
{
    std::cout.flush();
    std::cerr << message << std::endl;
    exitProgram(1);
}

// Reads one option when present. A value of another JSON type (null included) is an
// error; an absent key keeps the current value.
template <typename T>
void read_option(const JsonContainer& options, const char* key, DataType expected, T& into)
{
    if (!options.includes(key)) {
        return;
    }
    const DataType actual = options.type(key);
    if (actual != expected) {
        throw config_type_exception(key, expected, actual);
    }
    into = options.get<T>(key);
}

}  // namespace

std::string get_quorvale_root()
{
    try {
        return stoutkit::windows::file_util::get_programdata_dir() + "/Quorvale";
    } catch (const stoutkit::windows::file_util::unknown_folder_exception&) {
        throw std::runtime_error(tr("Unable to determine the %PROGRAMDATA% directory."));
    }
}

Configuration::Configuration() : service_url("https://localhost:8143")
{
    try {
        cacert = get_quorvale_root() + "/tarvik/etc/ssl/certs/ca.pem";
    } catch (const std::runtime_error& e) {
        // The programs build their configuration before any handler of theirs is in place;
        // ending here keeps the outcome a message and exit code 1 rather than an abort.
        fail(e.what());
    }
    token_file = tarvik_access::config::get_default_token_file();
}

std::string Configuration::global_conf_path()
{
    return get_quorvale_root() + "/client-tools/vandrel.conf";
}

std::string Configuration::user_conf_path()
{
    return "~/.quorvale/client-tools/vandrel.conf";
}

int Configuration::parse_cli(int argc, const char* const* argv, Mustangler::Mustangler& cli)
{
    return cli.parse(argc, argv);
}

void Configuration::parse_config()
{
    std::string global_path;
    try {
        global_path = global_conf_path();
    } catch (const std::runtime_error& e) {
        fail(e.what());
    }
    add_config_file(global_path);

    const std::string user_path = user_conf_path();
    boost::system::error_code ec;
    if (boost::filesystem::exists(stoutkit::file_util::tilde_expand(user_path), ec)) {
        add_config_file(user_path);
    }
}

// Reads and merges one file; the text of a content error, or "" when there is none. The
// document is gone once this returns, so ending the program afterwards leaves nothing
// allocated behind.
std::string Configuration::merge_config_file(const std::string& path)
{
    const std::string expanded = stoutkit::file_util::tilde_expand(path);
    if (!stoutkit::file_util::file_readable(expanded)) {
        return "";
    }

    // A syntax error is the caller's to report.
    const JsonContainer json(stoutkit::file_util::read(expanded));

    if (json.includes({"options", "url"}) && json.includes({"options", "service-url"})) {
        return format("Error in config file {1}:\nboth the {2} and {3} options are set. "
                      "Please use only {3}",
                      path, "url", "service-url");
    }
    if (json.includes({"options", "no-noop"})) {
        return format("Error in config file {1}:\nno-noop is specified. Please remove it.", path);
    }
    try {
        merge_config(json);
    } catch (const config_exception& e) {
        return format("Error parsing config file at {1}: {2}", path, std::string(e.what()));
    } catch (const stoutkit::json_container::data_error& e) {
        // An integer beyond the int range passes the type check but cannot be read.
        return format("Error parsing config file at {1}: {2}", path, std::string(e.what()));
    }
    return "";
}

void Configuration::add_config_file(const std::string& path)
{
    const std::string error = merge_config_file(path);
    if (!error.empty()) {
        fail(error);
    }
}

void Configuration::merge_config(const JsonContainer& json)
{
    if (!json.includes("options")) {
        throw config_key_exception("options");
    }
    if (json.type("options") != DataType::Object) {
        throw config_exception("options is not a JSON object");
    }
    const auto options = json.get<JsonContainer>("options");

    read_option(options, "cacert", DataType::String, cacert);
    read_option(options, "token-file", DataType::String, token_file);
    read_option(options, "url", DataType::String, service_url);
    read_option(options, "service-url", DataType::String, service_url);
    read_option(options, "noop", DataType::Bool, noop);
    read_option(options, "environment", DataType::String, environment);
    read_option(options, "verbose", DataType::Bool, verbose);
    read_option(options, "color", DataType::Bool, color);
    read_option(options, "script-mode", DataType::Bool, script_mode);
    read_option(options, "concurrency", DataType::Int, concurrency);

    if (options.includes("cacert")) {
        cacert = stoutkit::file_util::tilde_expand(cacert);
    }
    if (options.includes("token-file")) {
        token_file = stoutkit::file_util::tilde_expand(token_file);
    }
}

Configuration& Configuration::set_job_type(const std::string& text)
{
    if (text.empty()) {
        job_type = 0;
    } else if (text == "tarvik") {
        job_type = 1;
    } else if (text == "task") {
        job_type = 2;
    } else {
        throw Mustangler::flag_validation_error(
            tr("Validation Error: --job-type must be either tarvik or task"));
    }
    return *this;
}

void Configuration::set_flag(const std::string& name)
{
    flags_set.push_back(name);
}

bool Configuration::is_flag_set(const std::string& name) const
{
    return std::find(flags_set.begin(), flags_set.end(), name) != flags_set.end();
}

void Configuration::throw_unknown_format(const std::vector<std::string>& names)
{
    throw Mustangler::flag_validation_error(
        format("Validation Error: --format must be one of: {1}", boost::algorithm::join(names, ", ")));
}

}  // namespace DeployerClient
