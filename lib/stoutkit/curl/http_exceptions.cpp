/*
 * Defines the constructors, destructors and accessors of the client's exception types. Each level
 * passes its message up the chain to std::runtime_error, so what() gives the same text whichever
 * base a handler catches. The request and file path are taken by value and moved into members, so
 * an exception owns its copies and outlives the request whose transfer failed.
 */
#include "lib/stoutkit/curl/http_exceptions.hpp"

#include <utility>

namespace stoutkit { namespace curl {

http_exception::http_exception(const std::string& message) : std::runtime_error(message)
{
}

http_exception::~http_exception() = default;

http_request_exception::http_request_exception(curl::request req, const std::string& message)
    : http_exception(message), _req(std::move(req))
{
}

http_request_exception::~http_request_exception() = default;

const curl::request& http_request_exception::req() const
{
    return _req;
}

// Keeps the refused CURLoption beside the request, so a handler that catches the request base can
// still recover, through a downcast, which setting libcurl rejected.
http_curl_setup_exception::http_curl_setup_exception(curl::request req, CURLoption option,
                                                     const std::string& message)
    : http_request_exception(std::move(req), message), _option(option)
{
}

http_curl_setup_exception::~http_curl_setup_exception() = default;

CURLoption http_curl_setup_exception::option() const
{
    return _option;
}

http_file_download_exception::http_file_download_exception(curl::request req,
                                                           std::string file_path,
                                                           const std::string& message)
    : http_request_exception(std::move(req), message), _file_path(std::move(file_path))
{
}

http_file_download_exception::~http_file_download_exception() = default;

const std::string& http_file_download_exception::file_path() const
{
    return _file_path;
}

// Stores the same pair of request and path as the download exception, but as a separate type, so a
// handler can tell a failed transfer from a failed temporary-file step.
http_file_operation_exception::http_file_operation_exception(curl::request req,
                                                             std::string file_path,
                                                             const std::string& message)
    : http_request_exception(std::move(req), message), _file_path(std::move(file_path))
{
}

http_file_operation_exception::~http_file_operation_exception() = default;

const std::string& http_file_operation_exception::file_path() const
{
    return _file_path;
}

}}  // namespace stoutkit::curl
