#pragma once

#include <functional>
#include <map>
#include <string>

// The two plain values of one HTTP exchange: what the caller sends (`request`) and what
// comes back (`response`). Neither performs any I/O; both copy and move member by member.
//
// All maps (headers, cookies) are ordered by byte-wise comparison of the names and are
// case-sensitive. Adding a name that is already present keeps the value stored first; to
// change a value, remove the entry and add it again.
namespace stoutkit { namespace curl {

// Called for each entry in name order; returning false stops the walk.
using entry_callback = std::function<bool(const std::string& name, const std::string& value)>;

class request
{
public:
    request(std::string url);

    const std::string& url() const;

    void add_header(std::string name, std::string value);
    void each_header(const entry_callback& callback) const;
    // The stored value, or null; valid until the header is removed or the request dies.
    std::string* header(const std::string& name);
    void remove_header(const std::string& name);

    void add_cookie(std::string name, std::string value);
    void each_cookie(const entry_callback& callback) const;
    std::string* cookie(const std::string& name);
    void remove_cookie(const std::string& name);

    // Replaces the body and adds "Content-Type" (an earlier Content-Type header wins).
    void body(std::string body, std::string content_type);
    const std::string& body() const;

    // Milliseconds for the whole transfer / for connecting; 0 leaves libcurl's default.
    // Negative values are stored as 0.
    void timeout(long milliseconds);
    long timeout() const;
    void connection_timeout(long milliseconds);
    long connection_timeout() const;

private:
    std::string _url;
    std::string _body;
    long _timeout;
    long _connection_timeout;
    std::map<std::string, std::string> _headers;
    std::map<std::string, std::string> _cookies;
};

class response
{
public:
    response();

    void add_header(std::string name, std::string value);
    void each_header(const entry_callback& callback) const;
    const std::string* header(const std::string& name) const;
    void remove_header(const std::string& name);

    void body(std::string body);
    const std::string& body() const;

    // The status of the last status line recognised; 0 when none was.
    void status_code(int status);
    int status_code() const;

private:
    int _status_code;
    std::string _body;
    std::map<std::string, std::string> _headers;
};

}}  // namespace stoutkit::curl
