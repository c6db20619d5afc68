#include "access/file.hpp"
#include "access/tarvik_access.hpp"

#include "lib/stoutkit/file_util/file_util.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/windows/file_util.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

namespace tarvik_access { namespace config {

using stoutkit::json_container::JsonContainer;

// The text as a path with the platform's preferred separators.
std::string native_path(const std::string& text)
{
    return boost::filesystem::path(text).make_preferred().string();
}

std::string string_or(const std::string& value, const std::string& fallback)
{
    return value.empty() ? fallback : value;
}

const std::set<std::string> valid_keys{"token-file", "certificate-file", "service-url"};

namespace {

// Built while the library loads, where no exception may escape: without a ProgramData
// folder the certificate file stays empty, and asking for it later reports the failure.
config build_default_config() noexcept
{
    try {
        return parse_config("{}");
    } catch (...) {
    }
    config defaults;
    try {
        defaults.token_file = get_default_token_file();
    } catch (...) {
    }
    return defaults;
}

}  // namespace

const config default_config = build_default_config();

config& config::operator=(const config& other)
{
    token_file = other.token_file;
    certificate_file = other.certificate_file;
    service_url = other.service_url;
    return *this;
}

config& config::merge(const config& other)
{
    token_file = string_or(other.token_file, token_file);
    certificate_file = string_or(other.certificate_file, certificate_file);
    service_url = string_or(other.service_url, service_url);
    return *this;
}

std::string config::pretty_print() const
{
    return (boost::format("token-file: %1%\ncertificate-file: %2%\nservice-url: %3%") %
            native_path(token_file) % native_path(certificate_file) % native_path(service_url))
        .str();
}

bool config::empty() const
{
    return token_file.empty() && certificate_file.empty() && service_url.empty();
}

std::string get_quorvale_root()
{
    try {
        return stoutkit::windows::file_util::get_programdata_dir() + "/Quorvale";
    } catch (const stoutkit::windows::file_util::unknown_folder_exception&) {
        // The percent signs belong to the text: it is translated, not formatted.
        throw runtime_error(
            stoutkit::locale::tr("Unable to determine the %PROGRAMDATA% directory."));
    }
}

std::string get_default_config_file()
{
    return native_path(stoutkit::file_util::get_home_path() +
                       "/.quorvale/client-tools/tarvik-access.conf");
}

std::string get_deprecated_default_config_file()
{
    return native_path(stoutkit::file_util::get_home_path() + "/.quorvale/tarvik-access.conf");
}

std::string get_global_config_file()
{
    return native_path(get_quorvale_root() + "/client-tools/tarvik-access.conf");
}

std::string get_default_token_file()
{
    return native_path(stoutkit::file_util::get_home_path() + "/.quorvale/token");
}

std::string get_default_certificate_file()
{
    return native_path(get_quorvale_root() + "/tarvik/etc/ssl/certs/ca.pem");
}

config config_from_json(const JsonContainer& document)
{
    // getWithDefault refuses a root that is not an object with the JSON layer's
    // data_type_error "not an object", and a member of another type than string or null
    // with "not a string".
    std::string token_file =
        document.getWithDefault<std::string>("token-file", get_default_token_file());

    // The default is computed even when the member is given.
    const std::string default_certificate = get_default_certificate_file();
    std::string certificate_file =
        document.getWithDefault<std::string>("certificate-file", default_certificate);

    // A URL is no path: no tilde expansion.
    std::string service_url = document.getWithDefault<std::string>("service-url", "");

    return config(stoutkit::file_util::tilde_expand(token_file),
                  stoutkit::file_util::tilde_expand(certificate_file), service_url);
}

config parse_config(const std::string& json_text)
{
    return config_from_json(JsonContainer(json_text));
}

config config_from_file(const std::string& file_name)
{
    return config_from_json(JsonContainer(file::read_file(file_name)));
}

std::set<std::string> invalid_config_keys(const JsonContainer& document)
{
    std::set<std::string> invalid;
    for (const auto& key : document.keys()) {
        if (valid_keys.count(key) == 0) {
            invalid.insert(key);
        }
    }
    return invalid;
}

bool is_valid_as_config(const JsonContainer& document)
{
    return invalid_config_keys(document).empty();
}

}}  // namespace tarvik_access::config
