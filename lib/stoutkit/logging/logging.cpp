/*
 * Routes each log message to one of three backends: the system event log, syslog, or a Boost.Log
 * text sink whose color_writer backend writes each record as one line. Process-wide globals hold
 * the threshold level, the colour switch, the error-seen flag, an optional veto callback, the
 * chosen backend and the console state used for colouring. setup_logging installs the sink and
 * sets the level to warning, and setup_eventlog_logging opens the system log and switches the
 * backend. log_helper is the entry point for every message: it notes errors, filters by level,
 * lets the callback veto, and dispatches. color_writer::consume checks the level again, because it
 * can change between the record being made and being written.
 */
#include "lib/stoutkit/logging/logging.hpp"

#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/logging/color_writer.hpp"
#include "lib/stoutkit/platform/console.hpp"
#include "lib/stoutkit/platform/system_log.hpp"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>
#include <boost/nowide/iostream.hpp>

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace stoutkit { namespace logging {

namespace {

// Process-wide state; the deliverables log from their main thread only, so nothing is locked.
log_level g_level = log_level::none;
// Set by setup_logging from color_supported, so only the standard output and error streams start
// out coloured; set_colorization can override it.
bool g_colorize = false;
// Set for error and fatal messages even when the level filters them out, so error_has_been_logged
// can still report them.
bool g_error_logged = false;
// When set, it sees each message that passes the level check, and a false return stops that
// message from reaching any backend.
std::function<bool(log_level, const std::string&)> g_callback;
// 0 = system log (event log), 1 = syslog, 2 = text sink.
int g_backend = 2;
// Console behind the sink's stream and its attributes at set-up, restored after each message.
int stdHandle = -1;
// Filled by color_supported and written back by colorize(log_level::none) after each coloured
// message.
unsigned short originalAttributes = 0;
// True only between a successful setup_eventlog_logging and clean_eventlog_logging; log_eventlog
// writes nothing otherwise.
bool h_event_log = false;

// Integer values 1 to 6 map to the names in order, so value 3 gives "INFO". Any other value gives
// null, which makes operator<< print nothing and consume drop the record.
const char* level_name(log_level level)
{
    static const char* const names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    int index = static_cast<int>(level);
    if (index < 1 || index > 6) {
        return nullptr;
    }
    return names[index - 1];
}

bool is_error_level(log_level level)
{
    return level == log_level::error || level == log_level::fatal;
}

// Event types of the event log: 1 error, 2 warning, 4 information.
unsigned short log_level_to_severity(log_level level)
{
    switch (level) {
        case log_level::trace:
        case log_level::debug:
        case log_level::info:
            return 4;
        case log_level::warning:
            return 2;
        case log_level::error:
        case log_level::fatal:
            return 1;
        default:
            return 0;
    }
}

platform::system_log::priority event_type_priority(unsigned short type)
{
    switch (type) {
        case 1:
            return platform::system_log::priority::error;
        case 2:
            return platform::system_log::priority::warning;
        default:
            return platform::system_log::priority::info;
    }
}

// Trace and debug both map to the debug priority; fatal and any level not listed map to critical.
platform::system_log::priority syslog_priority(log_level level)
{
    switch (level) {
        case log_level::trace:
        case log_level::debug:
            return platform::system_log::priority::debug;
        case log_level::info:
            return platform::system_log::priority::info;
        case log_level::warning:
            return platform::system_log::priority::warning;
        case log_level::error:
            return platform::system_log::priority::error;
        default:
            return platform::system_log::priority::critical;
    }
}

void colorize(std::ostream& dst, log_level level)
{
    if (!g_colorize) {
        return;
    }
    // Flushes before the attributes change, so that text still buffered, such as the record's
    // header, reaches the console in the colour it was written under.
    dst.flush();
    unsigned short attributes;
    switch (level) {
        case log_level::trace:
        case log_level::debug:
            attributes = platform::foreground_green | platform::foreground_blue;
            break;
        case log_level::info:
            attributes = platform::foreground_green;
            break;
        case log_level::warning:
            attributes = platform::foreground_red | platform::foreground_green;
            break;
        case log_level::error:
        case log_level::fatal:
            attributes = platform::foreground_red;
            break;
        default:
            // Reached through colorize(dst, log_level::none) after the message, which puts back
            // the attributes read at set-up.
            attributes = originalAttributes;
            break;
    }
    platform::get_console().set_text_attributes(stdHandle, attributes);
}

// Remembers the console behind the standard streams; any other stream is not coloured. The
// attributes read here are restored after every coloured message; when the stream is
// redirected the read fails and the later writes fail too, so nothing is coloured.
bool color_supported(std::ostream& dst)
{
    int handle;
    // Compares stream addresses, so only these exact stream objects count as the console.
    if (&dst == &std::cout || &dst == &boost::nowide::cout) {
        handle = platform::stdout_handle;
    } else if (&dst == &std::cerr || &dst == &boost::nowide::cerr) {
        handle = platform::stderr_handle;
    } else {
        return false;
    }
    stdHandle = handle;
    platform::get_console().get_text_attributes(stdHandle, originalAttributes);
    return true;
}

void write_time_stamp(std::ostream& dst, const boost::posix_time::ptime& stamp)
{
    // Special values such as not-a-date-time are written in Boost's own text form instead of the
    // numeric layout.
    if (stamp.is_special()) {
        dst << boost::posix_time::to_simple_string(stamp);
        return;
    }
    const auto date = stamp.date();
    const auto time = stamp.time_of_day();
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<int>(date.month()), static_cast<int>(date.day()),
                  static_cast<int>(time.hours()), static_cast<int>(time.minutes()),
                  static_cast<int>(time.seconds()));
    dst << text;
    const long long ticks = time.fractional_seconds();
    if (ticks != 0) {
        // Converts ticks to microseconds whatever the clock resolution. For example, at 10^9 ticks
        // per second, 1500000 ticks give 1500 and are written as ".001500". A zero fraction is
        // left out entirely.
        const long long micros = ticks * 1000000 / boost::posix_time::time_duration::ticks_per_second();
        std::snprintf(text, sizeof text, ".%06lld", micros);
        dst << text;
    }
}

void log_boost(const std::string& ns, log_level level, int line, const std::string& message)
{
    auto core = boost::log::core::get();
    // set_level(log_level::none) disables the core, so no record is built at all.
    if (!core->get_logging_enabled()) {
        return;
    }
    boost::log::attribute_set attributes;
    attributes.insert("Severity", boost::log::attributes::constant<log_level>(level));
    attributes.insert("Namespace", boost::log::attributes::constant<std::string>(ns));
    // LineNum is attached only for a positive line, so consume writes the namespace without
    // ":<line>" otherwise.
    if (line > 0) {
        attributes.insert("LineNum", boost::log::attributes::constant<int>(line));
    }
    boost::log::record record = core->open_record(attributes);
    // The record is empty when the core's filtering rejects it. The flush puts the text into the
    // record's Message attribute before the record is pushed to the sinks.
    if (record) {
        boost::log::record_ostream stream(record);
        stream << message;
        stream.flush();
        core->push_record(std::move(record));
    }
}

void log_eventlog(log_level level, const std::string& message)
{
    int value = static_cast<int>(level);
    if (!h_event_log || value < 1 || value > 6) {
        return;
    }
    unsigned long error = 0;
    // On failure, the message and the error code go to standard error so that they are not lost.
    if (!platform::get_system_log().write(event_type_priority(log_level_to_severity(level)), message,
                                          error)) {
        boost::nowide::cerr << "ReportEvent failed with " << error << ", msg: " << message << "\n";
    }
}

void log_syslog(log_level level, const std::string& message)
{
    unsigned long error = 0;
    // The write result and error code are ignored on this path.
    platform::get_system_log().write(syslog_priority(level), message, error);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, log_level level)
{
    if (const char* name = level_name(level)) {
        out << name;
    }
    return out;
}

std::istream& operator>>(std::istream& in, log_level& level)
{
    std::string word;
    // Matching ignores case under the global locale and accepts only "warn" for the warning level.
    // An unknown word, or a failed read (which leaves the word empty), throws instead of setting
    // the stream's fail state, and `level` is left unchanged.
    if (in >> word) {
        boost::algorithm::to_lower(word, std::locale());
        static const std::pair<const char*, log_level> words[] = {
            {"none", log_level::none},   {"trace", log_level::trace}, {"debug", log_level::debug},
            {"info", log_level::info},   {"warn", log_level::warning}, {"error", log_level::error},
            {"fatal", log_level::fatal},
        };
        for (const auto& entry : words) {
            if (word == entry.first) {
                level = entry.second;
                return in;
            }
        }
    }
    throw std::runtime_error(locale::format(
        "invalid log level '{1}': expected none, trace, debug, info, warn, error, or fatal.", word));
}

void set_level(log_level level)
{
    g_level = level;
    // Keeps the core's on/off switch consistent with the level, so log_boost can return early when
    // the level is none.
    boost::log::core::get()->set_logging_enabled(level != log_level::none);
}

log_level get_level()
{
    return g_level;
}

void set_colorization(bool color)
{
    g_colorize = color;
}

bool get_colorization()
{
    return g_colorize;
}

bool is_enabled(log_level level)
{
    // Relies on the levels' ordering: a message passes when its level is at or above the
    // threshold.
    return g_level != log_level::none && level >= g_level;
}

bool should_log(log_level level)
{
    if (is_error_level(level)) {
        g_error_logged = true;
    }
    return is_enabled(level);
}

bool error_has_been_logged()
{
    return g_error_logged;
}

void clear_error_logged_flag()
{
    g_error_logged = false;
}

void on_message(std::function<bool(log_level, const std::string&)> callback)
{
    g_callback = std::move(callback);
}

void enable_event_log()
{
    g_backend = 0;
}

// Both disable functions return to the text sink, whichever backend is active at the time.
void disable_event_log()
{
    g_backend = 2;
}

void enable_syslog()
{
    g_backend = 1;
}

void disable_syslog()
{
    g_backend = 2;
}

void setup_logging(std::ostream& dst, const std::string& locale_name, const std::string& domain,
                   bool use_locale)
{
    auto core = boost::log::core::get();
    // Removing every sink first means that a repeated set-up replaces the output instead of
    // writing each record twice.
    core->remove_all_sinks();

    using sink_type = boost::log::sinks::synchronous_sink<color_writer>;
    auto sink = boost::make_shared<sink_type>(boost::make_shared<color_writer>(&dst));
    core->add_sink(sink);

    if (use_locale) {
        // The locale is imbued on the destination stream only; consume writes the header from text
        // it builds itself.
        dst.imbue(locale::get_locale(locale_name, domain, {}));
    }

    // LineID (from 1), TimeStamp (local clock), ProcessID and ThreadID.
    boost::log::add_common_attributes();

    set_level(log_level::warning);
    // Colour is decided here, after the level has been reset to warning, so each set-up call
    // resets both values.
    g_colorize = color_supported(dst);
}

void setup_eventlog_logging(const std::string& application)
{
    unsigned long error = 0;
    if (!platform::get_system_log().open(application, error)) {
        // On the fallback path, "%x" survives the placeholder rewrite as a hex directive, so 1722
        // gives "0x6ba".
        throw std::runtime_error(locale::format("RegisterEventSource failed with 0x%x.\n", error));
    }
    // The flag is set and the backend switched only after the system log has opened successfully.
    h_event_log = true;
    set_level(log_level::warning);
    enable_event_log();
}

void clean_eventlog_logging()
{
    // Calling this without a successful set-up has no effect; otherwise it closes the log and
    // returns to the text sink.
    if (!h_event_log) {
        return;
    }
    platform::get_system_log().close();
    h_event_log = false;
    disable_event_log();
}

void log_helper(const std::string& ns, log_level level, int line, const std::string& message)
{
    // The error flag is set before the level check, in the same way as should_log does.
    if (is_error_level(level)) {
        g_error_logged = true;
    }
    if (!is_enabled(level)) {
        return;
    }
    if (g_callback && !g_callback(level, message)) {
        return;
    }
    // Backend 0 is the event log and 1 is syslog; any other value goes to the Boost.Log text sink.
    switch (g_backend) {
        case 0:
            log_eventlog(level, message);
            break;
        case 1:
            log_syslog(level, message);
            break;
        default:
            log_boost(ns, level, line, message);
            break;
    }
}

color_writer::color_writer(std::ostream* dst) : dst_(dst) {}

void color_writer::consume(const boost::log::record_view& record)
{
    auto level = boost::log::extract<log_level>("Severity", record);
    auto stamp = boost::log::extract<boost::posix_time::ptime>("TimeStamp", record);
    auto ns = boost::log::extract<std::string>("Namespace", record);
    auto message = boost::log::extract<std::string>("Message", record);
    // A record lacking any of these attributes, or one carrying an unnamed level, is dropped
    // silently.
    if (!level || !stamp || !ns || !message || level_name(*level) == nullptr) {
        return;
    }
    if (g_level == log_level::none || *level < g_level) {
        return;
    }

    // Built as text so that the stream's own flags and locale never change the layout.
    std::string name = level_name(*level);
    // Pads to five columns, so "INFO" becomes "INFO " and "ERROR" stays as it is, which keeps the
    // origin fields aligned.
    name.resize(5, ' ');
    std::string origin = *ns;
    if (auto line = boost::log::extract<int>("LineNum", record)) {
        origin += ":" + std::to_string(*line);
    }

    std::ostream& dst = *dst_;
    write_time_stamp(dst, *stamp);
    dst << ' ' << name << ' ' << origin << " - ";
    // Only the message text is coloured. The console attributes are restored before the line feed
    // and the flush.
    colorize(dst, *level);
    dst << *message;
    colorize(dst, log_level::none);
    dst << '\n';
    dst.flush();
}

}}  // namespace stoutkit::logging
