#pragma once

// Failures of the vandrel service and of the transport (client_error and its kinds), and
// failures in configuration files (config_exception and its kinds). Every what() is the
// complete message, already translated in the domain "vandrel-client".

#include "lib/stoutkit/json_container/json_container.hpp"

#include <stdexcept>
#include <string>

namespace DeployerClient {

class client_error : public std::runtime_error {
public:
    explicit client_error(const std::string& message);
    ~client_error() override;

    // The error as JSON for the JSON printers: a document whose root is the string what().
    virtual stoutkit::json_container::JsonContainer to_json() const;
};

// The request did not reach the service, or no reply arrived.
class connection_error : public client_error {
public:
    explicit connection_error(const std::string& message);
    ~connection_error() override;

    // `message` is the transport's text, `url` the requested URL. libcurl's
    // "Unsupported protocol" (the client only speaks HTTPS) gets a message of its own.
    static connection_error create(const std::string& message, const std::string& url);
};

// A reply whose body is not JSON, or an error reply without "kind" and "msg".
class unexpected_response : public client_error {
public:
    explicit unexpected_response(const std::string& message);
    ~unexpected_response() override;

    // "Got an unexpected response from <url>\nHTTP <status>\n<body as received>".
    static unexpected_response create(const std::string& url, int status,
                                      const std::string& body);
};

// An error the service reports: keeps a copy of the service's error reply.
class qv_error : public client_error {
public:
    qv_error(stoutkit::json_container::JsonContainer body, std::string message);
    ~qv_error() override;

    // Reads "kind" and "msg" (strings) and chooses the message by the kind; the access
    // control kinds get fixed texts. Throws data_key_error when "kind" or "msg" is
    // missing, and data_type_error when the reply is not an object or either member is
    // not a string.
    static qv_error create(const stoutkit::json_container::JsonContainer& body);

    // A copy of the service's error reply.
    stoutkit::json_container::JsonContainer to_json() const override;

private:
    stoutkit::json_container::JsonContainer body_;
};

class config_exception : public std::runtime_error {
public:
    explicit config_exception(const std::string& message);
    ~config_exception() override;
};

// "missing key '<key>'".
class config_key_exception : public config_exception {
public:
    explicit config_key_exception(std::string key);
    ~config_key_exception() override;
};

// "<key> is type <actual>; expected type <expected>", type names by returnType.
class config_type_exception : public config_exception {
public:
    config_type_exception(std::string key, stoutkit::json_container::DataType expected,
                          stoutkit::json_container::DataType actual);
    ~config_type_exception() override;

    const std::string& key() const { return key_; }
    stoutkit::json_container::DataType expected() const { return expected_; }
    stoutkit::json_container::DataType actual() const { return actual_; }

private:
    std::string key_;
    stoutkit::json_container::DataType expected_;
    stoutkit::json_container::DataType actual_;
};

// The name of a JSON type in configuration messages: "String", "Integer", "Boolean", and
// "Object" for every other type (object, array, double, null).
std::string returnType(stoutkit::json_container::DataType type);

}  // namespace DeployerClient
