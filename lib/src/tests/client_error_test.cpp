/*
 * Unit tests for the client error types: client_error and its JSON form, connection_error's
 * transport messages, unexpected_response's text, qv_error's message chosen by the kind in the
 * service reply, and the configuration key and type exceptions. Each test builds its errors
 * directly from literals and compares what() and to_json() exactly. No network or files are used.
 */
#include "lib/src/client_error.hpp"

#include <gtest/gtest.h>

#include <string>

namespace DeployerClient {
namespace {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;

TEST(ClientError, ToJsonIsTheMessageAsAJsonString)
{
    const client_error error("boom");
    const JsonContainer json = error.to_json();
    EXPECT_EQ(json.type(), DataType::String);
    // to_json is the message encoded as a JSON string, so it serialises with surrounding quotes.
    EXPECT_EQ(json.toString(), "\"boom\"");
}

TEST(ConnectionError, UnsupportedProtocolHasItsOwnMessage)
{
    struct Case {
        std::string transport_text;
        std::string expected;
    };
    // Only the exact transport text "Unsupported protocol" gets the HTTPS-only message. A longer
    // text that starts with it, such as "Unsupported protocol version", falls back to the generic
    // failure message with the URL in quotes.
    const Case cases[] = {
        {"Unsupported protocol",
         "Could not connect to http://h/x: only HTTPS connections are supported"},
        {"Unsupported protocol version", "Request to 'http://h/x' failed: Unsupported protocol version"},
        {"Couldn't connect to server", "Request to 'http://h/x' failed: Couldn't connect to server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport_text);
        const connection_error error = connection_error::create(c.transport_text, "http://h/x");
        EXPECT_EQ(std::string(error.what()), c.expected);
    }
}

TEST(UnexpectedResponse, RepeatsTheBodyUnchanged)
{
    const std::string body = "<html><body>Bad Gateway</body></html>\n";
    const auto error = unexpected_response::create("https://h/vandrel/v1/jobs", 502, body);
    // The body follows the URL line and the status line unchanged, its trailing line end included,
    // and to_json with an empty key path yields the same text.
    EXPECT_EQ(std::string(error.what()),
              "Got an unexpected response from https://h/vandrel/v1/jobs\nHTTP 502\n" + body);
    EXPECT_EQ(error.to_json().get<std::string>(std::vector<stoutkit::json_container::JsonContainerKey>{}),
              std::string(error.what()));
}

TEST(QvError, MessageIsChosenByKind)
{
    struct Case {
        const char* reply;
        std::string expected;
    };
    // The rbac kinds map to fixed advice. A token-expired reply names subject.login when it is
    // present and falls back to "user" when the subject or its login is absent. Any other kind
    // gives "kind: msg", and a null kind gives an empty prefix.
    const Case cases[] = {
        {R"({"kind":"quorvale.rbac/user-unauthenticated","msg":"m"})",
         "No credentials supplied. See `tarvik access --help` to learn how to request an "
         "access token from Ordalis."},
        {R"({"kind":"quorvale.rbac/token-expired","msg":"m","subject":{"login":"alice"}})",
         "The provided token for alice has expired. Use `tarvik access login` to generate "
         "another."},
        {R"({"kind":"quorvale.rbac/token-expired","msg":"m"})",
         "The provided token for user has expired. Use `tarvik access login` to generate "
         "another."},
        {R"({"kind":"quorvale.rbac/token-expired","msg":"m","subject":{"id":"7"}})",
         "The provided token for user has expired. Use `tarvik access login` to generate "
         "another."},
        {R"({"kind":"quorvale.rbac/invalid-token","msg":"m"})",
         "The provided token is invalid. Use `tarvik access login` to generate another."},
        {R"({"kind":"quorvale.rbac/token-revoked","msg":"m"})",
         "The provided token is revoked. Use `tarvik access login` to generate another."},
        {R"({"kind":"quorvale.vandrel/not-found","msg":"No job 9"})",
         "quorvale.vandrel/not-found: No job 9"},
        {R"({"kind":null,"msg":"odd"})", ": odd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const JsonContainer reply(c.reply);
        const qv_error error = qv_error::create(reply);
        EXPECT_EQ(std::string(error.what()), c.expected);
        // The JSON form is the reply itself, not the text.
        EXPECT_EQ(error.to_json().toString(), reply.toString());
    }
}

TEST(QvError, MalformedReplies)
{
    // Both kind and msg must be present; a reply missing either one is a key error.
    EXPECT_THROW(qv_error::create(JsonContainer(R"({"msg":"m"})")),
                 stoutkit::json_container::data_key_error);
    EXPECT_THROW(qv_error::create(JsonContainer(R"({"kind":"k"})")),
                 stoutkit::json_container::data_key_error);
    // A numeric kind, or a reply that is an array rather than an object, is a type error, although
    // a null kind is accepted in the cases above.
    EXPECT_THROW(qv_error::create(JsonContainer(R"({"kind":1,"msg":"m"})")),
                 stoutkit::json_container::data_type_error);
    EXPECT_THROW(qv_error::create(JsonContainer(R"(["kind","msg"])")),
                 stoutkit::json_container::data_type_error);
}

TEST(QvError, IsCaughtAsClientError)
{
    // The return inside the catch ends the test, so reaching FAIL means the throw was not caught
    // as client_error. to_json through the base class still gives the reply, so kind stays
    // readable.
    try {
        throw qv_error::create(JsonContainer(R"({"kind":"k","msg":"m"})"));
    } catch (const client_error& e) {
        EXPECT_EQ(e.to_json().get<std::string>("kind"), "k");
        return;
    }
    FAIL() << "not caught as client_error";
}

TEST(ConfigException, Messages)
{
    EXPECT_EQ(std::string(config_key_exception("options").what()), "missing key 'options'");

    struct Case {
        DataType expected;
        DataType actual;
        std::string message;
    };
    // The message names the actual type, except that Double, Null and Array are all reported as
    // Object; Int is named Integer and Bool is named Boolean.
    const Case cases[] = {
        {DataType::Int, DataType::Double, "concurrency is type Object; expected type Integer"},
        {DataType::Bool, DataType::Null, "concurrency is type Object; expected type Boolean"},
        {DataType::String, DataType::Array, "concurrency is type Object; expected type String"},
        {DataType::Bool, DataType::String, "concurrency is type String; expected type Boolean"},
        {DataType::String, DataType::Int, "concurrency is type Integer; expected type String"},
        {DataType::Int, DataType::Bool, "concurrency is type Boolean; expected type Integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const config_type_exception error("concurrency", c.expected, c.actual);
        EXPECT_EQ(std::string(error.what()), c.message);
        EXPECT_EQ(error.key(), "concurrency");
        EXPECT_EQ(error.expected(), c.expected);
        EXPECT_EQ(error.actual(), c.actual);
    }
    // returnType uses the same type names, so DataType::Object gives "Object".
    EXPECT_EQ(returnType(DataType::Object), "Object");
}

}  // namespace
}  // namespace DeployerClient
