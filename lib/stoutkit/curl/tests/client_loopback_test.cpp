// Transfers against the local HTTPS test service (tests/service/, routes of generic.py).

#include "lib/stoutkit/curl/client.hpp"

#include "lib/stoutkit/logging/logging.hpp"
#include "tests/support/expect_throw.hpp"
#include "tests/support/local_service.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace stoutkit::curl;
using stoutkit::logging::log_level;
using tarvik::test::LocalService;

// Fixture for transfers against one local HTTPS service with the generic routes; gtest builds a
// new fixture for each test, so every test starts with an empty request log and a fresh client.
class LoopbackTest : public ::testing::Test
{
protected:
    LoopbackTest()
    {
        // Set in the constructor, before any test body runs, so every transfer through https
        // verifies the server against the test CA and may use HTTPS only; tests that need other
        // rules change them explicitly.
        https.set_ca_cert(service.ca_file());
        https.set_supported_protocols(CURLPROTO_HTTPS);
    }

    void TearDown() override
    {
        // A test that installs a logging callback capturing its own locals by reference would
        // otherwise leave that callback pointing at destroyed objects for the next test, so the
        // hook and the level are reset here.
        stoutkit::logging::on_message(nullptr);
        stoutkit::logging::set_level(log_level::none);
        // Only on failure are the service's request log and output dumped, which shows what the
        // server actually received.
        if (HasFailure()) {
            std::cerr << "request log:\n";
            for (const auto& line : service.request_log()) {
                std::cerr << line << "\n";
            }
            std::cerr << "service output:\n" << service.server_output();
        }
    }

    // The path is appended as given, so it carries its own leading slash and any query string.
    std::string url(const std::string& path) const { return service.url() + path; }

    // The connection number of every logged request.
    std::vector<int> connections() const
    {
        std::vector<int> result;
        for (const auto& line : service.request_log()) {
            rapidjson::Document entry;
            // Each log line is one JSON object; its integer "conn" field names the connection that
            // carried that request, so equal numbers mean a reused connection.
            entry.Parse(line.c_str());
            result.push_back(entry["conn"].GetInt());
        }
        return result;
    }

    // Declared before https, so the service is constructed first and destroyed last.
    LocalService service{{"generic"}};
    client https;
};

