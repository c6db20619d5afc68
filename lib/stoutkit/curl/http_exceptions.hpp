#pragma once

#include "lib/stoutkit/curl/request.hpp"

#include <curl/curl.h>

#include <stdexcept>
#include <string>

// Failures of the HTTP client. HTTP error statuses are never exceptions: these stand for a
// client that cannot be created, a transfer that cannot be set up or carried out, and a
// downloaded file that cannot be handled. Messages are complete and already translated
// (libcurl's own texts are passed through as libcurl gives them).
//
//   http_exception                     client creation, protocol masks
//     http_request_exception           a failed transfer; carries the request
//       http_curl_setup_exception      an option libcurl refused; carries the option
//       http_file_download_exception   a failed download transfer; carries the file path
//       http_file_operation_exception  the download's temporary file; carries the file path
namespace stoutkit { namespace curl {

class http_exception : public std::runtime_error
{
public:
    explicit http_exception(const std::string& message);
    ~http_exception() override;
};

class http_request_exception : public http_exception
{
public:
    http_request_exception(curl::request req, const std::string& message);
    ~http_request_exception() override;

    // The request whose transfer failed.
    const curl::request& req() const;

private:
    curl::request _req;
};

class http_curl_setup_exception : public http_request_exception
{
public:
    http_curl_setup_exception(curl::request req, CURLoption option, const std::string& message);
    ~http_curl_setup_exception() override;

    // The option libcurl refused.
    CURLoption option() const;

private:
    CURLoption _option;
};

class http_file_download_exception : public http_request_exception
{
public:
    http_file_download_exception(curl::request req, std::string file_path,
                                 const std::string& message);
    ~http_file_download_exception() override;

    // The file the download was to write.
    const std::string& file_path() const;

private:
    std::string _file_path;
};

class http_file_operation_exception : public http_request_exception
{
public:
    http_file_operation_exception(curl::request req, std::string file_path,
                                  const std::string& message);
    ~http_file_operation_exception() override;

    // The file the download was to write.
    const std::string& file_path() const;

private:
    std::string _file_path;
};

}}  // namespace stoutkit::curl
