#pragma once

// The HTTP client: blocking GET, POST and PUT over one reused libcurl easy handle.
//
//     stoutkit::curl::client client;
//     client.set_ca_cert(ca_file);
//     client.set_supported_protocols(CURLPROTO_HTTPS);
//     stoutkit::curl::request req(url);
//     req.add_header("Accept", "application/json");
//     stoutkit::curl::response res = client.get(req);   // 404 and 500 are responses too
//
// Only a failure to set a transfer up or to carry it out throws (see http_exceptions.hpp);
// the client stays usable afterwards. Transfers are held to HTTP/1.1 and TLS verification
// is libcurl's (on). One client serves one transfer at a time and is not shared between
// threads.
//
// Redirects are followed, at most 10 of them per transfer, and never leave the allowed
// protocols; an https request is never redirected to another protocol. A request that
// carries a credential (see carries_credential) follows a redirect only within its own
// origin (see same_origin): libcurl would otherwise hand the token header, or a body with
// a password, to whatever host the redirect names. Such a redirect fails the transfer
// before anything is sent to the other host, with http_request_exception "refusing to
// follow a redirect to another host: <target URL>".

#include "lib/stoutkit/curl/http_exceptions.hpp"
#include "lib/stoutkit/curl/request.hpp"
#include "lib/stoutkit/util/scoped_resource.hpp"

#include <boost/filesystem/operations.hpp>
#include <boost/optional.hpp>
#include <curl/curl.h>

#include <cstdio>
#include <string>

namespace stoutkit { namespace curl {

// A libcurl easy handle, released with curl_easy_cleanup. Creating the first one in the
// process runs libcurl's global initialisation once; when that failed, this and every
// later construction throws http_exception with libcurl's text for the failure. The handle
// may be null when libcurl could not make one. A moved-from handle is null.
struct curl_handle : util::scoped_resource<CURL*>
{
    curl_handle();
    curl_handle(curl_handle&& other) noexcept;
    curl_handle& operator=(curl_handle&& other) noexcept;

    static void cleanup(CURL* handle);
};

// A libcurl string list (for request headers), freed with curl_slist_free_all.
struct curl_list : util::scoped_resource<curl_slist*>
{
    curl_list();

    // Appends a copy of the text; the list head libcurl returns is kept. Throws
    // std::bad_alloc, with the list unchanged, when libcurl has no memory for it.
    void append(const std::string& text);

    static void cleanup(curl_slist* list);
};

// A URL-escaped copy of a text, made by curl_easy_escape and freed with curl_free. Throws
// http_exception "curl_easy_escape failed to escape string." when libcurl cannot escape it.
struct curl_escaped_string : util::scoped_resource<const char*>
{
    curl_escaped_string(const curl_handle& handle, const std::string& text);

    static void cleanup(const char* text);
};

// The download's temporary file beside the target: created and opened by the constructor,
// moved onto the target by write(), removed by cleanup() (and the destructor) otherwise.
// Failures throw http_file_operation_exception carrying the request and the target path.
class download_temp_file
{
public:
    download_temp_file(const request& req, const std::string& file_path,
                       boost::optional<boost::filesystem::perms> perms = boost::none);
    ~download_temp_file();

    download_temp_file(const download_temp_file&) = delete;
    download_temp_file& operator=(const download_temp_file&) = delete;

    // The open stream, or null once closed.
    FILE* get_fp();
    // Closes the stream (when open) and forgets it; fclose's result, 0 when it was closed.
    int close_fp();
    // Puts the file's content into the response body.
    void write(response& res);
    // Moves the file onto the target, replacing it.
    void write();
    // Closes the stream and removes the file (a file already gone is no error). Never throws.
    void cleanup();

private:
    request _req;
    std::string _file_path;
    boost::filesystem::path _temp_path;
    FILE* _fp;
};

// Whether two absolute URLs share scheme, host and port (the default port of the scheme
// when none is written; scheme and host compared without regard to letter case). A host
// name and its address are different hosts. A URL that does not parse shares no origin
// with anything.
bool same_origin(const std::string& url, const std::string& other_url);

// Whether a request carries a credential: a header whose value a trace masks
// (X-Authentication, Authorization, Proxy-Authorization, Cookie; any letter case), a
// cookie, or a body. Such a request never follows a redirect to another origin.
bool carries_credential(const request& req);

// Test access to the callbacks and steps of a transfer (defined by the unit tests only).
struct client_internals;

class client
{
public:
    // Throws http_exception when libcurl's global initialisation failed or no easy handle
    // could be made ("failed to create cURL handle.").
    client();
    // Only the handle moves; the settings of both clients stay as they were. A client whose
    // handle was moved away throws http_exception on every transfer.
    client(client&& other);
    client& operator=(client&& other);
    client(const client&) = delete;
    client& operator=(const client&) = delete;
    ~client();