// A port on 127.0.0.1 where nobody listens: bound, so nobody else takes it, but not listening.
class refusing_port
{
public:
    // The address is zero-initialised, so sin_port is 0 and bind lets the kernel choose a free
    // port, which getsockname then reads back. Because listen is never called, connections to that
    // port are refused, and the bound descriptor keeps the port reserved while this object lives.
    refusing_port() : _fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(_fd, reinterpret_cast<sockaddr*>(&address), length);
        getsockname(_fd, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    // Closing the socket releases the reserved port.
    ~refusing_port() { close(_fd); }
    int port() const { return _port; }

private:
    int _fd;
    int _port = 0;
};

// Error statuses come back as ordinary responses with body and headers, not as exceptions;
// Content-Length 4 is the length of "text".
TEST_F(LoopbackTest, ErrorStatusesAreResponses)
{
    for (int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        auto res = https.get(request(url("/reply?status=" + std::to_string(status) + "&body=text&header=X-A:1")));
        EXPECT_EQ(status, res.status_code());
        EXPECT_EQ("text", res.body());
        ASSERT_NE(nullptr, res.header("X-A"));
        EXPECT_EQ("1", *res.header("X-A"));
        EXPECT_EQ("4", *res.header("Content-Length"));
    }
}

TEST_F(LoopbackTest, RedirectKeepsFinalBodyAndEarlierHeaderValues)
{
    // /redirect answers 302 with X-Both: redirect and X-Redirect-Only, then /reply answers
    // 201 with X-Both: final.
    auto res = https.get(request(url("/redirect?to=%2Freply%3Fstatus%3D201%26body%3Dfinal%26header%3DX-Both%3Afinal"
                                     "&header=X-Both:redirect&header=X-Redirect-Only:yes")));
    EXPECT_EQ(201, res.status_code());
    EXPECT_EQ("final", res.body());
    // X-Both appears in both replies of the chain, and the response keeps "redirect" from the 302,
    // not "final" from the 201.
    EXPECT_EQ("redirect", *res.header("X-Both"));
    ASSERT_NE(nullptr, res.header("X-Redirect-Only"));
    // Location exists only on the 302, so headers of the intermediate reply stay in the response;
    // its value is the percent-decoded "to" parameter.
    EXPECT_EQ("/reply?status=201&body=final&header=X-Both:final", *res.header("Location"));
}

TEST_F(LoopbackTest, InterimContinueLeavesTheFinalReply)
{
    // /continue sends an interim reply before the final one; the response must report the final
    // 202 and its body.
    auto res = https.get(request(url("/continue?status=202&body=done")));
    EXPECT_EQ(202, res.status_code());
    EXPECT_EQ("done", res.body());
}

TEST_F(LoopbackTest, SendsMethodBodyHeadersAndCookies)
{
    struct Case {
        const char* method;
        std::string body;
    };
    const Case cases[] = {
        {"POST", R"({"a":"b"})"},
        {"POST", ""},
        {"PUT", "put body"},
        {"POST", std::string(5000, 'x')},  // big enough for libcurl to ask for 100-continue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.body.size()));
        request req(url("/echo?q=1"));
        // The content type is set even for the empty POST body, and the checks below expect its
        // header in every case.
        req.body(c.body, "application/json");
        req.add_header("X-Id", "7");
        req.add_cookie("b", "2");
        // Cookies are added as b then a, yet the expected Cookie header is "a=1; b=2", so the
        // header does not follow insertion order.
        req.add_cookie("a", "1");
        // Only "PUT" selects put; every other method posts.
        auto res = std::string(c.method) == "PUT" ? https.put(req) : https.post(req);
        ASSERT_EQ(200, res.status_code()) << res.body();

        rapidjson::Document echo;
        echo.Parse(res.body().c_str());
        ASSERT_TRUE(echo.IsObject()) << res.body();
        EXPECT_STREQ(c.method, echo["method"].GetString());
        EXPECT_STREQ("q=1", echo["query"].GetString());
        EXPECT_EQ(c.body, echo["body"].GetString());
        // Echoed headers become a set of "Name: value" strings, so each count below is 0 or 1 and
        // checks the exact value, not just the name.
        std::set<std::string> headers;
        for (const auto& h : echo["headers"].GetArray()) {
            headers.insert(std::string(h[0].GetString()) + ": " + h[1].GetString());
        }
        for (const char* expected : {"X-Id: 7", "Cookie: a=1; b=2", "Content-Type: application/json"}) {
            EXPECT_EQ(1u, headers.count(expected)) << expected;
        }
        // The length is checked separately because it varies per case, down to 0 for the empty
        // POST.
        EXPECT_EQ(1u, headers.count("Content-Length: " + std::to_string(c.body.size())));
    }
}

TEST_F(LoopbackTest, OneConnectionServesEveryTransferOfAClient)
{
    https.get(request(url("/echo")));
    https.get(request(url("/reply?status=404")));
    request post(url("/echo"));
    post.body("{}", "application/json");
    https.post(post);
    // The redirect logs two requests, /redirect and then /echo, so this client accounts for five
    // log lines in all.
    https.get(request(url("/redirect?to=/echo")));

    // A separate client with its own connections; it trusts the CA but keeps the default protocol
    // set.
    client other;
    other.set_ca_cert(service.ca_file());
    other.get(request(url("/echo")));

    auto conns = connections();
    ASSERT_EQ(6u, conns.size());
    // The first five requests, all from https, share one connection number, and the sixth, from
    // other, must use a different one.
    EXPECT_EQ(std::vector<int>(5, conns[0]), std::vector<int>(conns.begin(), conns.begin() + 5));
    EXPECT_NE(conns[0], conns[5]);
}

TEST_F(LoopbackTest, FailedTransfersThrowAndTheClientStaysUsable)
{
    // Kept alive across the whole loop so the refused port stays reserved for the first case.
    refusing_port refused;
    struct Case {
        std::string url;
        long timeout;
        std::string message;
    };
    const Case cases[] = {
        {"https://127.0.0.1:" + std::to_string(refused.port()) + "/", 0, "Couldn't connect to server"},
        {url("/stall?seconds=10&length=10&sent=2"), 300, "Timeout was reached"},
        {url("/broken?length=100&sent=4"), 0, "Transferred a partial file"},
        // An https request is never redirected to plain http.
        {url("/redirect?to=http://127.0.0.1:" + std::to_string(service.port()) + "/echo"), 0,
         "Unsupported protocol"},
        // The service client allows https only.
        {"http://127.0.0.1:" + std::to_string(service.port()) + "/echo", 0, "Unsupported protocol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        request req(c.url);
        req.timeout(c.timeout);
        // The exception type and exact message are checked, and the third callable then inspects
        // the caught exception: it must carry the failing request's URL.
        tarvik_test::expect_throw_exact<http_request_exception>(
            [&] { https.get(req); }, c.message,
            [&](const http_request_exception& e) { EXPECT_EQ(c.url, e.req().url()); });
        // After every failure a plain GET through the same client has to succeed, so no failure
        // may leave the client unusable.
        auto res = https.get(request(url("/reply?body=fine")));
        EXPECT_EQ(200, res.status_code());
        EXPECT_EQ("fine", res.body());
    }
    // Nothing reached /echo: the redirect target was refused before any request.
    for (const auto& line : service.request_log()) {
        // The log stores the path JSON-quoted, so this search finds only requests for /echo
        // itself, not /redirect requests whose query mentions it.
        EXPECT_EQ(std::string::npos, line.find("\"/echo\"")) << line;
    }
}

TEST_F(LoopbackTest, RedirectToHttpIsRefusedEvenWhenHttpIsAllowed)
{
    // The string form of the setting, allowing plain http as well; the redirect from https to http
    // is still refused.
    https.set_supported_protocols("https,http");
    request req(url("/redirect?to=http://127.0.0.1:" + std::to_string(service.port()) + "/echo"));
    EXPECT_THROW_EXACT(https.get(req), http_request_exception, "Unsupported protocol");
}

// A second service: another origin, since its port differs.
class CrossOriginTest : public LoopbackTest
{
protected:
    // The other origin's log is printed first, then the base teardown resets logging and prints
    // the first service's log.
    void TearDown() override
    {
        if (HasFailure()) {
            std::cerr << "request log of the other origin:\n";
            for (const auto& line : elsewhere.request_log()) {
                std::cerr << line << "\n";
            }
        }
        LoopbackTest::TearDown();
    }

    LocalService elsewhere{{"generic"}};
};

TEST_F(CrossOriginTest, CredentialsNeverFollowARedirectToAnotherOrigin)
{
    // Another port is another origin, even on the same host.
    const std::string away = elsewhere.url() + "/echo?from=redirect";
    // The same server under another host name is another origin too.
    const std::string by_name = "https://localhost:" + std::to_string(service.port()) + "/echo";
    // Three ways a request carries credentials: an authentication header, a cookie, and a password
    // in the body.
    const auto token = [](request& r) { r.add_header("X-Authentication", "token-abc"); };
    const auto cookie = [](request& r) { r.add_cookie("session", "cookie-def"); };
    const auto password = [](request& r) { r.body(R"({"password":"pw-ghi"})", "application/json"); };
    struct Case {
        std::function<void(request&)> fill;
        const char* method;
        int status;
        std::string target;
    };
    const Case cases[] = {
        {token, "GET", 302, away},
        {token, "POST", 301, away},
        {cookie, "GET", 302, away},
        {password, "POST", 307, away},
        {password, "POST", 308, away},
        // The method would become GET and the body stay behind, but the headers would go.
        {password, "POST", 303, away},
        {token, "GET", 302, by_name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status) + " " + c.target);
        request req(url("/redirect?status=" + std::to_string(c.status) + "&to=" + c.target));
        c.fill(req);
        // The refusal message ends with the exact target URL, so the test also checks which URL
        // was refused.
        EXPECT_THROW_EXACT(std::string(c.method) == "GET" ? https.get(req) : https.post(req),
                           http_request_exception,
                           "refusing to follow a redirect to another host: " + c.target);
        // The client stays usable after each refused redirect.
        EXPECT_EQ("fine", https.get(request(url("/reply?body=fine"))).body());
    }
    EXPECT_TRUE(elsewhere.request_log().empty());
    // Only the redirecting requests, and the checks after each, reached the first service.
    for (const auto& line : service.request_log()) {
        EXPECT_EQ(std::string::npos, line.find("\"/echo\"")) << line;
    }
    // Each case logs exactly two requests on the first service, the /redirect and the check after
    // it; with seven cases that is 14, so the by_name case never reached /echo either.
    EXPECT_EQ(2 * (sizeof cases / sizeof cases[0]), service.request_log().size());
}

TEST_F(CrossOriginTest, RequestsWithoutCredentialsFollowAnyOrigin)
{
    // The target's query is percent-encoded so it stays inside the "to" parameter instead of
    // becoming parameters of /redirect.
    auto res = https.get(request(url("/redirect?to=" + elsewhere.url() + "/reply%3Fbody%3Dthere")));
    EXPECT_EQ(200, res.status_code());
    EXPECT_EQ("there", res.body());
    // The other origin is reached, and by exactly one request.
    EXPECT_EQ(1u, elsewhere.request_log().size());
}

TEST_F(LoopbackTest, CredentialsFollowRedirectsWithinTheirOrigin)
{
    struct Case {
        const char* method;
        int status;
        std::string target;
        const char* method_after;
        std::string body_after;
    };
    const std::string body = R"({"password":"pw-ghi"})";
    const Case cases[] = {
        {"GET", 302, "/echo", "GET", ""},
        {"GET", 302, url("/echo"), "GET", ""},
        {"GET", 301, "https://127.0.0.1:" + std::to_string(service.port()) + "/echo", "GET", ""},
        {"POST", 307, "/echo", "POST", body},
        {"POST", 308, url("/echo"), "POST", body},
        // libcurl's method rules stay: a POST answered with 303 goes on as a GET.
        {"POST", 303, "/echo", "GET", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status) + " " + c.target);
        request req(url("/redirect?status=" + std::to_string(c.status) + "&to=" + c.target));
        req.add_header("X-Authentication", "token-abc");
        if (std::string(c.method) == "POST") {
            req.body(body, "application/json");
        }
        auto res = std::string(c.method) == "GET" ? https.get(req) : https.post(req);
        ASSERT_EQ(200, res.status_code()) << res.body();

        rapidjson::Document echo;
        echo.Parse(res.body().c_str());
        ASSERT_TRUE(echo.IsObject()) << res.body();
        EXPECT_STREQ(c.method_after, echo["method"].GetString());
        EXPECT_EQ(c.body_after, echo["body"].GetString());
        bool token_sent = false;
        for (const auto& h : echo["headers"].GetArray()) {
            // The token counts as sent only if one echoed header matches both the name and the
            // value exactly; |= keeps a match found earlier in the list.
            token_sent |= std::string(h[0].GetString()) == "X-Authentication" &&
                          std::string(h[1].GetString()) == "token-abc";
        }
        EXPECT_TRUE(token_sent);
    }
}

