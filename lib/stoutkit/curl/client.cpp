#include "lib/stoutkit/curl/client.hpp"

#include "lib/stoutkit/file_util/file_util.hpp"
#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/logging/logging.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/nowide/cstdio.hpp>
#include <boost/regex.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <utility>

namespace stoutkit { namespace curl {

using stoutkit::locale::_;
using stoutkit::logging::log_level;

namespace {

const char* const LOG_NS = "stoutkit.curl";

// The announced Content-Length is only a hint for the response buffer; beyond this size the
// buffer simply grows as the body arrives, so a huge or hostile announcement reserves nothing.
const int MAX_RESERVED_BODY = 64 * 1024 * 1024;

// Headers whose values are secrets (the token, credentials, session cookies); the trace
// of a transfer shows them masked.
const char* const SECRET_HEADERS[] = {"X-Authentication", "Authorization",
                                      "Proxy-Authorization", "Cookie", "Set-Cookie"};
const char* const MASK = "***";

// A redirect loop ends here instead of running until the time-out.
const long MAX_REDIRECTS = 10;

bool is_secret_header(const std::string& name)
{
    for (const char* secret : SECRET_HEADERS) {
        if (boost::algorithm::iequals(name, secret)) {
            return true;
        }
    }
    return false;
}

struct url_origin
{
    std::string scheme;
    std::string host;
    std::string port;
};

// Read with libcurl's own URL parser, so the origin is the one libcurl connects to.
bool parse_origin(const std::string& url, url_origin& origin)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return false;
    }
    auto part = [&parsed](CURLUPart which, unsigned int flags, std::string& out) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK || !text) {
            return false;
        }
        std::unique_ptr<char, decltype(&curl_free)> owned(text, curl_free);
        out = owned.get();
        return true;
    };
    if (!part(CURLUPART_SCHEME, 0, origin.scheme) || !part(CURLUPART_HOST, 0, origin.host) ||
        !part(CURLUPART_PORT, CURLU_DEFAULT_PORT, origin.port)) {
        return false;
    }
    boost::algorithm::to_lower(origin.scheme);
    boost::algorithm::to_lower(origin.host);
    return true;
}

// libcurl's global state lives from the first handle to process exit.
struct global_init
{
    CURLcode result;

    global_init() : result(curl_global_init(CURL_GLOBAL_ALL)) {}
    ~global_init()
    {
        if (result == CURLE_OK) {
            curl_global_cleanup();
        }
    }
};

bool is_space(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string trim(const std::string& text)
{
    auto begin = std::find_if_not(text.begin(), text.end(), is_space);
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), is_space);
    return std::string(begin, end.base());
}

// Only HTTP/1.x status lines carry a status we read ("HTTP/1.1 200 OK").
const boost::regex& status_pattern()
{
    static const boost::regex pattern("HTTP/\\d\\.\\d (\\d\\d\\d).*");
    return pattern;
}

void reserve_hint(std::string& buffer, const std::string& value)
{
    try {
        int length = std::stoi(value);
        if (length > 0 && length <= MAX_RESERVED_BODY) {
            buffer.reserve(static_cast<size_t>(length));
        }
    } catch (const std::exception&) {
        // Not a number, out of range, or no memory: the buffer grows as the body arrives.
    }
}

// A header block with the values of secret headers replaced by a mask.
std::string mask_headers(const std::string& block)
{
    std::string result;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        end = end == std::string::npos ? block.size() : end + 1;
        std::string line = block.substr(start, end - start);
        // The value runs to the line's own ending ("\r\n", "\n" or none on the last line); a
        // CR inside it is part of the value and must not end the masked part.
        size_t value_end = line.size();
        if (value_end > 0 && line[value_end - 1] == '\n') {
            --value_end;
            if (value_end > 0 && line[value_end - 1] == '\r') {
                --value_end;
            }
        }
        size_t colon = line.find(':');
        if (colon < value_end && is_secret_header(trim(line.substr(0, colon)))) {
            line = line.substr(0, colon) + ": " + MASK + line.substr(value_end);
        }
        result += line;
        start = end;
    }
    return result;
}

bool is_https(const std::string& url)
{
    return boost::algorithm::istarts_with(url, "https://");
}

std::string make_file_err_msg(const std::string& text)
{
    return _("File operation error: {1}", text);
}

// libcurl keeps the error buffer's address in the handle; it must not point at a buffer
// that is gone once the download returns.
struct error_buffer_guard
{
    CURL* handle;
    ~error_buffer_guard() { curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr)); }
};

}  // namespace

