// The client's libcurl callbacks and settings, called directly (no transfer).

#include "lib/stoutkit/curl/client.hpp"

#include "lib/stoutkit/logging/logging.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace stoutkit { namespace curl {

// client names this struct as a friend, so these static wrappers reach its private callbacks,
// context fields and perform without any transfer taking place.
struct client_internals
{
    using context = client::context;
    using http_method = client::http_method;

    // Hands the line over the way libcurl does, with size 1 and a count of bytes. The callback
    // returns the number of bytes it accepted, and the tests compare that with the line length.
    static size_t header(context& ctx, std::string line)
    {
        return client::write_header(&line[0], 1, line.size(), &ctx);
    }
    // Fills a zeroed buffer of size*count bytes, then shrinks it to the count read_body reports,
    // so the result is exactly the bytes copied from the current read offset.
    static std::string read(context& ctx, size_t size, size_t count)
    {
        std::string buffer(size * count, '\0');
        buffer.resize(client::read_body(&buffer[0], size, count, &ctx));
        return buffer;
    }
    static int seek(context& ctx, curl_off_t offset, int origin)
    {
        return client::seek_body(&ctx, offset, origin);
    }
    // data is a local copy, so debug can be given a writable char* without touching the caller's
    // string.
    static int debug(curl_infotype type, std::string data)
    {
        return client::debug(nullptr, type, &data[0], data.size(), nullptr);
    }
    static std::string& buffer(context& ctx) { return ctx.response_buffer; }
    static size_t offset(context& ctx) { return ctx.read_offset; }
    static const std::string& protocols(const client& c) { return c._supported_protocols; }
    static response perform(client& c, http_method method, const request& req)
    {
        return c.perform(method, req);
    }
};

}}  // namespace stoutkit::curl

namespace {

using namespace stoutkit::curl;
using stoutkit::logging::log_level;
using internals = client_internals;

// Records every log message (and writes none) while a test runs.
class CallbackTest : public ::testing::Test
{
protected:
    // The level decides which messages reach the handler. Calling this again, as the trace test
    // does, replaces both the level and the handler.
    void capture(log_level level)
    {
        stoutkit::logging::set_level(level);
        stoutkit::logging::on_message([this](log_level, const std::string& message) {
            records.push_back(message);
            return false;
        });
    }
    // Removes the handler and sets the level to none after every test, so records from one test
    // cannot reach the next.
    void TearDown() override
    {
        stoutkit::logging::on_message(nullptr);
        stoutkit::logging::set_level(log_level::none);
    }

    // Members are built in declaration order, so ctx is constructed after req and res, which it
    // holds by reference.
    request req{"https://127.0.0.1/x"};
    response res;
    internals::context ctx{req, res};
    std::vector<std::string> records;
};

TEST_F(CallbackTest, StatusLines)
{
    struct Case {
        std::vector<std::string> lines;
        int status;
    };
    // A line saying HTTP/2 yields no status, so a 302 followed by one keeps 302. A 100 Continue, a
    // blank line and then a 201 end at 201. "20 short" has only two digits, so it gives no status.
    const Case cases[] = {
        {{"HTTP/1.1 200 OK\r\n"}, 200},
        {{"HTTP/1.0 404 Not Found\r\n"}, 404},
        {{"HTTP/2 200\r\n"}, 0},
        {{"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 201 Created\r\n"}, 201},
        {{"HTTP/1.1 302 Found\r\n", "HTTP/2 200\r\n"}, 302},
        {{"HTTP/1.1 20 short\r\n"}, 0},
        {{"HTTP/1.1 5000\r\n"}, 500},  // searched, not anchored at the end
        {{"HTTP/\r\n"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        response r;
        internals::context x{req, r};
        for (const auto& line : c.lines) {
            // Each case ends with a status-like line, recognised or not, and each expects an empty
            // buffer. So such a line discards the body an earlier response left, even when no
            // status is read from it.
            internals::buffer(x) = "body of an earlier response";
            EXPECT_EQ(line.size(), internals::header(x, line));
        }
        EXPECT_EQ(c.status, r.status_code());
        // Only the body of the last response of a transfer is kept.
        EXPECT_EQ(c.lines.back() == "\r\n" ? "body of an earlier response" : "", internals::buffer(x));
        // A status line must not be stored as a header name.
        EXPECT_EQ(nullptr, r.header("HTTP/1.1 200 OK"));
    }
}

TEST_F(CallbackTest, HeaderLines)
{
    capture(log_level::warning);
    // Spaces and tabs around names and values are trimmed (" /x " gives "/x"), and only the first
    // colon splits, so "a:b" survives. The repeated X-Two keeps its first value. A "\r\n" line
    // passes silently, while a bare "\n" or a line without a colon is logged as a warning and not
    // stored.
    const std::string lines[] = {
        "Location:  /x \r\n", "X-Two: a:b\r\n", "\r\n", "\n", "no colon\r\n",
        "X-Two: later\r\n", " Spaced\t:\tvalue\r\n", "Empty:\r\n",
    };
    for (const auto& line : lines) {
        EXPECT_EQ(line.size(), internals::header(ctx, line));
    }
    std::vector<std::pair<std::string, std::string>> headers;
    res.each_header([&headers](const std::string& name, const std::string& value) {
        headers.emplace_back(name, value);
        return true;
    });
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {"Empty", ""}, {"Location", "/x"}, {"Spaced", "value"}, {"X-Two", "a:b"}}),
              headers);
    EXPECT_EQ((std::vector<std::string>{"unexpected HTTP response header: \n.",
                                        "unexpected HTTP response header: no colon\r\n."}),
              records);
}