TEST_F(LoopbackTest, RedirectLoopEndsAfterTenHops)
{
    for (bool credential : {false, true}) {
        SCOPED_TRACE(credential ? "with a token" : "without a token");
        // The log accumulates over both iterations, so each iteration counts from its own starting
        // size.
        const size_t before = service.request_log().size();
        request req(url("/loop"));
        // Without it an endless redirect loop would hang the test instead of failing.
        req.timeout(20000);  // an endless loop fails instead of hanging the test
        if (credential) {
            req.add_header("X-Authentication", "token-abc");
        }
        EXPECT_THROW_EXACT(https.get(req), http_request_exception,
                           "Number of redirects hit maximum amount");
        // The request itself and ten redirects.
        EXPECT_EQ(before + 11, service.request_log().size());
    }
}

TEST_F(LoopbackTest, VerifiesTheServerCertificate)
{
    client no_ca;  // the system's CAs do not know the test CA
    EXPECT_THROW_EXACT(no_ca.get(request(url("/echo"))), http_request_exception,
                       "SSL peer certificate or SSH remote key was not OK");

    client by_name;
    by_name.set_ca_cert(service.ca_file());
    auto res = by_name.get(request("https://localhost:" + std::to_string(service.port()) + "/reply?body=ok"));
    EXPECT_EQ("ok", res.body());
}