bool same_origin(const std::string& url, const std::string& other_url)
{
    url_origin first;
    url_origin second;
    return parse_origin(url, first) && parse_origin(other_url, second) &&
           first.scheme == second.scheme && first.host == second.host && first.port == second.port;
}

bool carries_credential(const request& req)
{
    if (!req.body().empty()) {
        return true;
    }
    bool found = false;
    req.each_cookie([&found](const std::string&, const std::string&) {
        found = true;
        return false;
    });
    req.each_header([&found](const std::string& name, const std::string&) {
        found = found || is_secret_header(name);
        return !found;
    });
    return found;
}

curl_handle::curl_handle() : util::scoped_resource<CURL*>(nullptr, cleanup)
{
    static global_init init;
    if (init.result != CURLE_OK) {
        throw http_exception(curl_easy_strerror(init.result));
    }
    _resource = curl_easy_init();
}

curl_handle::curl_handle(curl_handle&& other) noexcept : util::scoped_resource<CURL*>(std::move(other))
{
    other._resource = nullptr;
}

curl_handle& curl_handle::operator=(curl_handle&& other) noexcept
{
    if (this != &other) {
        util::scoped_resource<CURL*>::operator=(std::move(other));
        other._resource = nullptr;
    }
    return *this;
}

void curl_handle::cleanup(CURL* handle)
{
    if (handle) {
        curl_easy_cleanup(handle);
    }
}

curl_list::curl_list() : util::scoped_resource<curl_slist*>(nullptr, cleanup)
{
}

void curl_list::append(const std::string& text)
{
    // libcurl answers null when it runs out of memory; the list it had stays ours, and a
    // request must not go out without one of its headers.
    curl_slist* head = curl_slist_append(_resource, text.c_str());
    if (!head) {
        throw std::bad_alloc();
    }
    _resource = head;
}

void curl_list::cleanup(curl_slist* list)
{
    if (list) {
        curl_slist_free_all(list);
    }
}

curl_escaped_string::curl_escaped_string(const curl_handle& handle, const std::string& text)
    : util::scoped_resource<const char*>(nullptr, cleanup)
{
    _resource = curl_easy_escape(handle, text.c_str(), static_cast<int>(text.size()));
    if (!_resource) {
        throw http_exception(_("curl_easy_escape failed to escape string."));
    }
}

void curl_escaped_string::cleanup(const char* text)
{
    if (text) {
        curl_free(const_cast<char*>(text));
    }
}

client::context::context(const request& req_, response& res_)
    : req(req_), res(res_), read_offset(0), handle(nullptr)
{
}

client::client() : _supported_protocols("all")
{
    if (!_handle.get()) {
        throw http_exception(_("failed to create cURL handle."));
    }
}

client::client(client&& other) : _supported_protocols("all")
{
    *this = std::move(other);
}

client& client::operator=(client&& other)
{
    _handle = std::move(other._handle);
    return *this;
}

client::~client() = default;

response client::get(const request& req)
{
    return perform(http_method::get, req);
}

response client::post(const request& req)
{
    return perform(http_method::post, req);
}

response client::put(const request& req)
{
    return perform(http_method::put, req);
}

void client::set_ca_cert(const std::string& cert_file)
{
    _ca_cert = cert_file;
}

void client::set_client_cert(const std::string& client_cert, const std::string& client_key)
{
    _client_cert = client_cert;
    _client_key = client_key;
}

void client::set_client_crl(const std::string& client_crl)
{
    _client_crl = client_crl;
}

void client::set_proxy(const std::string& proxy)
{
    _proxy = proxy;
}

void client::set_supported_protocols(const std::string& protocols)
{
    _supported_protocols = protocols;
}

void client::set_supported_protocols(long protocols)
{
    if (protocols == CURLPROTO_ALL) {
        _supported_protocols = "all";
        return;
    }
    std::string list;
    if (protocols & CURLPROTO_HTTPS) {
        list = "https";
    }
    if (protocols & CURLPROTO_HTTP) {
        list += list.empty() ? "http" : ",http";
    }
    if (static_cast<unsigned long>(protocols) > 3) {
        throw http_exception(_("Passing CURLPROTO_* bitmasks to set supported protocols is deprecated! "
                               "Upgrade to cURL 8 and use the string version of set_supported_protocols instead"));
    }
    _supported_protocols = list;
}

curl_handle* client::get_handle()
{
    return &_handle;
}

