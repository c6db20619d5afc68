/*
 * Checks LocalService itself by sending requests through bare libcurl: scenario overrides, with
 * their method and path matching and their counted uses; scenario replacement through
 * load_scenario; the request log, including which connection each request used; and removal of the
 * folder, plus the error text of a failed start. Each test builds its own service, so each starts
 * a fresh server process and folder.
 */
#include "tests/support/local_service.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <curl/curl.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tarvik::test::LocalService;

// status stays 0 when no response was received.
struct Reply {
    long status = 0;
    std::string body;
};

// Appends every chunk to the string passed as WRITEDATA and reports all bytes taken.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A bare libcurl transfer, so that these tests of the service depend on nothing of ours.
Reply fetch(const LocalService& service, const std::string& method, const std::string& path,
            const std::string& body = {})
{
    Reply reply;
    CURL* curl = curl_easy_init();
    const std::string url = service.url() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, service.ca_file().c_str());
    // The method string is sent as given, so "PUT" or "GET" with a body also works.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (!body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    // EXPECT rather than ASSERT, so a failed transfer still returns a Reply with status 0 and the
    // case checks report it.
    EXPECT_EQ(CURLE_OK, curl_easy_perform(curl));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
}

// The first override matches only GET on /reply, ignoring the query, and answers twice; the second
// matches any method on paths matching "/e.*". Trace: GET gives 503 (use 1), POST misses the
// method and reaches the route (200, body "x"), GET gives 503 (use 2), then GET falls through to
// 200. PUT /echo gives 418; /nowhere matches neither override and gets the generic 404.
TEST(LocalService, OverridesAnswerFirstAndCountTheirUses)
{
    LocalService service({"generic"}, R"({"overrides": [
        {"method": "GET", "path": "/reply", "status": 503, "body": {"kind": "busy"}, "times": 2},
        {"path": "/e.*", "status": 418, "body": "raw text"}]})");

    struct Case {
        const char* method;
        const char* path;
        long status;
        const char* body;
    };
    const Case cases[] = {
        {"GET", "/reply?body=x", 503, R"({"kind":"busy"})"},
        {"POST", "/reply?body=x", 200, "x"},
        {"GET", "/reply?body=x", 503, R"({"kind":"busy"})"},
        {"GET", "/reply?body=x", 200, "x"},
        {"PUT", "/echo", 418, "raw text"},
        {"GET", "/nowhere", 404, R"({"kind":"not-found","msg":"no route for GET /nowhere"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const auto reply = fetch(service, c.method, c.path);
        EXPECT_EQ(c.status, reply.status);
        EXPECT_EQ(c.body, reply.body);
    }

    // A new scenario drops the old overrides and their counts.
    service.load_scenario(R"({"overrides": [{"path": "/reply", "status": 500, "times": 1}]})");
    // times 1: the first GET takes the override, the second reaches the route.
    EXPECT_EQ(500, fetch(service, "GET", "/reply").status);
    EXPECT_EQ(200, fetch(service, "GET", "/reply").status);
    service.load_scenario("{}");
    // With the empty scenario no override is left, so the route itself answers with the status
    // named in the query.
    EXPECT_EQ(418, fetch(service, "GET", "/reply?status=418").status);

    // A JSON array is not an object, so the server refuses it and load_scenario throws.
    EXPECT_THROW(service.load_scenario("[1]"), std::runtime_error);
}

TEST(LocalService, LogsEachRequestWithItsConnection)
{
    LocalService service;
    fetch(service, "POST", "/echo?a=1&b=", R"({"x":1})");
    fetch(service, "GET", "/bytes/3");
    service.load_scenario("{}"); // control requests are not logged

    const auto log = service.request_log();
    // Only the two fetches are logged; the control request from load_scenario is not.
    ASSERT_EQ(2u, log.size());
    rapidjson::Document first;
    first.Parse(log[0].c_str());
    ASSERT_TRUE(first.IsObject()) << log[0];
    EXPECT_EQ(1, first["conn"].GetInt());
    EXPECT_STREQ("POST", first["method"].GetString());
    EXPECT_STREQ("/echo", first["path"].GetString());
    // The query is logged without its leading '?', and an empty value ("b=") is kept.
    EXPECT_STREQ("a=1&b=", first["query"].GetString());
    EXPECT_STREQ(R"({"x":1})", first["body"].GetString());
    bool saw_host = false;
    for (const auto& header : first["headers"].GetArray()) {
        // Headers are logged as [name, value] pairs.
        saw_host |= std::string(header[0].GetString()) == "Host";
    }
    EXPECT_TRUE(saw_host);

    rapidjson::Document second;
    second.Parse(log[1].c_str());
    // Each fetch above used its own handle, so its own connection.
    EXPECT_EQ(2, second["conn"].GetInt());
    EXPECT_STREQ("GET", second["method"].GetString());
}

// The folder, and with it the CA file in it, must be gone once the service leaves scope. A module
// that does not exist makes the server end at start-up, and the thrown text includes the server's
// output, which names the module.
TEST(LocalService, CleansUpAndReportsAFailedStart)
{
    std::string directory;
    {
        LocalService service;
        directory = service.directory();
        EXPECT_TRUE(std::filesystem::exists(service.ca_file()));
    }
    EXPECT_FALSE(std::filesystem::exists(directory));

    EXPECT_THROW_EXACT(LocalService broken({"no_such_module"}), std::runtime_error,
                       ::testing::HasSubstr("no_such_module"));
}

} // namespace
