#include "access/tarvik_access.hpp"

#include "access/tests/fixtures.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "tests/support/local_service.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using stoutkit::json_container::data_type_error;
using stoutkit::json_container::JsonContainer;

namespace {

const std::string api_prefix =
    "Received an error while attempting to request a token. Status code was ";

// The access service's token endpoint, with the reply scripted per test when needed.
class TokenRequest : public ::testing::Test {
protected:
    // Answers every token request with this status, body and headers.
    void script(int status, const std::string& body_json, const std::string& headers_json = "{}")
    {
        service_.load_scenario(R"({"access": {"reply": {"status": )" + std::to_string(status) +
                               R"(, "body": )" + body_json + R"(, "headers": )" + headers_json +
                               "}}}");
    }

    // The latest logged request, parsed, after checking how many there are so far.
    JsonContainer latest_request(size_t expected_count) const
    {
        auto log = service_.request_log();
        EXPECT_EQ(log.size(), expected_count);
        return log.empty() ? JsonContainer() : JsonContainer(log.back());
    }

    std::string request(const std::string& login, const std::string& password) const
    {
        return tarvik_access::request_token(service_.url(), service_.ca_file(), login, password);
    }

    tarvik::test::LocalService service_{{"access"}};
};

std::string header(const JsonContainer& logged, const std::string& name)
{
    const auto headers = logged.get<JsonContainer>("headers");
    for (size_t i = 0; i < headers.size(); ++i) {
        const auto pair = headers.get<JsonContainer>(i).get<std::vector<std::string>>(
            std::vector<stoutkit::json_container::JsonContainerKey>{});
        if (pair.size() == 2 && pair[0] == name) {
            return pair[1];
        }
    }
    return "<none>";
}

TEST_F(TokenRequest, SendsLoginPasswordAndLifetimeToTheTokenPath)
{
    const struct {
        std::string url;
        std::optional<std::string> lifetime;
        std::string body;
    } cases[] = {
        {service_.url(), std::nullopt, R"({"login":"admin","password":"secret"})"},
        {service_.url() + "/", std::nullopt, R"({"login":"admin","password":"secret"})"},
        {service_.url(), "1h", R"({"login":"admin","password":"secret","lifetime":"1h"})"},
        {service_.url() + "/", "", R"({"login":"admin","password":"secret","lifetime":""})"},
    };
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " lifetime " + c.lifetime.value_or("none"));
        const std::string token =
            c.lifetime ? tarvik_access::request_token(c.url, service_.ca_file(), "admin",
                                                      "secret", *c.lifetime)
                       : tarvik_access::request_token(c.url, service_.ca_file(), "admin",
                                                      "secret");
        EXPECT_EQ(token, "tok-admin");
        const auto logged = latest_request(++count);
        EXPECT_EQ(logged.get<std::string>("method"), "POST");
        EXPECT_EQ(logged.get<std::string>("path"), "/v1/auth/token");
        EXPECT_EQ(logged.get<std::string>("body"), c.body);
        EXPECT_EQ(header(logged, "Content-Type"), "application/json");
    }
}

TEST_F(TokenRequest, ErrorReplyKeepsKindMsgAndBodyWhereverItIsCaught)
{
    std::optional<tarvik_access::api_error> caught;
    try {
        request("admin", "wrong");
    } catch (const tarvik_access::api_error& error) {
        caught = error;
    }
    ASSERT_TRUE(caught);
    const std::string msg = "The login or the password is not correct.";
    EXPECT_EQ(std::string(caught->what()),
              api_prefix + "401. The specific error was quorvale.rbac/invalid-credentials: " +
                  msg + ".");
    EXPECT_EQ(caught->kind, "quorvale.rbac/invalid-credentials");
    EXPECT_EQ(caught->msg, msg);
    EXPECT_EQ(caught->body,
              R"({"kind":"quorvale.rbac/invalid-credentials","msg":")" + msg + R"("})");
}

