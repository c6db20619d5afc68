/*
 * Tests for the HTTP client: how process_response maps a status and body to a document or an
 * error, the Accept-Language header built from the locale, and requests against a local vandrel
 * service over HTTPS. ClientTest gives each test a fresh temporary folder and a token file path.
 * ClientServiceTest adds a LocalService preloaded with job 81 and two error overrides, and reads
 * its request log to check methods, paths, bodies, headers and connection numbers. Because
 * starting the service is slow, each service test groups many cases and checks the log's size to
 * catch any request that should not have been sent.
 */
#include "lib/src/client.hpp"

#include "lib/stoutkit/util/testing/scoped_env.hpp"
#include "tests/support/expect_throw.hpp"
#include "tests/support/local_service.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace DeployerClient {
namespace {

namespace fs = boost::filesystem;
using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;

// This is the expected message when the token file is missing or holds only blanks.
constexpr char NO_CREDENTIALS[] =
    "No credentials supplied. See `tarvik access --help` to learn how to request an access "
    "token from Ordalis.";

// The response has only its status and body set, and the tests below pass it straight to
// process_response.
stoutkit::curl::response make_response(int status, const std::string& body)
{
    stoutkit::curl::response response;
    response.status_code(status);
    response.body(body);
    return response;
}

TEST(ProcessResponse, Table)
{
    const std::string url = "https://h/vandrel/v1/jobs/81";
    enum class Outcome { Document, Unexpected, Service, TypeError };
    struct Case {
        int status;
        std::string body;
        Outcome outcome;
        std::string text;  // the document or the error's message
    };
    const std::string html = "<html><body><h1>502 Bad Gateway</h1></body></html>";
    // A 2xx or 3xx status with a JSON body returns that body, even one shaped like an error reply
    // (399), while an empty 200 body is unexpected. A 4xx reply with kind and msg becomes a
    // qv_error. The 500 reply lacking kind and the HTML reply become unexpected_response with the
    // body repeated. A 400 body that is not an object, or has a non-string msg, surfaces as the
    // JSON type error itself.
    const Case cases[] = {
        {200, R"({"name":"81"})", Outcome::Document, R"({"name":"81"})"},
        {200, "", Outcome::Unexpected, "Got an unexpected response from " + url + "\nHTTP 200\n"},
        {201, "[1,2]", Outcome::Document, "[1,2]"},
        {399, R"({"kind":"k","msg":"m"})", Outcome::Document, R"({"kind":"k","msg":"m"})"},
        {404, R"({"kind":"quorvale.vandrel/not-found","msg":"No job 81"})", Outcome::Service,
         "quorvale.vandrel/not-found: No job 81"},
        {401, R"({"kind":"quorvale.rbac/token-expired","msg":"expired","subject":{"login":"alice"}})",
         Outcome::Service,
         "The provided token for alice has expired. Use `tarvik access login` to generate another."},
        {500, R"({"msg":"boom"})", Outcome::Unexpected,
         "Got an unexpected response from " + url + "\nHTTP 500\n{\"msg\":\"boom\"}"},
        {502, html, Outcome::Unexpected,
         "Got an unexpected response from " + url + "\nHTTP 502\n" + html},
        {400, R"("error")", Outcome::TypeError, "not an object"},
        {400, R"({"kind":"k","msg":7})", Outcome::TypeError, "not a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        const auto response = make_response(c.status, c.body);
        // Each case must land in the branch its outcome names; an exception of any other type
        // escapes and fails the test.
        try {
            const JsonContainer document = client::process_response(url, response);
            EXPECT_EQ(c.outcome, Outcome::Document);
            EXPECT_EQ(document.toString(), c.text);
        } catch (const qv_error& e) {
            EXPECT_EQ(c.outcome, Outcome::Service);
            EXPECT_EQ(std::string(e.what()), c.text);
            // A qv_error's JSON form is the parsed reply body.
            EXPECT_EQ(e.to_json().toString(), JsonContainer(c.body).toString());
        } catch (const unexpected_response& e) {
            EXPECT_EQ(c.outcome, Outcome::Unexpected);
            EXPECT_EQ(std::string(e.what()), c.text);
        } catch (const stoutkit::json_container::data_type_error& e) {
            EXPECT_EQ(c.outcome, Outcome::TypeError);
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

TEST(AcceptLanguage, FromTheUsersLocale)
{
    struct Case {
        const char* locale;
        const char* header;
    };
    // The C and POSIX locales give only the English fallback. A language_territory locale gives
    // the full tag, then the language at q=0.9, then English at q=0.1. A locale without a
    // territory gives only the language at 0.9 before English.
    const Case cases[] = {
        {"C.UTF-8", "en;q=0.1"},
        {"C", "en;q=0.1"},
        {"POSIX", "en;q=0.1"},
        {"de_DE.UTF-8", "de-DE,de;q=0.9,en;q=0.1"},
        {"fr_CA.UTF-8", "fr-CA,fr;q=0.9,en;q=0.1"},
        {"ja.UTF-8", "ja;q=0.9,en;q=0.1"},
    };
    const stoutkit::util::testing::scoped_env lc_all("LC_ALL");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // LC_ALL overrides the other locale variables, so each case alone decides the header.
        lc_all.set(std::string(c.locale));
        EXPECT_EQ(make_accept_language_header(), c.header);
    }
}

// A token file in a temporary folder.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // unique_path replaces each % with a random hexadecimal digit, so separate test runs get
        // separate folders.
        dir_ = fs::temp_directory_path() / fs::unique_path("vandrel-client-%%%%-%%%%");
        fs::create_directories(dir_);
        token_file_ = (dir_ / "token").string();
    }

    void TearDown() override { fs::remove_all(dir_); }

    void write_token(const std::string& text) const
    {
        // trunc replaces the earlier content, so a loop can rewrite the token for each case, and
        // binary mode keeps CR and NUL bytes as written.
        std::ofstream(token_file_, std::ios::binary | std::ios::trunc) << text;
    }

    fs::path dir_;
    std::string token_file_;
};

// The same with the local vandrel service. Starting it is the slow part of these tests,
// so each test that needs it covers a whole group of cases.
class ClientServiceTest : public ClientTest {
protected:
    std::vector<JsonContainer> log() const
    {
        std::vector<JsonContainer> entries;
        for (const auto& line : service_.request_log()) {
            entries.emplace_back(line);
        }
        return entries;
    }

    // The value of a request header in a log entry (logged as [name, value] pairs);
    // "<absent>" when the request did not carry it.
    static std::string header(const JsonContainer& entry, const std::string& name)
    {
        // headers is an array of [name, value] arrays. The name match is exact and case-sensitive,
        // and the first match wins.
        const auto headers = entry.get<JsonContainer>("headers");
        for (size_t i = 0; i < headers.size(); ++i) {
            const auto pair = headers.get<JsonContainer>(i);
            if (pair.get<std::string>(size_t{0}) == name) {
                return pair.get<std::string>(size_t{1});
            }
        }
        return "<absent>";
    }

    // The scenario makes a deploy answer with job 81, sets job 81 as running, and adds two GET
    // overrides that return a token-expired 401 and an HTML 502.
    tarvik::test::LocalService service_{
        {"vandrel"},
        R"({"deploy":{"job":"81"},"jobs":{"81":{"timeline":[{"state":"running"}]}},
            "overrides":[
              {"method":"GET","path":"/vandrel/v1/jobs/expired","status":401,
               "body":{"kind":"quorvale.rbac/token-expired","msg":"expired",
                       "subject":{"login":"alice"}}},
              {"method":"GET","path":"/vandrel/v1/jobs/html","status":502,
               "body":"<html>Bad Gateway</html>"}]})"};
};

TEST_F(ClientServiceTest, SendsTheStandardHeadersAndCompactBodies)
{
    // The header carries the token without the blanks and the line end around it.
    write_token("  0123456789abcdef \r\n");
    client c(service_.url(), service_.ca_file(), token_file_);
    // build_url puts the service URL and the /vandrel/v1 base in front of the path.
    EXPECT_EQ(c.build_url("/jobs"), service_.url() + "/vandrel/v1/jobs");

    JsonContainer body;
    // The empty environment and the false flag must be sent rather than dropped, and the two-part
    // key builds scope.nodes.
    body.set<std::string>("environment", "");
    body.set<bool>("enforce_environment", false);
    body.set<std::vector<std::string>>({"scope", "nodes"}, {"a"});
    const auto reply = c.post_json(c.build_url("/command/deploy"), body);
    // The deploy reply carries the job's link as job.id, a full URL that the client fetches as it
    // is.
    const auto job = c.get_json(reply.get<std::string>({"job", "id"}));
    EXPECT_EQ(job.get<std::string>("name"), "81");

    const auto entries = log();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].get<std::string>("method"), "POST");
    EXPECT_EQ(entries[0].get<std::string>("path"), "/vandrel/v1/command/deploy");
    // The body is sent compact, with its keys in the order they were set.
    EXPECT_EQ(entries[0].get<std::string>("body"),
              R"({"environment":"","enforce_environment":false,"scope":{"nodes":["a"]}})");
    EXPECT_EQ(header(entries[0], "Content-Type"), "application/json");
    EXPECT_EQ(entries[1].get<std::string>("method"), "GET");
    EXPECT_EQ(entries[1].get<std::string>("path"), "/vandrel/v1/jobs/81");
    for (const auto& entry : entries) {
        EXPECT_EQ(header(entry, "X-Authentication"), "0123456789abcdef");
        EXPECT_EQ(header(entry, "Accept-Language"), "en;q=0.1");
        EXPECT_EQ(header(entry, "User-Agent"), "VandrelClient/2.5.4");
    }
    // One connection serves every request of the client.
    EXPECT_EQ(entries[0].get<int>("conn"), entries[1].get<int>("conn"));
}

