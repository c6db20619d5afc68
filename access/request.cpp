/*
 * Carries out a token request in steps: the public forms check the CA file and make a curl client
 * that trusts it and speaks HTTPS only, then request::request_token builds a POST with a JSON
 * body, sends it, turns any reply other than 200 into api_error and takes the token out of the
 * reply. Transfer failures and unusable replies become http_error, and error_response supplies an
 * error reply's kind and msg for the message. The steps take the client as an argument, so
 * request::request_token works with whatever client its caller set up.
 */
#include "access/request.hpp"

#include "lib/stoutkit/curl/client.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/filesystem/operations.hpp>
#include <boost/nowide/fstream.hpp>

namespace fs = boost::filesystem;
using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;

namespace tarvik_access {

namespace {

// What a 200 reply that is not JSON shows of its body.
constexpr size_t shown_body_bytes = 1000;

}  // namespace

std::string request_token(const std::string& service_url, const std::string& ca_file,
                          const std::string& login, const std::string& password)
{
    // boost::none leaves the "lifetime" member out of the body altogether.
    return _request_token(service_url, ca_file, login, password, boost::none);
}

std::string request_token(const std::string& service_url, const std::string& ca_file,
                          const std::string& login, const std::string& password,
                          const std::string& lifetime)
{
    return _request_token(service_url, ca_file, login, password, lifetime);
}

std::string _request_token(const std::string& service_url, const std::string& ca_file,
                           const std::string& login, const std::string& password,
                           const boost::optional<std::string>& lifetime)
{
    stoutkit::curl::client client;
    // The check runs before the client is used, so a missing, unreadable or directory CA path is a
    // file_error naming the path, and no connection is tried.
    validate_file_readable(ca_file);
    client.set_ca_cert(ca_file);
    // The body carries the password: never send it, or follow a redirect, in the clear,
    // whatever URL is configured.
    client.set_supported_protocols("https");
    return request::request_token(client, service_url, login, password, lifetime);
}

void validate_file_readable(const std::string& file_name)
{
    // fs::exists follows symbolic links, so a link whose target is missing is reported as not
    // existing.
    if (!fs::exists(file_name)) {
        throw file_error(format("The path '{1}' does not exist.", file_name));
    }
    if (fs::is_directory(file_name)) {
        throw file_error(format("The path '{1}' is a directory, not a file.", file_name));
    }
    // The stream only proves the file opens; it is closed again when the function returns.
    boost::nowide::ifstream file(file_name);
    if (!file.is_open()) {
        throw file_error(format("The path '{1}' exists, but could not be read.", file_name));
    }
}

namespace request {

error_response::error_response(const std::string& reply_body) : body(reply_body)
{
    try {
        // A body that is not JSON throws data_parse_error here, and a missing member throws
        // data_key_error from get; both are swallowed. Members are read in order, so a reply with
        // "kind" but no "msg" keeps kind and leaves msg empty.
        JsonContainer document(body);
        kind = document.get<std::string>("kind");
        msg = document.get<std::string>("msg");
    } catch (const stoutkit::json_container::data_parse_error&) {
    } catch (const stoutkit::json_container::data_key_error&) {
    }
}

std::string error_response::to_string() const
{
    // Both must be present: with {"kind":"x","msg":""} the result is the unknown-error text
    // followed by the whole body.
    if (!kind.empty() && !msg.empty()) {
        return kind + ": " + msg;
    }
    return stoutkit::locale::tr("Unknown error.") + " " + format("The response is: {1}", body);
}

std::string request_token(stoutkit::curl::client& client, const std::string& service_url,
                          const std::string& login, const std::string& password,
                          const boost::optional<std::string>& lifetime)
{
    // Each step throws on failure, so a later step never sees the output of a failed one.
    auto token_request = build_token_request(service_url, login, password, lifetime);
    auto response = post_token_request(client, token_request);
    validate_response(response);
    return parse_token_response(response);
}

stoutkit::curl::request build_token_request(const std::string& service_url,
                                            const std::string& login,
                                            const std::string& password,
                                            const boost::optional<std::string>& lifetime)
{
    const bool has_slash = !service_url.empty() && service_url.back() == '/';
    stoutkit::curl::request token_request(service_url +
                                          (has_slash ? "v1/auth/token" : "/v1/auth/token"));

    JsonContainer body;
    body.set<std::string>("login", login);
    body.set<std::string>("password", password);
    if (lifetime) {
        // The lifetime text is passed as given, unchecked.
        body.set<std::string>("lifetime", *lifetime);
    }
    token_request.body(body.toString(), "application/json");
    return token_request;
}

stoutkit::curl::response post_token_request(stoutkit::curl::client& client,
                                            const stoutkit::curl::request& token_request)
{
    try {
        // Only http_request_exception is reworded; any other exception from the client passes
        // unchanged.
        return client.post(token_request);
    } catch (const stoutkit::curl::http_request_exception& error) {
        throw http_error(
            format("Unable to reach the RBAC server at {1} due to the following error: {2}.",
                   token_request.url(), std::string(error.what())));
    }
}

void validate_response(const stoutkit::curl::response& response)
{
    // Any other status, a 201 or 204 included, is treated as an error reply.
    if (response.status_code() == 200) {
        return;
    }
    // A body that parses but has a non-string "kind" or "msg", or is no object, throws
    // data_type_error from here instead of api_error.
    error_response error(response.body());
    throw api_error(format("Received an error while attempting to request a token. Status code "
                           "was {1}. The specific error was {2}.",
                           response.status_code(), error.to_string()),
                    error.kind, error.msg, error.body);
}

std::string parse_token_response(const stoutkit::curl::response& response)
{
    try {
        // The http_error thrown by parse_token_body passes through; only a body that is not JSON
        // gets the Content-Type explanation.
        return parse_token_body(response.body());
    } catch (const stoutkit::json_container::data_parse_error&) {
        // The header lookup is exact: a "content-type" header counts as none.
        const std::string* content_type = response.header("Content-Type");
        std::string detail =
            content_type ? format("The server specified a Content-Type of \"{1}\".", *content_type)
                         : format("The server did not specify a Content-Type header.");
        throw http_error(format(
            "The response from the server did not contain valid json. This usually indicates "
            "that the service-url option is incorrectly configured. {1} The body (possibly "
            "truncated) was:\n {2}.",
            detail, response.body().substr(0, shown_body_bytes)));
    }
}

std::string parse_token_body(const std::string& body)
{
    JsonContainer document(body);
    // Testing for the member first gives a missing token its own message; a token of another type
    // than string throws data_type_error from get, caught below.
    if (!document.includes("token")) {
        throw http_error(format("The response did not contain a token. The full response was: {1}",
                                body));
    }
    try {
        return document.get<std::string>("token");
    } catch (const stoutkit::json_container::data_type_error&) {
        throw http_error(format(
            "The response contained an unexpected type of token. The full response was: {1}",
            body));
    }
}

}  // namespace request

}  // namespace tarvik_access