TEST_F(LoopbackTest, RefusedOptionIsASetupException)
{
    // An unknown protocol name is accepted when set, and the failure surfaces at the next transfer
    // as a setup exception naming CURLOPT_PROTOCOLS_STR.
    https.set_supported_protocols("gopher-over-pigeon");
    tarvik_test::expect_throw_exact<http_curl_setup_exception>(
        [&] { https.get(request(url("/echo"))); },
        "Failed setting up libcurl. Reason: Unsupported protocol",
        [](const http_curl_setup_exception& e) { EXPECT_EQ(CURLOPT_PROTOCOLS_STR, e.option()); });
    // Setting a valid value again makes the same client work, so a rejected option leaves no
    // lasting damage.
    https.set_supported_protocols("https");
    EXPECT_EQ(200, https.get(request(url("/echo"))).status_code());
}

TEST_F(LoopbackTest, TraceOfARealTransferHidesSecrets)
{
    std::vector<std::string> records;
    stoutkit::logging::set_level(log_level::trace);
    // Captures records by reference; the teardown removes this callback before records goes out of
    // scope.
    stoutkit::logging::on_message([&records](log_level, const std::string& message) {
        records.push_back(message);
        return false;
    });
    request req(url("/echo"));
    req.add_header("X-Authentication", "token-abc");
    req.add_cookie("session", "cookie-def");
    req.body(R"({"password":"pw-ghi"})", "application/json");
    auto res = https.post(req);
    ASSERT_EQ(200, res.status_code());

    bool saw_masked = false;
    bool saw_status = false;
    for (const auto& record : records) {
        // The echoed reply body repeats the headers: only request-side records must hide them.
        if (record.rfind("[response body: ", 0) == 0) {
            continue;
        }
        for (const char* secret : {"token-abc", "cookie-def", "pw-ghi"}) {
            EXPECT_EQ(std::string::npos, record.find(secret)) << record;
        }
        saw_masked |= record.find("X-Authentication: ***") != std::string::npos;
        // The record must match exactly, without extra text.
        saw_status |= record == "request completed (status 200).";
    }
    EXPECT_TRUE(saw_masked);
    EXPECT_TRUE(saw_status);
}

}  // namespace
