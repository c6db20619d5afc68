#include "lib/src/util.hpp"

#include "lib/src/job_printer_base.hpp"

#include "cli/mustangler.hpp"
#include "lib/stoutkit/file_util/file_util.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdint>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace DeployerClient { namespace Util {

using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;
using stoutkit::locale::format;

const JsonContainer JSON_NULL{std::string("null")};

namespace {

// A special value would otherwise be read as a huge tick count: an unreadable time
// stamp must end in an error, not in a nonsense date or duration.
[[noreturn]] void throw_invalid_time()
{
    throw std::out_of_range(format("Cannot convert an invalid date or time"));
}

int milliseconds_per_frame(const std::string& frames, int total_ms)
{
    return total_ms / static_cast<int>(frames.size());
}

void sleep_ms(int ms)
{
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

}  // namespace

std::string duration_to_string(boost::posix_time::time_duration d)
{
    if (d.is_special()) {
        throw_invalid_time();
    }
    auto hours = static_cast<long long>(d.hours());
    auto minutes = static_cast<long long>(d.minutes());
    auto seconds = static_cast<long long>(d.seconds());
    if (hours != 0) {
        return format("{1} hr, {2} min, {3} sec", hours, minutes, seconds);
    }
    if (minutes != 0) {
        return format("{1} min, {2} sec", minutes, seconds);
    }
    return format("{1} sec", seconds);
}

std::string format_ptime(boost::posix_time::ptime t, const std::string& pattern)
{
    std::ostringstream out;
    auto base = stoutkit::locale::get_locale("", STOUTKIT_LOCALE_DOMAIN, {STOUTKIT_LOCALE_CATALOG_DIR});
    // The locale takes ownership of the facet.
    out.imbue(std::locale(base, new boost::posix_time::time_facet(pattern.c_str())));
    out << t;
    return out.str();
}

boost::posix_time::ptime parse_iso8601(const std::string& text)
{
    // Boost's reader also takes the names of its special values ("+infinity",
    // "not-a-date-time", "maximum-date-time", ...) in place of any number of the form, and
    // gives an infinite or an extreme time for them. No time of this form holds a letter
    // other than its T and Z, or a plus sign: such a text is not a time.
    if (text.find_first_not_of("0123456789-:.TZ \t\n\v\f\r") != std::string::npos) {
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    }
    std::istringstream in(text);
    in.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_input_facet(ISO8601_FORMAT)));
    boost::posix_time::ptime t(boost::posix_time::not_a_date_time);
    try {
        in >> t;
    } catch (const std::exception&) {
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    }
    // Fields beyond their range carry over ("23:60:59" is a minute later); on the last day
    // of the calendar that leaves it, and such a time has no date to show.
    if (in.fail() || t > boost::posix_time::ptime(boost::posix_time::max_date_time)) {
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    }
    return t;
}

boost::posix_time::ptime utc_to_local(boost::posix_time::ptime t)
{
    // Negative infinity is "prior to 1970" and reported by the adjustor itself.
    if (t.is_not_a_date_time() || t.is_pos_infinity()) {
        throw_invalid_time();
    }
    return boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(t);
}

std::string indent(int n)
{
    return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string();
}

void spinner(std::ostream& out, const std::string& frames, int total_ms)
{
    // The spinner is the wait between two polls of the service: without frames to draw
    // it still waits, so a follow loop never turns into a busy loop against the service.
    if (frames.empty()) {
        sleep_ms(total_ms);
        return;
    }
    const int step = milliseconds_per_frame(frames, total_ms);
    for (char frame : frames) {
        out << frame << '\r';
        out.flush();
        sleep_ms(step);
    }
}

void spinner(JobPrinterBase& printer, const std::string& frames, int total_ms)
{
    if (frames.empty()) {
        sleep_ms(total_ms);
        return;
    }
    const int step = milliseconds_per_frame(frames, total_ms);
    for (char frame : frames) {
        printer.print(std::string{frame, '\r'});
        printer.flush();
        sleep_ms(step);
    }
}

size_t utf8_length(const std::string& text)
{
    size_t length = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++length;
        }
    }
    return length;
}

std::string escape_command(const std::string& text)
{
    std::string result = "'";
    for (char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    result += '\'';
    return result;
}

std::string pretty_json(const JsonContainer& json, int pad)
{
    if (json.empty()) {
        return {};
    }
    auto text = json.toPrettyString(static_cast<size_t>(pad < 0 ? 0 : pad));
    auto end = text.find_last_not_of("\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    text += '\n';
    return text;
}

std::string file_argument(Mustangler::Mustangler& cli, const std::string& flag, std::string* path)
{
    auto value = cli.getFlagValue<std::string>(flag);
    if (value.empty() || value[0] != '@') {
        return value;
    }

    auto file_name = stoutkit::file_util::tilde_expand(value.substr(1));
    if (path != nullptr) {
        *path = file_name;
    }

    boost::system::error_code ec;
    auto status = boost::filesystem::status(file_name, ec);
    if (status.type() == boost::filesystem::file_not_found) {
        throw Mustangler::flag_validation_error(
            format("Validation Error: {1} file {2} does not exist.", flag, file_name));
    }
    std::string content;
    if (boost::filesystem::is_directory(status) || !stoutkit::file_util::read(file_name, content)) {
        throw Mustangler::flag_validation_error(
            format("Validation Error: Could not read {1} file: {2}", flag, file_name));
    }
    return content;
}

void add_query_params(std::string& url, const std::map<std::string, std::string>& params)
{
    if (params.empty()) {
        return;
    }
    url += '?';
    for (const auto& param : params) {
        url += param.first;
        url += '=';
        url += param.second;
        url += '&';
    }
}

namespace {

template <typename T>
JsonContainer root_value(T value)
{
    JsonContainer json;
    json.set<T>(std::vector<JsonContainerKey>{}, value);
    return json;
}

}  // namespace

JsonContainer asJsonContainer(bool value) { return root_value<bool>(value); }
JsonContainer asJsonContainer(int value) { return root_value<int>(value); }
JsonContainer asJsonContainer(long long value)
{
    // The document's writing side has no 64-bit integer; a value made here is copied in.
    return JsonContainer(stoutkit::json_container::json_value(static_cast<int64_t>(value)));
}
JsonContainer asJsonContainer(double value) { return root_value<double>(value); }
JsonContainer asJsonContainer(const std::string& value) { return root_value<std::string>(value); }
JsonContainer asJsonContainer(const char* value)
{
    return value == nullptr ? JSON_NULL : root_value<std::string>(value);
}

}}  // namespace DeployerClient::Util
