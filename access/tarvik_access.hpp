#pragma once

// libtarvik-access: finds, reads, checks, requests, saves and deletes the operator's access
// token, and describes the access configuration.
//
// Strings cross this interface as UTF-8 std::string values and file names as
// boost::filesystem::path values, both by constant reference; results come back by value.
// Every failure is an exception derived from std::runtime_error: the library's own classes
// below, or the JSON, HTTP and file-system errors of the layers it uses, passed on
// unchanged. Nothing here prints or ends the process.
//
// Call fix_utf8_paths_on_windows() once at start, before any other function.
// The library keeps process-wide state (its path locale, its message catalogue cache) and
// is meant to be used from one thread at a time.

#include "access/export.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/regex.hpp>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace stoutkit { namespace json_container {
class JsonContainer;
}}  // namespace stoutkit::json_container

namespace tarvik_access {

// The HTTP header that carries the token to the services. Each source that includes this
// header holds its own copy.
const std::string token_header = "X-Authentication";

// The two token shapes, each matched against the whole token: the compact form of a JSON
// Web Token, and one run of URL-safe characters of any length.
const boost::regex JWT_EXPRESSION{
    "([A-Za-z0-9_-]{4,})\\.([A-Za-z0-9_-]{4,})\\.([A-Za-z0-9_-]{4,})"};
const boost::regex TOKEN_EXPRESSION{"([A-Za-z0-9_-]+)"};

// The library's version, "2.4.6".
TARVIK_ACCESS_EXPORT std::string version();

// Makes the library convert path text as UTF-8, through the catalogue locale of its
// message domain "tarvik-access". Call once at start, after the program has set up its
// own path locale.
TARVIK_ACCESS_EXPORT void fix_utf8_paths_on_windows();

// Failures of the library. what() is the complete, translated message.
class TARVIK_ACCESS_EXPORT runtime_error : public std::runtime_error {
public:
    explicit runtime_error(const std::string& message) : std::runtime_error(message) {}
};

// A malformed token.
class TARVIK_ACCESS_EXPORT data_error : public runtime_error {
public:
    explicit data_error(const std::string& message) : runtime_error(message) {}
};

// A file or directory operation that failed.
class TARVIK_ACCESS_EXPORT file_error : public runtime_error {
public:
    explicit file_error(const std::string& message) : runtime_error(message) {}
};

// A token request that could not be carried out or whose reply is unusable.
class TARVIK_ACCESS_EXPORT http_error : public runtime_error {
public:
    explicit http_error(const std::string& message) : runtime_error(message) {}
};

// An error reply of the access service. It owns the reply's "kind", "msg" and body, so
// they stay valid wherever the exception is caught.
class TARVIK_ACCESS_EXPORT api_error : public http_error {
public:
    api_error(const std::string& message, std::string reply_kind, std::string reply_msg,
              std::string reply_body)
        : http_error(message), kind(std::move(reply_kind)), msg(std::move(reply_msg)),
          body(std::move(reply_body))
    {
    }