    // Each returns the response of the final exchange (redirects are followed); every HTTP
    // status, 4xx and 5xx too, is a response. Throws http_request_exception when the
    // transfer fails (libcurl's text, "Number of redirects hit maximum amount" among them)
    // or a credential would leave its origin through a redirect, and
    // http_curl_setup_exception when libcurl refuses an option. The request body is sent
    // with its exact length.
    response get(const request& req);
    response post(const request& req);
    response put(const request& req);

    // Downloads the URL (a single GET, redirects not followed) into a temporary file beside
    // `file_path`, which replaces the target only once the transfer succeeded. With a
    // response passed in, an HTTP error status (above 399) leaves the target untouched and
    // puts the error body into the response; the response also gets status and headers.
    // Throws http_file_download_exception when the transfer fails and
    // http_file_operation_exception when the temporary file cannot be made, written, read
    // or moved; no temporary file is left behind.
    void download_file(const request& req, const std::string& file_path,
                       boost::optional<boost::filesystem::perms> perms = boost::none);
    void download_file(const request& req, const std::string& file_path, response& res,
                       boost::optional<boost::filesystem::perms> perms = boost::none);

    // Settings; stored unchanged, they apply from the next transfer on.
    void set_ca_cert(const std::string& cert_file);
    // Both are needed for either to be used.
    void set_client_cert(const std::string& client_cert, const std::string& client_key);
    void set_client_crl(const std::string& client_crl);
    void set_proxy(const std::string& proxy);
    // libcurl's protocol list ("https", "https,http", "all", ...).
    void set_supported_protocols(const std::string& protocols);
    // From CURLPROTO_HTTPS / CURLPROTO_HTTP bits or CURLPROTO_ALL. Any other bit throws
    // http_exception (the string form is the one to use) and leaves the setting unchanged.
    void set_supported_protocols(long protocols);

    // The easy handle itself (null once moved away).
    curl_handle* get_handle();

private:
    friend struct client_internals;

    enum struct http_method { get, put, post };

    struct context
    {
        context(const request& req, response& res);

        const request& req;
        response& res;
        size_t read_offset;
        curl_list request_headers;
        std::string response_buffer;
        // The redirect guard's state: the transfer's handle, the URL of its first request
        // as libcurl resolved it, and the target of a redirect it refused.
        CURL* handle;
        std::string origin_url;
        std::string refused_url;
    };

    response perform(http_method method, const request& req);
    void download_file_helper(const request& req, const std::string& file_path,
                              response* res, boost::optional<boost::filesystem::perms> perms);

    void set_redirects(context& ctx);
    void set_method(context& ctx, http_method method);
    void set_url(context& ctx);
    void set_headers(context& ctx);
    void set_cookies(context& ctx);
    void set_body(context& ctx, http_method method);
    void set_timeouts(context& ctx);
    void set_write_callbacks(context& ctx);
    void set_write_callbacks(context& ctx, FILE* fp);
    void set_header_write_callbacks(context& ctx);
    void set_ca_info(context& ctx);
    void set_crl_info(context& ctx);
    void set_client_info(context& ctx);
    void set_client_protocols(context& ctx);
    void set_proxy_info(context& ctx);

    // Sets one option; throws http_curl_setup_exception when libcurl refuses it.
    template <typename ParamType>
    void curl_easy_setopt_maybe(context& ctx, CURLoption option, const ParamType& param);

    // The easy handle, or http_exception when it was moved away.
    CURL* handle_or_throw() const;

    static size_t read_body(char* buffer, size_t size, size_t count, void* ptr);
    static int seek_body(void* ptr, curl_off_t offset, int origin);
    static size_t write_body(char* buffer, size_t size, size_t count, void* ptr);
    static size_t write_header(char* buffer, size_t size, size_t count, void* ptr);
    static size_t write_file(char* buffer, size_t size, size_t count, void* ptr);
    static int debug(CURL* handle, curl_infotype type, char* data, size_t size, void* ptr);
    static int check_origin(void* ptr, char* primary_ip, char* local_ip, int primary_port,
                            int local_port);

    std::string _ca_cert;
    std::string _client_cert;
    std::string _client_key;
    std::string _client_crl;
    std::string _proxy;
    std::string _supported_protocols;
    curl_handle _handle;
};

}}  // namespace stoutkit::curl
