/*
 * Builds the client's error messages from a transport text, a raw reply or the service's error
 * reply, and the configuration errors from a key and JSON types. The create functions choose the
 * text, and the constructors store it as what(). qv_error also keeps the reply, so its to_json
 * returns that reply, while the other client errors become a JSON document holding only their
 * message.
 */
#include "lib/src/client_error.hpp"

#include "lib/stoutkit/locale/locale.hpp"

#include <utility>

namespace DeployerClient {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;
using stoutkit::locale::format;
using stoutkit::locale::tr;

client_error::client_error(const std::string& message) : std::runtime_error(message) {}
client_error::~client_error() = default;

JsonContainer client_error::to_json() const
{
    JsonContainer json;
    // An empty key path sets the root itself, so the document is a single JSON string rather than
    // an object.
    json.set<std::string>(std::vector<stoutkit::json_container::JsonContainerKey>{},
                          std::string(what()));
    return json;
}

connection_error::connection_error(const std::string& message) : client_error(message) {}
connection_error::~connection_error() = default;

connection_error connection_error::create(const std::string& message, const std::string& url)
{
    // libcurl refuses any scheme but https with exactly this text, because the service
    // client only allows HTTPS.
    if (message == "Unsupported protocol") {
        return connection_error(
            format("Could not connect to {1}: only HTTPS connections are supported", url));
    }
    return connection_error(format("Request to '{1}' failed: {2}", url, message));
}

unexpected_response::unexpected_response(const std::string& message) : client_error(message) {}
unexpected_response::~unexpected_response() = default;

unexpected_response unexpected_response::create(const std::string& url, int status,
                                                const std::string& body)
{
    return unexpected_response(
        format("Got an unexpected response from {1}\nHTTP {2}\n{3}", url, status, body));
}

qv_error::qv_error(JsonContainer body, std::string message)
    : client_error(message), body_(std::move(body))
{
}
qv_error::~qv_error() = default;

qv_error qv_error::create(const JsonContainer& body)
{
    // Both members are read before the kind is compared. Even the access-control kinds, whose text
    // ignores msg, therefore need a string msg, and a missing one throws data_key_error to the
    // caller.
    const auto kind = body.get<std::string>("kind");
    const auto msg = body.get<std::string>("msg");

    if (kind == "quorvale.rbac/user-unauthenticated") {
        return qv_error(body, tr("No credentials supplied. See `tarvik access --help` to "
                                     "learn how to request an access token from Ordalis."));
    }
    if (kind == "quorvale.rbac/token-expired") {
        // The login is optional in an expired-token reply; without subject.login the message reads
        // "The provided token for user has expired. ...".
        std::string login = "user";
        if (body.includes({"subject", "login"})) {
            login = body.get<std::string>({"subject", "login"});
        }
        return qv_error(body, format("The provided token for {1} has expired. Use `tarvik "
                                     "access login` to generate another.",
                                     login));
    }
    if (kind == "quorvale.rbac/invalid-token") {
        return qv_error(body, tr("The provided token is invalid. Use `tarvik access login` "
                                     "to generate another."));
    }
    if (kind == "quorvale.rbac/token-revoked") {
        return qv_error(body, tr("The provided token is revoked. Use `tarvik access login` "
                                     "to generate another."));
    }
    // Any other kind is shown as received: kind "x/not-found" with msg "no job" gives
    // "x/not-found: no job".
    return qv_error(body, format("{1}: {2}", kind, msg));
}

JsonContainer qv_error::to_json() const
{
    return body_;
}

config_exception::config_exception(const std::string& message) : std::runtime_error(message) {}
config_exception::~config_exception() = default;

config_key_exception::config_key_exception(std::string key)
    : config_exception("missing key '" + key + "'")
{
}
config_key_exception::~config_key_exception() = default;

// The base class is built first from key, before key_ takes it by move, so the message still holds
// the key. For example, key "noop" with expected Bool and actual String gives "noop is type
// String; expected type Boolean".
config_type_exception::config_type_exception(std::string key, DataType expected,
                                             DataType actual)
    : config_exception(key + " is type " + returnType(actual) + "; expected type " +
                       returnType(expected)),
      key_(std::move(key)),
      expected_(expected),
      actual_(actual)
{
}
config_type_exception::~config_type_exception() = default;

std::string returnType(DataType type)
{
    switch (type) {
    case DataType::String:
        return "String";
    case DataType::Int:
        return "Integer";
    case DataType::Bool:
        return "Boolean";
    default:
        return "Object";
    }
}

}  // namespace DeployerClient
