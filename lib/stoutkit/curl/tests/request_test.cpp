/*
 * Tests of the request and response types from the curl wrapper. A new request keeps only its URL,
 * with an empty body, zero timeouts and no headers or cookies. Header and cookie look-ups are
 * exact, and the first value added for a name stays until that name is removed. A body's content
 * type is used only when no Content-Type header exists. Visits go in byte order and stop when the
 * callback returns false, negative timeouts are stored as zero, and copies and moves keep all
 * state.
 */
#include "lib/stoutkit/curl/request.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using stoutkit::curl::request;
using stoutkit::curl::response;
using entries = std::vector<std::pair<std::string, std::string>>;

// Collects every header through each_header, returning true each time so the whole list is
// gathered in visiting order; it serves request and response alike, since both offer each_header.
template <typename T>
entries headers_of(const T& value)
{
    entries result;
    value.each_header([&result](const std::string& name, const std::string& v) {
        result.emplace_back(name, v);
        return true;
    });
    return result;
}

TEST(Request, StartsEmpty)
{
    request req("https://example.test/x");
    EXPECT_EQ("https://example.test/x", req.url());
    EXPECT_EQ("", req.body());
    EXPECT_EQ(0, req.timeout());
    EXPECT_EQ(0, req.connection_timeout());
    EXPECT_TRUE(headers_of(req).empty());
    EXPECT_EQ(nullptr, req.cookie("a"));

    response res;
    EXPECT_EQ(0, res.status_code());
    EXPECT_EQ("", res.body());
    EXPECT_TRUE(headers_of(res).empty());
}

TEST(Request, FirstValueWinsUntilRemoved)
{
    request req("u");
    req.add_header("X-Id", "a");
    // Adding a name that is already present leaves the stored value alone: "b" is dropped, so
    // header("X-Id") still gives "a".
    req.add_header("X-Id", "b");
    ASSERT_NE(nullptr, req.header("X-Id"));
    EXPECT_EQ("a", *req.header("X-Id"));
    // Look-up is case-sensitive: "x-id" is another name and finds nothing.
    EXPECT_EQ(nullptr, req.header("x-id"));
    req.remove_header("X-Id");
    EXPECT_EQ(nullptr, req.header("X-Id"));
    // After the removal the name is free again, so the later value "b" is the one stored.
    req.add_header("X-Id", "b");
    EXPECT_EQ("b", *req.header("X-Id"));

    req.add_cookie("c", "1");
    req.add_cookie("c", "2");
    // Removing a cookie that was never added is expected to change nothing and not to fail.
    req.remove_cookie("missing");
    ASSERT_NE(nullptr, req.cookie("c"));
    EXPECT_EQ("1", *req.cookie("c"));

    response res;
    res.add_header("Location", "/first");
    res.add_header("Location", "/second");
    EXPECT_EQ("/first", *res.header("Location"));
    res.remove_header("Location");
    EXPECT_EQ(nullptr, res.header("Location"));
}

TEST(Request, BodyKeepsAnEarlierContentType)
{
    request req("u");
    req.add_header("Content-Type", "text/plain");
    // The content type passed with the body only fills in a missing Content-Type header; the
    // earlier "text/plain" stays.
    req.body("{}", "application/json");
    EXPECT_EQ("{}", req.body());
    EXPECT_EQ("text/plain", *req.header("Content-Type"));

    request fresh("u");
    fresh.body("a=1", "application/x-www-form-urlencoded");
    EXPECT_EQ("application/x-www-form-urlencoded", *fresh.header("Content-Type"));
}

TEST(Request, VisitsInByteOrderAndStopsOnFalse)
{
    request req("u");
    req.add_header("X-B", "2");
    req.add_header("Accept", "a");
    req.add_header("X-A", "1");
    // The order compares bytes, not case-folded names: uppercase letters sort before lowercase, so
    // "accept" comes after "X-B".
    req.add_header("accept", "lower");
    EXPECT_EQ((entries{{"Accept", "a"}, {"X-A", "1"}, {"X-B", "2"}, {"accept", "lower"}}),
              headers_of(req));

    std::vector<std::string> seen;
    // The callback returns false on the first name, so the visit ends after "Accept".
    req.each_header([&seen](const std::string& name, const std::string&) {
        seen.push_back(name);
        return false;
    });
    EXPECT_EQ(std::vector<std::string>{"Accept"}, seen);
    req.each_header(nullptr);  // an empty callback visits nothing

    req.add_cookie("b", "2");
    req.add_cookie("a", "1");
    std::vector<std::string> cookies;
    req.each_cookie([&cookies](const std::string& name, const std::string& value) {
        cookies.push_back(name + "=" + value);
        return true;
    });
    EXPECT_EQ((std::vector<std::string>{"a=1", "b=2"}), cookies);
}

TEST(Request, NegativeTimeoutsBecomeZero)
{
    struct Case {
        long given;
        long stored;
    };
    // Each case gives the stored value for a given one: -5 becomes 0, while 0 and 2500 are kept.
    const Case cases[] = {{-5, 0}, {0, 0}, {2500, 2500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        request req("u");
        req.timeout(c.given);
        req.connection_timeout(c.given);
        EXPECT_EQ(c.stored, req.timeout());
        EXPECT_EQ(c.stored, req.connection_timeout());
    }
}

TEST(Request, CopiesAreDeep)
{
    request original("u");
    original.add_header("A", "1");
    request copy = original;
    *copy.header("A") = "changed";
    EXPECT_EQ("1", *original.header("A"));

    response res;
    res.status_code(404);
    res.body("nope");
    res.add_header("X", "y");
    // The moved-to response must carry the status, body and headers.
    response moved = std::move(res);
    EXPECT_EQ(404, moved.status_code());
    EXPECT_EQ("nope", moved.body());
    EXPECT_EQ("y", *moved.header("X"));
}

}  // namespace
