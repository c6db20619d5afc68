/*
 * Implements request and response as plain containers: URL, body, status and timeouts sit in
 * members, while headers and cookies sit in std::map. The helpers in the anonymous namespace give
 * both classes one walk and one lookup. Adding goes through emplace, so a name already present
 * keeps its first value. Lookups return a pointer into the map entry, or null.
 */
#include "lib/stoutkit/curl/request.hpp"

#include <utility>

namespace stoutkit { namespace curl {

namespace {

// Visits entries in the map's key order. A null callback makes this a no-op, and the first false
// return ends the walk before the remaining entries.
void each_entry(const std::map<std::string, std::string>& entries, const entry_callback& callback)
{
    if (!callback) {
        return;
    }
    for (const auto& entry : entries) {
        if (!callback(entry.first, entry.second)) {
            return;
        }
    }
}

// The pointer type follows the map's constness: a mutable map gives std::string* and a const map
// gives const std::string*, so request and response share one lookup.
template <typename Map>
auto find_entry(Map& entries, const std::string& name) -> decltype(&entries.begin()->second)
{
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : &it->second;
}

}  // namespace

request::request(std::string url)
    : _url(std::move(url)), _timeout(0), _connection_timeout(0)
{
}

const std::string& request::url() const
{
    return _url;
}

void request::add_header(std::string name, std::string value)
{
    _headers.emplace(std::move(name), std::move(value));
}

void request::each_header(const entry_callback& callback) const
{
    each_entry(_headers, callback);
}

std::string* request::header(const std::string& name)
{
    return find_entry(_headers, name);
}

void request::remove_header(const std::string& name)
{
    _headers.erase(name);
}

void request::add_cookie(std::string name, std::string value)
{
    _cookies.emplace(std::move(name), std::move(value));
}

void request::each_cookie(const entry_callback& callback) const
{
    each_entry(_cookies, callback);
}

std::string* request::cookie(const std::string& name)
{
    return find_entry(_cookies, name);
}

void request::remove_cookie(const std::string& name)
{
    _cookies.erase(name);
}

void request::body(std::string body, std::string content_type)
{
    _body = std::move(body);
    // Because add_header uses emplace, calling body("a", "text/plain") and then body("b",
    // "application/json") leaves body "b" with Content-Type still "text/plain".
    add_header("Content-Type", std::move(content_type));
}

const std::string& request::body() const
{
    return _body;
}

void request::timeout(long milliseconds)
{
    // For example, timeout(-5) stores 0, which is the value that leaves libcurl's default in
    // place.
    _timeout = milliseconds < 0 ? 0 : milliseconds;
}

long request::timeout() const
{
    return _timeout;
}

void request::connection_timeout(long milliseconds)
{
    _connection_timeout = milliseconds < 0 ? 0 : milliseconds;
}

long request::connection_timeout() const
{
    return _connection_timeout;
}

response::response() : _status_code(0)
{
}

void response::add_header(std::string name, std::string value)
{
    _headers.emplace(std::move(name), std::move(value));
}

void response::each_header(const entry_callback& callback) const
{
    each_entry(_headers, callback);
}

const std::string* response::header(const std::string& name) const
{
    return find_entry(_headers, name);
}

void response::remove_header(const std::string& name)
{
    _headers.erase(name);
}

void response::body(std::string body)
{
    _body = std::move(body);
}

const std::string& response::body() const
{
    return _body;
}

void response::status_code(int status)
{
    _status_code = status;
}

int response::status_code() const
{
    return _status_code;
}

}}  // namespace stoutkit::curl