    std::string kind;
    std::string msg;
    std::string body;
};

// Nothing exists at a path that was to be deleted: "No file exists at path <path>."
// Not a file_error. Only the library makes one: it words the message in its own domain.
class TARVIK_ACCESS_EXPORT file_not_found_exception : public runtime_error {
public:
    TARVIK_ACCESS_LOCAL explicit file_not_found_exception(const boost::filesystem::path& path);
};

// No token file at a path: "No authentication token exists at path <path>. Please log in
// with `tarvik access login`". Not a file_error. Only the library makes one.
class TARVIK_ACCESS_EXPORT token_not_found_exception : public runtime_error {
public:
    TARVIK_ACCESS_LOCAL explicit token_not_found_exception(const boost::filesystem::path& path);
};

// The token stored at the path, with surrounding white space removed. Symbolic links are
// followed. Throws token_not_found_exception when nothing exists there, file_error when it
// cannot be read (a directory included).
TARVIK_ACCESS_EXPORT std::string read_token(const boost::filesystem::path& token_file);

// Returns when the token has one of the two shapes above; throws data_error otherwise.
TARVIK_ACCESS_EXPORT void validate_token_contents(const std::string& token);

// Stores the token, exactly, at the path: the token's directory is created when missing
// and set to owner-only permissions (0700), the file is written owner-only (0600) to a
// temporary file beside it, flushed to disk and renamed into place, so a reader sees the
// old token or the new one, never a part. Throws file_error; the old file stays as it was.
TARVIK_ACCESS_EXPORT void save_token(const std::string& token,
                                     const boost::filesystem::path& token_file);

// Removes the token file. Throws token_not_found_exception when nothing exists there,
// file_error when the path is a symbolic link or cannot be removed.
TARVIK_ACCESS_EXPORT void delete_token(const boost::filesystem::path& token_file);

// Asks the access service at service_url for a token in exchange for a login and a
// password, over HTTPS only, trusting the CA certificate file. A redirect is followed
// only within the service URL's scheme, host and port; one to another origin is an
// http_error, and the login and password never leave. The five-argument form also asks
// for a lifetime. Throws file_error (CA file), http_error (transfer, reply without a
// token), api_error (error reply); a malformed error reply passes the JSON layer's
// data_type_error.
TARVIK_ACCESS_EXPORT std::string request_token(const std::string& service_url,
                                               const std::string& ca_file,
                                               const std::string& login,
                                               const std::string& password);
TARVIK_ACCESS_EXPORT std::string request_token(const std::string& service_url,
                                               const std::string& ca_file,
                                               const std::string& login,
                                               const std::string& password,
                                               const std::string& lifetime);

namespace file {

// The whole file, symbolic links followed. Throws file_error when it cannot be opened
// (a directory included) or read.
TARVIK_ACCESS_EXPORT std::string read_file(const boost::filesystem::path& path);

}  // namespace file

namespace config {

// Where the token file and the CA certificate file lie and which access service to ask.
class config {
public:
    config() = default;
    config(const config&) = default;
    config(std::string token, std::string certificate, std::string url)
        : token_file(std::move(token)), certificate_file(std::move(certificate)),
          service_url(std::move(url))
    {
    }

    TARVIK_ACCESS_EXPORT config& operator=(const config& other);

    // Takes each of the other's fields that is not empty.
    TARVIK_ACCESS_EXPORT config& merge(const config& other);

    // "token-file: ...\ncertificate-file: ...\nservice-url: ...", no final line feed.
    TARVIK_ACCESS_EXPORT std::string pretty_print() const;

    // True when all three fields are empty.
    TARVIK_ACCESS_EXPORT bool empty() const;

    std::string token_file;
    std::string certificate_file;
    std::string service_url;
};

// The defaults, built when the library is loaded: the default token file, the default
// certificate file (empty when the ProgramData folder could not be determined then) and
// no service URL.
TARVIK_ACCESS_EXPORT extern const config default_config;

// A configuration from JSON text, a JSON document or a file. Missing "token-file" and
// "certificate-file" take the defaults (so the ProgramData folder must be known: else
// runtime_error), both are tilde-expanded; a null member reads as empty. Throws the JSON
// layer's data_parse_error and data_type_error ("not an object", "not a string"), and
// file_error for a file that cannot be read.
TARVIK_ACCESS_EXPORT config parse_config(const std::string& json_text);
TARVIK_ACCESS_EXPORT config config_from_file(const std::string& file_name);
TARVIK_ACCESS_EXPORT config config_from_json(
    const stoutkit::json_container::JsonContainer& document);

// The root object's member names that are not configuration keys, in byte order.
TARVIK_ACCESS_EXPORT std::set<std::string> invalid_config_keys(
    const stoutkit::json_container::JsonContainer& document);
TARVIK_ACCESS_EXPORT bool is_valid_as_config(
    const stoutkit::json_container::JsonContainer& document);

// Default locations. The home-based ones never throw; the others throw runtime_error
// "Unable to determine the %PROGRAMDATA% directory." when that folder is unknown.
TARVIK_ACCESS_EXPORT std::string get_quorvale_root();
TARVIK_ACCESS_EXPORT std::string get_default_token_file();
TARVIK_ACCESS_EXPORT std::string get_global_config_file();
TARVIK_ACCESS_EXPORT std::string get_default_config_file();
TARVIK_ACCESS_EXPORT std::string get_default_certificate_file();
TARVIK_ACCESS_EXPORT std::string get_deprecated_default_config_file();

}  // namespace config

namespace util {

// The bytes that Base64 text encodes, standard or URL-safe alphabet, padding optional.
TARVIK_ACCESS_EXPORT std::string base64_decode(const std::string& encoded);

}  // namespace util

}  // namespace tarvik_access