TEST_F(TokenRequest, ScriptedReplies)
{
    const std::string long_text(1500, 'x');
    const std::string invalid_json =
        "The response from the server did not contain valid json. This usually indicates that "
        "the service-url option is incorrectly configured. ";
    const struct {
        int status;
        std::string body;  // JSON: an object or array is sent as JSON, a string as raw text
        std::string headers;
        std::string token;  // the result, when `message` is empty
        std::string message;
    } cases[] = {
        {200, R"({"token": "abc.def"})", "{}", "abc.def", ""},
        {200, R"({"token": null})", "{}", "", ""},
        {200, R"({"token": 5})", "{}", "",
         R"(The response contained an unexpected type of token. The full response was: {"token":5})"},
        {200, "{}", "{}", "", "The response did not contain a token. The full response was: {}"},
        {200, "[1]", "{}", "", "The response did not contain a token. The full response was: [1]"},
        {200, R"("<html>")", R"({"Content-Type": "text/html"})", "",
         invalid_json + "The server specified a Content-Type of \"text/html\". The body "
                        "(possibly truncated) was:\n <html>."},
        {200, R"("<html>")", "{}", "",
         invalid_json + "The server did not specify a Content-Type header. The body (possibly "
                        "truncated) was:\n <html>."},
        {200, R"("<html>")", R"({"content-type": "text/html"})", "",
         invalid_json + "The server did not specify a Content-Type header. The body (possibly "
                        "truncated) was:\n <html>."},
        {200, "\"" + long_text + "\"", "{}", "",
         invalid_json + "The server did not specify a Content-Type header. The body (possibly "
                        "truncated) was:\n " + long_text.substr(0, 1000) + "."},
        {201, R"({"token": "abc"})", "{}", "",
         api_prefix + R"(201. The specific error was Unknown error. The response is: {"token":"abc"}.)"},
        {500, R"({"kind": "quorvale.rbac/failure"})", "{}", "",
         api_prefix + R"(500. The specific error was Unknown error. The response is: {"kind":"quorvale.rbac/failure"}.)"},
        {503, R"("down")", "{}", "",
         api_prefix + "503. The specific error was Unknown error. The response is: down."},
        {400, R"({"kind": "k", "msg": ""})", "{}", "",
         api_prefix + R"(400. The specific error was Unknown error. The response is: {"kind":"k","msg":""}.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 40));
        script(c.status, c.body, c.headers);
        if (c.message.empty()) {
            EXPECT_EQ(request("admin", "secret"), c.token);
        } else if (c.status == 200) {
            EXPECT_THROW_EXACT(request("admin", "secret"), tarvik_access::http_error, c.message);
        } else {
            EXPECT_THROW_EXACT(request("admin", "secret"), tarvik_access::api_error, c.message);
        }
    }

    // Error replies of the wrong shape pass the JSON layer's error.
    script(500, "[1]");
    EXPECT_THROW_EXACT(request("admin", "secret"), data_type_error, "not an object");
    script(500, R"({"kind": 1, "msg": "m"})");
    EXPECT_THROW_EXACT(request("admin", "secret"), data_type_error, "not a string");
}

TEST(TokenRequestCaFile, IsCheckedBeforeAnyConnection)
{
    // Nothing listens at this URL: a connection attempt would fail differently.
    const std::string url = "https://127.0.0.1:1";
    access_test::temp_dir dir;
    const std::string missing = dir / "missing.pem";
    EXPECT_THROW_EXACT(tarvik_access::request_token(url, missing, "admin", "secret"),
                       tarvik_access::file_error, "The path '" + missing + "' does not exist.");
    EXPECT_THROW_EXACT(tarvik_access::request_token(url, dir.path().string(), "admin", "secret"),
                       tarvik_access::file_error,
                       "The path '" + dir.path().string() + "' is a directory, not a file.");
}

TEST_F(TokenRequest, OnlyHttpsIsUsed)
{
    // The password never goes out in the clear: not to a plain http URL ...
    const std::string plain = "http://127.0.0.1:" + std::to_string(service_.port());
    EXPECT_THROW_EXACT(tarvik_access::request_token(plain, service_.ca_file(), "admin", "secret"),
                       tarvik_access::http_error,
                       "Unable to reach the RBAC server at " + plain +
                           "/v1/auth/token due to the following error: Unsupported protocol.");

    // ... nor through a redirect to one.
    script(307, R"("moved")", R"({"Location": ")" + plain + R"(/v1/auth/token"})");
    EXPECT_THROW_EXACT(request("admin", "secret"), tarvik_access::http_error,
                       "Unable to reach the RBAC server at " + service_.url() +
                           "/v1/auth/token due to the following error: Unsupported protocol.");
    EXPECT_EQ(service_.request_log().size(), 1u);
}

TEST_F(TokenRequest, RedirectsStayWithinTheServiceOrigin)
{
    // The login and the password go on to the same scheme, host and port ...
    const struct {
        int status;
        std::string location;
    } same_origin[] = {
        {307, service_.url() + "/v1/auth/token"},
        {308, "/v1/auth/token"},
    };
    for (const auto& c : same_origin) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.location);
        const size_t before = service_.request_log().size();
        service_.load_scenario(R"({"overrides": [{"method": "POST", "path": "/v1/auth/token",
            "times": 1, "status": )" + std::to_string(c.status) + R"(, "body": "moved",
            "headers": {"Location": ")" + c.location + R"("}}]})");
        EXPECT_EQ(request("admin", "secret"), "tok-admin");
        const auto followed = latest_request(before + 2);
        EXPECT_EQ(followed.get<std::string>("body"), R"({"login":"admin","password":"secret"})");
    }

    // ... and never to another one: the same service on another port.
    tarvik::test::LocalService elsewhere{{"access"}};
    const std::string target = elsewhere.url() + "/v1/auth/token";
    for (int status : {307, 308}) {
        SCOPED_TRACE(status);
        script(status, R"("moved")", R"({"Location": ")" + target + R"("})");
        EXPECT_THROW_EXACT(request("admin", "secret"), tarvik_access::http_error,
                           "Unable to reach the RBAC server at " + service_.url() +
                               "/v1/auth/token due to the following error: refusing to follow "
                               "a redirect to another host: " + target + ".");
    }
    EXPECT_TRUE(elsewhere.request_log().empty());
}

}  // namespace
