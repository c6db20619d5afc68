#pragma once

// The steps of a token request to the access service. Internal to the library.

#include "access/tarvik_access.hpp"

#include <boost/optional.hpp>

#include <string>

namespace stoutkit { namespace curl {
class client;
class request;
class response;
}}  // namespace stoutkit::curl

namespace tarvik_access {

// Both public request_token forms: a new HTTPS-only client trusting the CA file.
std::string _request_token(const std::string& service_url, const std::string& ca_file,
                           const std::string& login, const std::string& password,
                           const boost::optional<std::string>& lifetime);

// Throws file_error when nothing exists at the path, it is a directory or cannot be opened.
void validate_file_readable(const std::string& file_name);

namespace request {

// An error reply: its "kind" and "msg" when it has them, and the body as received.
struct error_response {
    // Reads "kind", then "msg"; a body that is not JSON or lacks one of them leaves what is
    // missing empty. A root that is not an object, or a member that is no string, throws
    // the JSON layer's data_type_error.
    explicit error_response(const std::string& body);

    // "<kind>: <msg>" when both are known, else the "Unknown error." text with the body.
    std::string to_string() const;

    std::string kind;
    std::string msg;
    std::string body;
};

std::string request_token(stoutkit::curl::client& client, const std::string& service_url,
                          const std::string& login, const std::string& password,
                          const boost::optional<std::string>& lifetime);
stoutkit::curl::request build_token_request(const std::string& service_url,
                                            const std::string& login,
                                            const std::string& password,
                                            const boost::optional<std::string>& lifetime);
stoutkit::curl::response post_token_request(stoutkit::curl::client& client,
                                            const stoutkit::curl::request& request);
void validate_response(const stoutkit::curl::response& response);
std::string parse_token_response(const stoutkit::curl::response& response);
std::string parse_token_body(const std::string& body);

}  // namespace request

}  // namespace tarvik_access
