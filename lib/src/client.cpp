/*
 * Builds the client of one action. The constructor fixes the base URL, the Accept-Language value
 * and the token once, and make_request puts the token, that language value and the user agent on
 * every request. get and post only send. get_json and post_json turn transport failures into
 * connection_error and pass the reply to process_response, which parses the body first and only
 * then uses the status to return the document or throw a client error.
 */
#include "lib/src/client.hpp"

#include "access/tarvik_access.hpp"
#include "lib/src/version.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/locale/generator.hpp>
#include <boost/locale/info.hpp>

#include <algorithm>
#include <locale>
#include <stdexcept>

namespace DeployerClient {

using stoutkit::json_container::JsonContainer;

namespace {

constexpr char API_PATH[] = "/vandrel/v1";
constexpr char TOKEN_HEADER[] = "X-Authentication";

bool is_control(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string read_token(const std::string& token_file)
{
    std::string token;
    boost::system::error_code ec;
    // exists reports failure through ec instead of throwing, so a path that cannot be checked
    // counts as no file and leads to the missing-credentials error below.
    if (boost::filesystem::exists(boost::filesystem::path(token_file), ec)) {
        token = tarvik_access::read_token(boost::filesystem::path(token_file));
        boost::algorithm::trim(token);
    }
    if (token.empty()) {
        throw std::runtime_error("No credentials supplied. See `tarvik access --help` to learn "
                                 "how to request an access token from Ordalis.");
    }
    // A line break would end the header early and start another one of the file's
    // choosing; the token itself is never shown.
    if (std::any_of(token.begin(), token.end(), is_control)) {
        throw std::runtime_error(stoutkit::locale::format(
            "The token in {1} contains control characters; it cannot be sent.", token_file));
    }
    return token;
}

}  // namespace

std::string make_accept_language_header()
{
    std::string language;
    std::string country;
    try {
        // An empty name asks for the user's environment locale; any failure here leaves both
        // language and country empty.
        const std::locale user_locale = boost::locale::generator()("");
        const auto& info = std::use_facet<boost::locale::info>(user_locale);
        language = info.language();
        country = info.country();
    } catch (const std::exception&) {
        // No usable locale: the header still names English.
    }
    const std::string lowered = boost::algorithm::to_lower_copy(language);
    // The C and POSIX locales report "C" or "POSIX" as their language. Clearing it skips both
    // branches below, whatever country was read, so only the English entry remains.
    if (lowered == "c" || lowered == "posix") {
        language.clear();
    }

    // Example: language "de" with country "DE" gives "de-DE,de;q=0.9,en;q=0.1"; language "de"
    // alone gives "de;q=0.9,en;q=0.1".
    std::string value;
    if (!language.empty() && !country.empty()) {
        value += language + "-" + country + ",";
    }
    if (!language.empty()) {
        value += language + ";q=0.9,";
    }
    return value + "en;q=0.1";
}

client::client(const std::string& service_url, const std::string& cacert,
               const std::string& token_file)
    : base_url_(service_url + API_PATH), accept_language_(make_accept_language_header())
{
    http_.set_ca_cert(cacert);
    // A URL whose scheme is not https fails in the transport, and connection_error::create turns
    // that failure into its HTTPS-only message.
    http_.set_supported_protocols(static_cast<long>(CURLPROTO_HTTPS));
    token_ = read_token(token_file);
}

std::string client::build_url(const std::string& path) const
{
    return base_url_ + path;
}

stoutkit::curl::request client::make_request(const std::string& url) const
{
    stoutkit::curl::request request(url);
    if (!token_.empty()) {
        request.add_header(TOKEN_HEADER, token_);
    }
    request.add_header("Accept-Language", accept_language_);
    request.add_header("User-Agent", user_agent());
    return request;
}

stoutkit::curl::response client::get(const std::string& url)
{
    return http_.get(make_request(url));
}

stoutkit::curl::response client::post(const std::string& url, const JsonContainer& body)
{
    auto request = make_request(url);
    request.body(body.toString(), "application/json");
    return http_.post(request);
}

JsonContainer client::process_response(const std::string& url,
                                       const stoutkit::curl::response& response)
{
    const int status = response.status_code();
    JsonContainer document;
    try {
        // Parsing comes before the status check, so even a 2xx reply with a body that is not JSON
        // becomes unexpected_response.
        document = JsonContainer(response.body());
    } catch (const stoutkit::json_container::data_parse_error&) {
        throw unexpected_response::create(url, status, response.body());
    }
    // Informational and redirect statuses count as success here and return their parsed body.
    if (status <= 399) {
        return document;
    }

    // qv_error::create reports a missing "kind" or "msg" as a key error: such a reply is
    // not the service's error reply, so it is shown as received.
    const qv_error error = [&] {
        try {
            return qv_error::create(document);
        } catch (const stoutkit::json_container::data_key_error&) {
            throw unexpected_response::create(url, status, response.body());
        }
    }();
    throw error;
}

JsonContainer client::get_json(const std::string& url)
{
    stoutkit::curl::response response;
    try {
        response = get(url);
    } catch (const stoutkit::curl::http_exception& e) {
        // e.what() is the transport's own text; connection_error::create adds the URL to it.
        throw connection_error::create(e.what(), url);
    }
    return process_response(url, response);
}

JsonContainer client::post_json(const std::string& url, const JsonContainer& body)
{
    stoutkit::curl::response response;
    try {
        response = post(url, body);
    } catch (const stoutkit::curl::http_exception& e) {
        throw connection_error::create(e.what(), url);
    }
    return process_response(url, response);
}

std::string client::user_agent()
{
    return "VandrelClient/" + Version::VERSION;
}

}  // namespace DeployerClient