TEST_F(ClientServiceTest, FailuresBecomeClientErrors)
{
    write_token("0123456789abcdef\n");
    client c(service_.url(), service_.ca_file(), token_file_);
    // Through get_json, the rbac reply and the HTML reply become the matching typed errors.
    EXPECT_THROW_EXACT(c.get_json(c.build_url("/jobs/expired")), qv_error,
                       "The provided token for alice has expired. Use `tarvik access login` to "
                       "generate another.");
    EXPECT_THROW_EXACT(c.get_json(c.build_url("/jobs/html")), unexpected_response,
                       "Got an unexpected response from " + service_.url() +
                           "/vandrel/v1/jobs/html\nHTTP 502\n<html>Bad Gateway</html>");
    // get and post return the response whatever its status.
    EXPECT_EQ(c.get(c.build_url("/jobs/html")).status_code(), 502);
    // post, like get, returns the 404 response for an unknown job instead of throwing.
    EXPECT_EQ(c.post(c.build_url("/command/stop"), JsonContainer(R"({"job":"nope"})")).status_code(),
              404);

    // The service's certificate is checked: a CA list that does not vouch for it (the
    // system's), or a CA file that holds no certificate at all, refuses the service.
    struct Untrusted {
        std::string ca_file;
        const char* transport_text;
    };
    const Untrusted untrusted[] = {
        {"/etc/ssl/certs/ca-certificates.crt", "SSL peer certificate or SSH remote key was not OK"},
        {token_file_, "Problem with the SSL CA cert (path? access rights?)"},
    };
    for (const auto& u : untrusted) {
        SCOPED_TRACE(u.ca_file);
        // Each of these clients is refused during the TLS handshake, before any request reaches
        // the service.
        client untrusting(service_.url(), u.ca_file, token_file_);
        const std::string url = untrusting.build_url("/jobs/81");
        EXPECT_THROW_EXACT(untrusting.get_json(url), connection_error,
                           "Request to '" + url + "' failed: " + u.transport_text);
    }
    // The four entries are the two get_json calls, the get and the post; the refused TLS
    // connections never reached the service's log.
    EXPECT_EQ(log().size(), 4u);
}