CURL* client::handle_or_throw() const
{
    if (!_handle.get()) {
        throw http_exception(_("cURL handle is not available: the client was moved from."));
    }
    return _handle.get();
}

template <typename ParamType>
void client::curl_easy_setopt_maybe(context& ctx, CURLoption option, const ParamType& param)
{
    CURLcode result = curl_easy_setopt(_handle.get(), option, param);
    if (result != CURLE_OK) {
        throw http_curl_setup_exception(ctx.req, option,
                                        _("Failed setting up libcurl. Reason: {1}", curl_easy_strerror(result)));
    }
}

response client::perform(http_method method, const request& req)
{
    CURL* handle = handle_or_throw();
    response res;
    context ctx(req, res);
    ctx.handle = handle;

    curl_easy_reset(handle);
    curl_easy_setopt_maybe(ctx, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt_maybe(ctx, CURLOPT_FOLLOWLOCATION, 1L);
    set_redirects(ctx);
    // HTTP/2 status lines ("HTTP/2 401") carry no status for the status-line rule, and its
    // header names are lower-case: a service error would read as a success.
    curl_easy_setopt_maybe(ctx, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    if (logging::is_enabled(log_level::debug)) {
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, debug);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
    }
    set_method(ctx, method);
    set_url(ctx);
    set_headers(ctx);
    set_cookies(ctx);
    set_body(ctx, method);
    set_timeouts(ctx);
    set_write_callbacks(ctx);
    set_ca_info(ctx);
    set_crl_info(ctx);
    set_client_info(ctx);
    set_client_protocols(ctx);
    set_proxy_info(ctx);

    CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_ABORTED_BY_CALLBACK && !ctx.refused_url.empty()) {
        throw http_request_exception(req, _("refusing to follow a redirect to another host: {1}", ctx.refused_url));
    }
    if (result != CURLE_OK) {
        throw http_request_exception(req, curl_easy_strerror(result));
    }
    STOUTKIT_LOG_DEBUG(LOG_NS, "request completed (status {1}).", res.status_code());

    res.body(std::move(ctx.response_buffer));
    return res;
}