TEST_F(CallbackTest, ContentLengthIsOnlyAHint)
{
    struct Case {
        const char* value;
        bool reserved;
    };
    // The value only reserves buffer space. "5000" and " 6000 bytes" reserve at least 5000 bytes,
    // while negative, non-numeric, eleven-digit or 2147483647 values reserve nothing. The header
    // is stored in every case.
    const Case cases[] = {
        {"5000", true},         {" 6000 bytes", true},  {"-5", false},
        {"abc", false},         {"99999999999", false}, {"2147483647", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        response r;
        internals::context x{req, r};
        std::string line = std::string("Content-Length: ") + c.value + "\r\n";
        EXPECT_EQ(line.size(), internals::header(x, line));
        EXPECT_EQ(c.reserved, internals::buffer(x).capacity() >= 5000);
        ASSERT_NE(nullptr, r.header("Content-Length"));
    }
}

TEST_F(CallbackTest, ReadAndSeek)
{
    // The body is 11 bytes. Reads of 2×2 and then up to 100 give "hell" and "o world", leaving the
    // offset at 11, where further reads return nothing.
    req.body("hello world", "text/plain");
    EXPECT_EQ("hell", internals::read(ctx, 2, 2));
    EXPECT_EQ("o world", internals::read(ctx, 1, 100));
    EXPECT_EQ("", internals::read(ctx, 1, 100));

    struct Case {
        curl_off_t offset;
        int origin;
        int result;
    };
    // Only SEEK_SET to a non-negative offset is accepted. Each refused seek must leave the offset
    // at 11.
    const Case refused[] = {{0, SEEK_CUR, CURL_SEEKFUNC_FAIL}, {0, SEEK_END, CURL_SEEKFUNC_FAIL},
                            {-1, SEEK_SET, CURL_SEEKFUNC_FAIL}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(c.result, internals::seek(ctx, c.offset, c.origin));
        EXPECT_EQ(11u, internals::offset(ctx));
    }
    EXPECT_EQ(CURL_SEEKFUNC_OK, internals::seek(ctx, 6, SEEK_SET));
    EXPECT_EQ("world", internals::read(ctx, 1, 100));
    EXPECT_EQ(CURL_SEEKFUNC_OK, internals::seek(ctx, 0, SEEK_SET));
    EXPECT_EQ("hello", internals::read(ctx, 1, 5));
    // A seek past the end is accepted, and the next read then returns nothing instead of failing.
    EXPECT_EQ(CURL_SEEKFUNC_OK, internals::seek(ctx, 50, SEEK_SET));
    EXPECT_EQ("", internals::read(ctx, 1, 100));

    request empty("u");
    internals::context x{empty, res};
    EXPECT_EQ("", internals::read(x, 1, 100));
}

TEST_F(CallbackTest, ProtocolMasks)
{
    struct Case {
        long mask;
        const char* stored;
    };
    // Masks are stored in the string form libcurl takes, with https before http. 0 stores an empty
    // list, and a new client starts at "all".
    const Case cases[] = {
        {CURLPROTO_HTTPS, "https"}, {CURLPROTO_HTTPS | CURLPROTO_HTTP, "https,http"},
        {CURLPROTO_HTTP, "http"},   {0, ""},
        {CURLPROTO_ALL, "all"},
    };
    client c;
    EXPECT_EQ("all", internals::protocols(c));
    for (const auto& item : cases) {
        SCOPED_TRACE(item.mask);
        c.set_supported_protocols(item.mask);
        EXPECT_EQ(item.stored, internals::protocols(c));
    }
    c.set_supported_protocols(CURLPROTO_HTTPS);
    // FTP alone, and HTTPS combined with FILE, each carry a bit outside the accepted set. Each
    // must throw and leave the earlier "https" in place.
    for (long mask : {static_cast<long>(CURLPROTO_FTP), static_cast<long>(CURLPROTO_HTTPS | CURLPROTO_FILE)}) {
        EXPECT_THROW_EXACT(c.set_supported_protocols(mask), http_exception,
                           "Passing CURLPROTO_* bitmasks to set supported protocols is deprecated! "
                           "Upgrade to cURL 8 and use the string version of "
                           "set_supported_protocols instead");
        EXPECT_EQ("https", internals::protocols(c));
    }
}

TEST_F(CallbackTest, TraceRecordsHideSecrets)
{
    capture(log_level::trace);
    const std::string request_headers =
        "POST /v1/auth/token HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Authentication: tok-123\r\n"
        "authorization: Basic dXNlcjpwdw==\r\nProxy-Authorization: Basic eA==\r\nCookie: s=1\r\n"
        "Accept: */*\r\n\r\n";
    struct Case {
        curl_infotype type;
        std::string data;
        std::vector<std::string> records;
    };
    // For header dumps, each line is kept but the value of a masked header becomes "***" (in any
    // letter case, Set-Cookie included), and the trailing blank line is dropped. Bodies shrink to
    // their byte count. libcurl texts are trimmed, and whitespace-only text gives no record, as
    // does TLS data.
    const Case cases[] = {
        {CURLINFO_HEADER_OUT, request_headers,
         {"[request headers: " + std::to_string(request_headers.size()) +
          " bytes]\nPOST /v1/auth/token HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Authentication: ***\r\n"
          "authorization: ***\r\nProxy-Authorization: ***\r\nCookie: ***\r\nAccept: */*"}},
        // A bare CR inside a value does not end the masked part; a bare LF ending is kept.
        {CURLINFO_HEADER_OUT, "GET / HTTP/1.1\r\nCookie: a=1\rsecret\nAuthorization: x\r\nAccept: */*\r\n",
         {"[request headers: 66 bytes]\nGET / HTTP/1.1\r\nCookie: ***\nAuthorization: ***\r\nAccept: */*"}},
        {CURLINFO_DATA_OUT, R"({"login":"u","password":"hunter2"})",
         {"[request body: 34 bytes]\n(not shown)"}},
        {CURLINFO_HEADER_IN, "HTTP/1.1 200 OK\r\nSet-Cookie: s=2\r\n",
         {"[response headers: 34 bytes]\nHTTP/1.1 200 OK\r\nSet-Cookie: ***"}},
        {CURLINFO_DATA_IN, "{\"token\":\"t\"}\n", {"[response body: 14 bytes]\n(not shown)"}},
        {CURLINFO_TEXT, "  Connected to 127.0.0.1 (127.0.0.1) port 443 (#0)\n",
         {"Connected to 127.0.0.1 (127.0.0.1) port 443 (#0)"}},
        {CURLINFO_TEXT, " \r\n", {}},
        {CURLINFO_SSL_DATA_IN, "secret bytes", {}},
        {CURLINFO_SSL_DATA_OUT, "secret bytes", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        records.clear();
        EXPECT_EQ(0, internals::debug(c.type, c.data));
        EXPECT_EQ(c.records, records);
    }

    // At debug level only libcurl's own texts are logged.
    capture(log_level::debug);
    records.clear();
    internals::debug(CURLINFO_HEADER_OUT, request_headers);
    internals::debug(CURLINFO_TEXT, "text\n");
    EXPECT_EQ(std::vector<std::string>{"text"}, records);
}

TEST(Client, MovedFromClientThrowsInsteadOfUsingANullHandle)
{
    client a;
    a.set_ca_cert("/kept.pem");
    CURL* handle = a.get_handle()->get();
    client b(std::move(a));
    EXPECT_EQ(handle, b.get_handle()->get());
    EXPECT_EQ(nullptr, a.get_handle()->get());

    const char* message = "cURL handle is not available: the client was moved from.";
    request req("http://127.0.0.1:9/");
    // get throws the exact moved-from message, and download_file throws the same base type before
    // any temporary file is named.
    EXPECT_THROW_EXACT(a.get(req), http_exception, message);
    EXPECT_THROW(a.download_file(req, "unused"), http_exception);

    // Self-move leaves the client as it was.
    client& same = b;
    b = std::move(same);
    EXPECT_EQ(handle, b.get_handle()->get());

    // Moving a handle back makes the client usable again.
    a = std::move(b);
    EXPECT_EQ(handle, a.get_handle()->get());
}

TEST(Client, SameOrigin)
{
    struct Case {
        const char* url;
        const char* other;
        bool same;
    };
    // Letter case of scheme and host doesn't matter, and written default ports equal omitted ones.
    // https on port 80 still differs from http on 80. In "h@evil" the host is evil. An address and
    // a name differ. Relative, empty and unparseable URLs never match, even themselves. Each case
    // is checked both ways.
    const Case cases[] = {
        {"https://h/a", "https://h/b?x=1", true},
        {"https://h", "https://h:443/", true},
        {"http://h/", "http://h:80/x", true},
        {"https://H.example/", "HTTPS://h.EXAMPLE:443/", true},
        {"https://127.0.0.1:8443/a", "https://127.0.0.1:8443/vandrel/v1#f", true},
        {"https://h/", "https://h:8443/", false},
        {"https://127.0.0.1:8443/", "https://127.0.0.1:8444/", false},
        {"https://h/", "http://h/", false},
        {"https://h:80/", "http://h:80/", false},
        {"https://h/", "https://g/", false},
        {"https://h/", "https://h.evil/", false},
        {"https://h/", "https://h@evil/", false},
        {"https://127.0.0.1:8443/", "https://localhost:8443/", false},
        {"https://h/", "/relative", false},
        {"https://h/", "", false},
        {"not a url", "not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " | " + c.other);
        EXPECT_EQ(c.same, same_origin(c.url, c.other));
        EXPECT_EQ(c.same, same_origin(c.other, c.url));
    }
}

TEST(Client, CarriesCredential)
{
    struct Case {
        const char* what;
        std::function<void(request&)> fill;
        bool credential;
    };
    // Only the masked header names, any cookie and a non-empty body count. An empty body is no
    // credential, even though body() also adds a Content-Type header.
    const Case cases[] = {
        {"nothing", [](request&) {}, false},
        {"ordinary headers",
         [](request& r) {
             r.add_header("Accept-Language", "en;q=0.1");
             r.add_header("User-Agent", "VandrelClient/2.5.4");
         },
         false},
        {"token header", [](request& r) { r.add_header("X-Authentication", "t"); }, true},
        {"token header in other letter case", [](request& r) { r.add_header("x-authentication", "t"); }, true},
        {"authorization", [](request& r) { r.add_header("Authorization", "Basic x"); }, true},
        {"proxy authorization", [](request& r) { r.add_header("Proxy-Authorization", "Basic x"); }, true},
        {"cookie header", [](request& r) { r.add_header("Cookie", "s=1"); }, true},
        {"cookie", [](request& r) { r.add_cookie("s", "1"); }, true},
        {"body", [](request& r) { r.body(R"({"password":"p"})", "application/json"); }, true},
        {"empty body", [](request& r) { r.body("", "application/json"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        request req("https://h/x");
        c.fill(req);
        EXPECT_EQ(c.credential, carries_credential(req));
    }
}

TEST(Client, UnknownMethodIsARequestException)
{
    client c;
    request req("http://127.0.0.1:9/");
    // Casts a value outside the enum into http_method and calls perform directly. The exception
    // must still carry the request's URL.
    tarvik_test::expect_throw_exact<http_request_exception>(
        [&] { internals::perform(c, static_cast<internals::http_method>(7), req); },
        "unexpected HTTP method specified.",
        [](const http_request_exception& e) { EXPECT_EQ("http://127.0.0.1:9/", e.req().url()); });
}

TEST(Client, ExceptionHierarchy)
{
    request req("u");
    // Caught through its request base, the setup exception still yields its option and request by
    // downcast.
    try {
        throw http_curl_setup_exception(req, CURLOPT_URL, "Failed setting up libcurl. Reason: x");
    } catch (const http_request_exception& e) {
        auto setup = dynamic_cast<const http_curl_setup_exception*>(&e);
        ASSERT_NE(nullptr, setup);
        EXPECT_EQ(CURLOPT_URL, setup->option());
        EXPECT_EQ("u", setup->req().url());
    }
    bool caught_as_request = false;
    // A plain http_exception must pass the inner http_request_exception handler and reach only the
    // outer base handler.
    try {
        try {
            throw http_exception("failed to create cURL handle.");
        } catch (const http_request_exception&) {
            caught_as_request = true;
        }
    } catch (const http_exception& e) {
        EXPECT_STREQ("failed to create cURL handle.", e.what());
    }
    EXPECT_FALSE(caught_as_request);

    http_file_operation_exception op(req, "/t/file", "File operation error: x");
    // A copy keeps both the file path and the request, so the exception can be stored or rethrown
    // by value.
    http_file_operation_exception copy = op;
    EXPECT_EQ("/t/file", copy.file_path());
    EXPECT_EQ("u", copy.req().url());
}

}  // namespace
