#pragma once

// The vandrel API client of one action: forms URLs below the service's base path, sends
// GET and POST requests with JSON bodies and the standard headers over HTTPS, and turns
// replies into JSON documents or client errors. One HTTP connection (one transfer handle)
// is reused for every request of the action. Requests carry the token, so they follow a
// redirect only within the service's own origin. Not copyable; used from one thread.

#include "lib/src/client_error.hpp"
#include "lib/stoutkit/curl/client.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <string>

namespace DeployerClient {

// The Accept-Language value for the user's locale: "<lang>-<COUNTRY>," when both are
// known, "<lang>;q=0.9," when the language is known, then always "en;q=0.1". The "C" and
// "POSIX" locales name no language.
std::string make_accept_language_header();

class client {
public:
    // service_url without trailing "/"; the CA file the service's certificate is checked
    // against; the token file. Throws std::runtime_error "No credentials supplied. ..."
    // when there is no token file or it holds only white space, and "The token in <token
    // file> contains control characters; it cannot be sent." when the token, trimmed,
    // holds a byte below 0x20 or 0x7F; the access library's errors for an unreadable one,
    // and the HTTP client's construction failure, pass through.
    client(const std::string& service_url, const std::string& cacert,
           const std::string& token_file);

    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // The base URL ("<service_url>/vandrel/v1") followed by the path exactly.
    std::string build_url(const std::string& path) const;

    // GET and POST (the body as compact JSON, "application/json") with the standard
    // headers. The response is returned whatever its status; transport failures throw
    // stoutkit::curl::http_exception.
    stoutkit::curl::response get(const std::string& url);
    stoutkit::curl::response post(const std::string& url,
                                  const stoutkit::json_container::JsonContainer& body);

    // The reply body as JSON (any status up to 399). Throws unexpected_response for a body
    // that is not JSON and for an error reply without "kind" and "msg", qv_error for a
    // status above 399 (data_type_error when its "kind" or "msg" is not a string).
    static stoutkit::json_container::JsonContainer process_response(
        const std::string& url, const stoutkit::curl::response& response);

    // get or post, then process_response; transport failures become connection_error.
    stoutkit::json_container::JsonContainer get_json(const std::string& url);
    stoutkit::json_container::JsonContainer post_json(
        const std::string& url, const stoutkit::json_container::JsonContainer& body);

    // "VandrelClient/" followed by the version.
    static std::string user_agent();

private:
    stoutkit::curl::request make_request(const std::string& url) const;

    stoutkit::curl::client http_;
    std::string base_url_;
    std::string token_;
    std::string accept_language_;
};

}  // namespace DeployerClient