void client::set_redirects(context& ctx)
{
    curl_easy_setopt_maybe(ctx, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    // libcurl re-sends custom headers, and a 307/308 body, to whichever host a redirect
    // names. The check runs before every request of the transfer, once its connection is
    // up and before anything is sent on it.
    if (carries_credential(ctx.req)) {
        curl_easy_setopt_maybe(ctx, CURLOPT_PREREQFUNCTION, check_origin);
        curl_easy_setopt_maybe(ctx, CURLOPT_PREREQDATA, static_cast<void*>(&ctx));
    }
}

void client::set_method(context& ctx, http_method method)
{
    switch (method) {
        case http_method::get:
            return;
        case http_method::put:
            curl_easy_setopt_maybe(ctx, CURLOPT_UPLOAD, 1L);
            return;
        case http_method::post:
            curl_easy_setopt_maybe(ctx, CURLOPT_POST, 1L);
            return;
    }
    throw http_request_exception(ctx.req, _("unexpected HTTP method specified."));
}

void client::set_url(context& ctx)
{
    curl_easy_setopt_maybe(ctx, CURLOPT_URL, ctx.req.url().c_str());
    STOUTKIT_LOG_DEBUG(LOG_NS, "requesting {1}.", ctx.req.url());
}

void client::set_headers(context& ctx)
{
    ctx.req.each_header([&ctx](const std::string& name, const std::string& value) {
        ctx.request_headers.append(name + ": " + value);
        return true;
    });
    curl_easy_setopt_maybe(ctx, CURLOPT_HTTPHEADER, ctx.request_headers.get());
}

void client::set_cookies(context& ctx)
{
    std::string cookies;
    ctx.req.each_cookie([&cookies](const std::string& name, const std::string& value) {
        if (!cookies.empty()) {
            cookies += "; ";
        }
        cookies += name + "=" + value;
        return true;
    });
    curl_easy_setopt_maybe(ctx, CURLOPT_COOKIE, cookies.c_str());
}

void client::set_body(context& ctx, http_method method)
{
    curl_easy_setopt_maybe(ctx, CURLOPT_READFUNCTION, read_body);
    curl_easy_setopt_maybe(ctx, CURLOPT_READDATA, static_cast<void*>(&ctx));
    curl_easy_setopt_maybe(ctx, CURLOPT_SEEKFUNCTION, seek_body);
    curl_easy_setopt_maybe(ctx, CURLOPT_SEEKDATA, static_cast<void*>(&ctx));
    auto length = static_cast<curl_off_t>(ctx.req.body().size());
    if (method == http_method::put) {
        curl_easy_setopt_maybe(ctx, CURLOPT_INFILESIZE_LARGE, length);
    } else if (method == http_method::post) {
        curl_easy_setopt_maybe(ctx, CURLOPT_POSTFIELDSIZE_LARGE, length);
    }
}

void client::set_timeouts(context& ctx)
{
    curl_easy_setopt_maybe(ctx, CURLOPT_CONNECTTIMEOUT_MS, ctx.req.connection_timeout());
    curl_easy_setopt_maybe(ctx, CURLOPT_TIMEOUT_MS, ctx.req.timeout());
}

void client::set_write_callbacks(context& ctx)
{
    set_header_write_callbacks(ctx);
    curl_easy_setopt_maybe(ctx, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt_maybe(ctx, CURLOPT_WRITEDATA, static_cast<void*>(&ctx));
}

void client::set_write_callbacks(context& ctx, FILE* fp)
{
    set_header_write_callbacks(ctx);
    curl_easy_setopt_maybe(ctx, CURLOPT_WRITEFUNCTION, write_file);
    curl_easy_setopt_maybe(ctx, CURLOPT_WRITEDATA, static_cast<void*>(fp));
}

void client::set_header_write_callbacks(context& ctx)
{
    curl_easy_setopt_maybe(ctx, CURLOPT_HEADERFUNCTION, write_header);
    curl_easy_setopt_maybe(ctx, CURLOPT_HEADERDATA, static_cast<void*>(&ctx));
}

void client::set_ca_info(context& ctx)
{
    if (!_ca_cert.empty()) {
        curl_easy_setopt_maybe(ctx, CURLOPT_CAINFO, _ca_cert.c_str());
    }
}

void client::set_crl_info(context& ctx)
{
    if (!_client_crl.empty()) {
        curl_easy_setopt_maybe(ctx, CURLOPT_CRLFILE, _client_crl.c_str());
        curl_easy_setopt_maybe(ctx, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NO_PARTIALCHAIN));
    }
}

void client::set_client_info(context& ctx)
{
    if (!_client_cert.empty() && !_client_key.empty()) {
        curl_easy_setopt_maybe(ctx, CURLOPT_SSLCERT, _client_cert.c_str());
        curl_easy_setopt_maybe(ctx, CURLOPT_SSLKEY, _client_key.c_str());
    }
}

void client::set_client_protocols(context& ctx)
{
    curl_easy_setopt_maybe(ctx, CURLOPT_PROTOCOLS_STR, _supported_protocols.c_str());
    // A redirect never leaves the allowed protocols, and an https request never goes on
    // over another protocol (credentials and tokens would travel in the clear). "all" keeps
    // libcurl's own, narrower, list of protocols for redirects.
    if (is_https(ctx.req.url())) {
        curl_easy_setopt_maybe(ctx, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    } else if (_supported_protocols != "all") {
        curl_easy_setopt_maybe(ctx, CURLOPT_REDIR_PROTOCOLS_STR, _supported_protocols.c_str());
    }
}

void client::set_proxy_info(context& ctx)
{
    if (!_proxy.empty()) {
        curl_easy_setopt_maybe(ctx, CURLOPT_PROXY, _proxy.c_str());
    }
}

// The callbacks run inside curl_easy_perform, below libcurl's C frames: no exception may
// leave them. A failure becomes libcurl's abort value, so the transfer fails and perform
// throws http_request_exception.

size_t client::read_body(char* buffer, size_t size, size_t count, void* ptr)
{
    auto ctx = static_cast<context*>(ptr);
    const std::string& body = ctx->req.body();
    // A seek may have gone beyond the end: there is nothing more to send then.
    if (ctx->read_offset >= body.size()) {
        return 0;
    }
    size_t n = std::min(size * count, body.size() - ctx->read_offset);
    std::memcpy(buffer, body.data() + ctx->read_offset, n);
    ctx->read_offset += n;
    return n;
}

int client::seek_body(void* ptr, curl_off_t offset, int origin)
{
    if (origin != SEEK_SET || offset < 0) {
        return CURL_SEEKFUNC_FAIL;
    }
    static_cast<context*>(ptr)->read_offset = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

size_t client::write_body(char* buffer, size_t size, size_t count, void* ptr)
{
    try {
        size_t n = size * count;
        static_cast<context*>(ptr)->response_buffer.append(buffer, n);
        return n;
    } catch (...) {
        return 0;
    }
}

size_t client::write_header(char* buffer, size_t size, size_t count, void* ptr)
{
    size_t n = size * count;
    try {
        auto ctx = static_cast<context*>(ptr);
        if (n == 2 && buffer[0] == '\r' && buffer[1] == '\n') {
            return n;
        }
        std::string line(buffer, n);
        if (n > 4 && line.compare(0, 5, "HTTP/") == 0) {
            // A new response of the same transfer (an interim 100, a followed redirect): only
            // the last one's body is kept; headers of earlier ones stay.
            ctx->response_buffer.clear();
            boost::smatch match;
            if (boost::regex_search(line, match, status_pattern())) {
                ctx->res.status_code(std::stoi(match[1].str()));
            }
            return n;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            STOUTKIT_LOG_WARNING(LOG_NS, "unexpected HTTP response header: {1}.", line);
            return n;
        }
        std::string name = trim(line.substr(0, colon));
        std::string value = trim(line.substr(colon + 1));
        if (name == "Content-Length") {
            reserve_hint(ctx->response_buffer, value);
        }
        ctx->res.add_header(std::move(name), std::move(value));
        return n;
    } catch (...) {
        return 0;  // anything but n aborts the transfer
    }
}

size_t client::write_file(char* buffer, size_t size, size_t count, void* ptr)
{
    return std::fwrite(buffer, size, count, static_cast<FILE*>(ptr));
}

int client::debug(CURL*, curl_infotype type, char* data, size_t size, void*)
{
    try {
        if (type > CURLINFO_DATA_OUT) {
            return 0;
        }
        std::string text = trim(std::string(data, size));
        if (text.empty()) {
            return 0;
        }
        if (type == CURLINFO_TEXT) {
            STOUTKIT_LOG_DEBUG(LOG_NS, text);
            return 0;
        }
        if (!logging::is_enabled(log_level::trace)) {
            return 0;
        }
        std::string prefix;
        switch (type) {
            case CURLINFO_HEADER_IN:
                prefix = "[response headers: ";
                text = mask_headers(text);
                break;
            case CURLINFO_HEADER_OUT:
                prefix = "[request headers: ";
                // The request headers carry the token and other credentials.
                text = mask_headers(text);
                break;
            case CURLINFO_DATA_IN:
                prefix = "[response body: ";
                // Response bodies may hold a secret (the token reply): size only.
                text = "(not shown)";
                break;
            default:
                prefix = "[request body: ";
                // Request bodies may hold a password (the token request): size only.
                text = "(not shown)";
                break;
        }
        prefix += std::to_string(size) + " bytes]\n";
        STOUTKIT_LOG_TRACE(LOG_NS, "{1}{2}", prefix, text);
    } catch (...) {
        // A record that cannot be written is not worth failing the transfer for.
    }
    return 0;
}

int client::check_origin(void* ptr, char*, char*, int, int)
{
    try {
        auto ctx = static_cast<context*>(ptr);
        char* url = nullptr;
        if (curl_easy_getinfo(ctx->handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || !url) {
            return CURL_PREREQFUNC_ABORT;
        }
        // The first request is the caller's own URL: it fixes the origin.
        if (ctx->origin_url.empty()) {
            ctx->origin_url = url;
            return CURL_PREREQFUNC_OK;
        }
        if (same_origin(ctx->origin_url, url)) {
            return CURL_PREREQFUNC_OK;
        }
        ctx->refused_url = url;
    } catch (...) {
        // Without a verdict the request must not go out.
    }
    return CURL_PREREQFUNC_ABORT;
}

void client::download_file(const request& req, const std::string& file_path,
                           boost::optional<boost::filesystem::perms> perms)
{
    download_file_helper(req, file_path, nullptr, perms);
}

void client::download_file(const request& req, const std::string& file_path, response& res,
                           boost::optional<boost::filesystem::perms> perms)
{
    download_file_helper(req, file_path, &res, perms);
}

void client::download_file_helper(const request& req, const std::string& file_path,
                                  response* res, boost::optional<boost::filesystem::perms> perms)
{
    CURL* handle = handle_or_throw();
    response local;
    context ctx(req, local);
    curl_easy_reset(handle);
    char error_buffer[CURL_ERROR_SIZE] = {};
    error_buffer_guard guard{handle};

    download_temp_file temp(req, file_path, perms);

    curl_easy_setopt_maybe(ctx, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt_maybe(ctx, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set_url(ctx);
    set_headers(ctx);
    set_timeouts(ctx);
    set_write_callbacks(ctx, temp.get_fp());
    set_ca_info(ctx);
    set_crl_info(ctx);
    set_client_info(ctx);
    set_client_protocols(ctx);
    set_proxy_info(ctx);
    curl_easy_setopt_maybe(ctx, CURLOPT_ERRORBUFFER, static_cast<char*>(error_buffer));

    CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_WRITE_ERROR) {
        throw http_file_operation_exception(
            req, file_path, make_file_err_msg(_("failed to write to the temporary file during download")));
    }
    if (result != CURLE_OK) {
        std::string detail = error_buffer[0] ? error_buffer : curl_easy_strerror(result);
        throw http_file_download_exception(req, file_path, _("File download server side error: {1}", detail));
    }
    // fwrite may have buffered the end of the body: only a clean close proves it is on disk.
    // A partly written file must never replace the target.
    bool write_failed = std::ferror(temp.get_fp()) != 0;
    if (temp.close_fp() != 0 || write_failed) {
        throw http_file_operation_exception(
            req, file_path, make_file_err_msg(_("failed to write to the temporary file during download")));
    }
    STOUTKIT_LOG_DEBUG(LOG_NS, "request completed (status {1}).", local.status_code());

    if (local.status_code() > 399 && res) {
        temp.write(local);
    } else {
        temp.write();
    }
    if (res) {
        *res = std::move(local);
    }
    temp.cleanup();
}

download_temp_file::download_temp_file(const request& req, const std::string& file_path,
                                       boost::optional<boost::filesystem::perms> perms)
    : _req(req), _file_path(file_path), _fp(nullptr)
{
    try {
        _temp_path = boost::filesystem::path(file_path).parent_path() /
                     boost::filesystem::unique_path("temp_file_%%%%-%%%%-%%%%-%%%%");
    } catch (const boost::filesystem::filesystem_error& e) {
        throw http_file_operation_exception(_req, _file_path, make_file_err_msg(e.what()));
    }
    // "x": never open a file that is already there (a name taken, or planted, in a shared
    // directory).
    _fp = boost::nowide::fopen(_temp_path.string().c_str(), "wbx");
    if (!_fp) {
        throw http_file_operation_exception(_req, _file_path,
                                            make_file_err_msg(_("failed to open temporary file for writing")));
    }
    if (perms) {
        boost::system::error_code ec;
        boost::filesystem::permissions(_temp_path, *perms, ec);
        if (ec) {
            cleanup();
            throw http_file_operation_exception(
                _req, _file_path, make_file_err_msg(_("failed to modify permissions of temporary file")));
        }
    }
}

download_temp_file::~download_temp_file()
{
    cleanup();
}

FILE* download_temp_file::get_fp()
{
    return _fp;
}

int download_temp_file::close_fp()
{
    if (!_fp) {
        return 0;
    }
    int result = std::fclose(_fp);
    _fp = nullptr;
    return result;
}

void download_temp_file::write(response& res)
{
    STOUTKIT_LOG_DEBUG(LOG_NS, "Writing the temp file's contents to the response body");
    close_fp();
    std::string content;
    if (!file_util::read(_temp_path.string(), content)) {
        STOUTKIT_LOG_WARNING(LOG_NS, "Failed to write the contents of the temporary file to the response body.");
        throw http_file_operation_exception(
            _req, _file_path, make_file_err_msg(_("failed to write the temporary file's contents to the response body")));
    }
    res.body(std::move(content));
}

void download_temp_file::write()
{
    STOUTKIT_LOG_DEBUG(LOG_NS, "Download completed, now writing result to file {1}", _file_path);
    close_fp();
    boost::system::error_code ec;
    boost::filesystem::rename(_temp_path, _file_path, ec);
    if (ec) {
        STOUTKIT_LOG_WARNING(LOG_NS, "Failed to write the results of the temporary file to the actual file {1}",
                             _file_path);
        throw http_file_operation_exception(
            _req, _file_path, make_file_err_msg(_("failed to move over the temporary file's downloaded contents")));
    }
}

void download_temp_file::cleanup()
{
    try {
        close_fp();
        boost::system::error_code ec;
        boost::filesystem::remove(_temp_path, ec);
        if (ec) {
            STOUTKIT_LOG_WARNING(LOG_NS, "Failed to properly clean-up the temporary file {1}", _temp_path);
        }
    } catch (...) {
        // Called from the destructor, also while an exception is on its way out.
    }
}

}}  // namespace stoutkit::curl