TEST_F(ClientServiceTest, TheTokenStaysWithTheServiceOrigin)
{
    // Another origin: a second service on another port.
    tarvik::test::LocalService elsewhere{{"vandrel"}};
    const std::string away_job = elsewhere.url() + "/vandrel/v1/jobs/81";
    const std::string away_deploy = elsewhere.url() + "/vandrel/v1/command/deploy";
    // The new scenario has a same-origin 302, a 302 to the other service, and a 307 on the deploy
    // POST that points to the other service.
    service_.load_scenario(R"({"jobs":{"81":{"timeline":[{"state":"running"}]}},
        "overrides":[
          {"method":"GET","path":"/vandrel/v1/jobs/moved","status":302,
           "headers":{"Location":"/vandrel/v1/jobs/81"}},
          {"method":"GET","path":"/vandrel/v1/jobs/away","status":302,
           "headers":{"Location":")" + away_job + R"("}},
          {"method":"POST","path":"/vandrel/v1/command/deploy","status":307,
           "headers":{"Location":")" + away_deploy + R"("}}]})");
    write_token("0123456789abcdef\n");
    client c(service_.url(), service_.ca_file(), token_file_);

    // Within the service's origin the redirect is followed, with the token.
    EXPECT_EQ(c.get_json(c.build_url("/jobs/moved")).get<std::string>("name"), "81");
    const auto entries = log();
    // The two entries are the redirecting request and the followed one, and both carry the token.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].get<std::string>("path"), "/vandrel/v1/jobs/81");
    EXPECT_EQ(header(entries[1], "X-Authentication"), "0123456789abcdef");

    // To another origin it is a failed transfer, and nothing reaches the other service.
    const std::string refused = "refusing to follow a redirect to another host: ";
    const std::string job_url = c.build_url("/jobs/away");
    // get_json wraps the refusal in a connection_error that names the URL, while plain get lets
    // the underlying http_request_exception through with only the refusal text.
    EXPECT_THROW_EXACT(c.get_json(job_url), connection_error,
                       "Request to '" + job_url + "' failed: " + refused + away_job);
    EXPECT_THROW_EXACT(c.get(job_url), stoutkit::curl::http_request_exception, refused + away_job);
    const std::string deploy_url = c.build_url("/command/deploy");
    EXPECT_THROW_EXACT(c.post_json(deploy_url, JsonContainer(R"({"scope":{"nodes":["a"]}})")),
                       connection_error,
                       "Request to '" + deploy_url + "' failed: " + refused + away_deploy);
    // The other service logged nothing, and this one logged the three refused requests on top of
    // the two earlier ones, giving 5.
    EXPECT_TRUE(elsewhere.request_log().empty());
    EXPECT_EQ(log().size(), 5u);
}

TEST_F(ClientTest, OnlyHttps)
{
    // Refused before any connection is tried, so no service is needed: with plain HTTP
    // allowed, the message would be the failed connection's.
    write_token("0123456789abcdef\n");
    client c("http://127.0.0.1:1", "", token_file_);
    const std::string url = c.build_url("/jobs");
    EXPECT_THROW_EXACT(c.get_json(url), connection_error,
                       "Could not connect to " + url + ": only HTTPS connections are supported");
    // post_json is refused the same way, while get throws stoutkit's http_exception rather than
    // connection_error.
    EXPECT_THROW(c.post_json(url, JsonContainer()), connection_error);
    EXPECT_THROW(c.get(url), stoutkit::curl::http_exception);
}

TEST_F(ClientTest, NoTokenNoClient)
{
    // A missing file, an empty file and a file of only blanks and line ends all count as no token,
    // and the client constructor throws before any request.
    const char* const contents[] = {nullptr /* no file */, "", " \n\t\r\n"};
    for (const char* content : contents) {
        SCOPED_TRACE(content ? content : "(no file)");
        fs::remove(token_file_);
        if (content) {
            write_token(content);
        }
        EXPECT_THROW_EXACT(client("https://127.0.0.1:1", "", token_file_), std::runtime_error,
                           NO_CREDENTIALS);
    }
}

TEST_F(ClientTest, TokenWithControlCharactersIsRefused)
{
    // Nothing listens at the service URL: the constructor must fail before any request.
    const std::string message =
        "The token in " + token_file_ + " contains control characters; it cannot be sent.";
    // Blanks and line ends are trimmed only at the ends of the token, so in each case the control
    // character sits inside it: line feed, CR, tab, DEL, NUL or ESC. The NUL case needs its
    // explicit length of 7, because a string built from the literal alone would stop at the NUL.
    const std::string contents[] = {
        "abc\nX-Other: 1",
        "abc\r\nX-Other: 1\r\n",
        "abc\rdef",
        "abc\tdef",
        "abc\x7f",
        std::string("abc\0def", 7),
        "\x1b[31mabc",
    };
    for (const auto& content : contents) {
        // PrintToString shows the control bytes escaped in the failure trace.
        SCOPED_TRACE(testing::PrintToString(content));
        write_token(content);
        EXPECT_THROW_EXACT(client("https://127.0.0.1:1", "", token_file_), std::runtime_error,
                           message);
    }
    // Bytes of UTF-8 text above 0x7F are no control characters.
    write_token("abc\xc3\xa9\n");
    EXPECT_NO_THROW(client("https://127.0.0.1:1", "", token_file_));
}

}  // namespace
}  // namespace DeployerClient
