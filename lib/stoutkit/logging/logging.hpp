#pragma once

// The diagnostic log of the utility libraries and the access library.
//
// Code logs under a dotted namespace ("stoutkit.curl", "stoutkit.file_util", ...) with the
// macros at the end of this header, which test the level before they build the message:
//
//   STOUTKIT_LOG_DEBUG("stoutkit.file_util", "Error reading file: {1}", ec.message());
//   STOUTKIT_LOG_WARNING("stoutkit.file_util", "file path is an empty string");
//
// A text with arguments is formatted (stoutkit::locale::format), a text alone is only
// translated, both in the message domain of the calling code. Nothing is written until an
// application calls a set-up function; a record at error or fatal still sets the error flag
// (error_has_been_logged) when logging is off.

#include "lib/stoutkit/locale/locale.hpp"

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

namespace stoutkit { namespace logging {

// Higher is more severe; none switches logging off.
enum class log_level { none = 0, trace = 1, debug = 2, info = 3, warning = 4, error = 5, fatal = 6 };

// Writes "TRACE", "DEBUG", "INFO", "WARN", "ERROR" or "FATAL"; nothing for none or any other value.
std::ostream& operator<<(std::ostream& out, log_level level);

// Reads one word, case-insensitively: none, trace, debug, info, warn, error or fatal. Throws
// std::runtime_error "invalid log level '<word>': expected none, trace, debug, info, warn,
// error, or fatal." for any other word (lower-cased) and when no word can be read.
std::istream& operator>>(std::istream& in, log_level& level);

// The lowest level written; none (the initial level) writes nothing.
void set_level(log_level level);
log_level get_level();

// Whether the text sink colours messages (set by setup_logging for the standard streams).
void set_colorization(bool color);
bool get_colorization();

// True exactly when logging is on and `level` is at or above the current level.
bool is_enabled(log_level level);

// What a logging statement asks before it builds its message: is_enabled(level). A record at
// error or fatal counts even when it is not written, so for those levels this also sets the
// error flag.
bool should_log(log_level level);

// The process-wide error flag: set by every record at error or fatal, written or not.
bool error_has_been_logged();
void clear_error_logged_flag();

// An observer called with every record that is about to be written; returning false drops
// the record. An empty function removes it.
void on_message(std::function<bool(log_level, const std::string&)> callback);

// Backend selection: the system log standing in for the event log, syslog, or (the
// default, after either disable call) the text sink of setup_logging.
void enable_event_log();
void disable_event_log();
void enable_syslog();
void disable_syslog();

// Writes records as lines to `dst`: "<date> <time> <LEVEL> <namespace>[:<line>] - <message>".
// Replaces any earlier sink, imbues `dst` with the catalogue locale of `locale` and `domain`
// when `use_locale` is true, and sets the level to warning. Messages are coloured when `dst`
// is the standard output or standard error stream.
void setup_logging(std::ostream& dst, const std::string& locale, const std::string& domain,
                   bool use_locale = true);

// Sends records to the system log under the source name `application` and sets the level to
// warning. Throws std::runtime_error "RegisterEventSource failed with 0x<code>.\n" when the
// log refuses the source; nothing changes then.
void setup_eventlog_logging(const std::string& application);

// Closes the system log opened by setup_eventlog_logging and goes back to the text sink.
void clean_eventlog_logging();

// Hands a finished record to the current backend: sets the error flag for error and fatal,
// then drops the record unless the level is enabled and the observer (if any) agrees. `line`
// is the source line, 0 for none. With the syslog backend the record goes to syslog(3).
void log_helper(const std::string& ns, log_level level, int line, const std::string& message);

// The domain of the calling code decides the translation, so these have internal linkage
// (see lib/stoutkit/locale/locale.hpp).
namespace {

// Formats `fmt` with the arguments and logs the result. The caller has tested the level.
template <typename Arg, typename... Args>
void log(const std::string& ns, log_level level, int line, const std::string& fmt, Arg&& arg,
         Args&&... args)
{
    log_helper(ns, level, line,
               ::stoutkit::locale::format(fmt, std::forward<Arg>(arg), std::forward<Args>(args)...));
}

// Translates `text` (no placeholders are processed) and logs it. The caller has tested the level.
inline void log(const std::string& ns, log_level level, int line, const std::string& text)
{
    log_helper(ns, level, line, ::stoutkit::locale::translate(text, STOUTKIT_LOCALE_DOMAIN));
}

}  // namespace

}}  // namespace stoutkit::logging

// STOUTKIT_LOG(namespace, level, text, args...): logs at `level` with the source line of the
// statement. The message (and every argument expression) is evaluated only when the level is
// enabled.
#define STOUTKIT_LOG(ns, level, ...)                                                      \
    do {                                                                                  \
        if (::stoutkit::logging::should_log(level)) {                                     \
            ::stoutkit::logging::log((ns), (level), __LINE__, __VA_ARGS__);               \
        }                                                                                 \
    } while (false)

#define STOUTKIT_LOG_TRACE(ns, ...) STOUTKIT_LOG(ns, ::stoutkit::logging::log_level::trace, __VA_ARGS__)
#define STOUTKIT_LOG_DEBUG(ns, ...) STOUTKIT_LOG(ns, ::stoutkit::logging::log_level::debug, __VA_ARGS__)
#define STOUTKIT_LOG_INFO(ns, ...) STOUTKIT_LOG(ns, ::stoutkit::logging::log_level::info, __VA_ARGS__)
#define STOUTKIT_LOG_WARNING(ns, ...) STOUTKIT_LOG(ns, ::stoutkit::logging::log_level::warning, __VA_ARGS__)
#define STOUTKIT_LOG_ERROR(ns, ...) STOUTKIT_LOG(ns, ::stoutkit::logging::log_level::error, __VA_ARGS__)
#define STOUTKIT_LOG_FATAL(ns, ...) STOUTKIT_LOG(ns, ::stoutkit::logging::log_level::fatal, __VA_ARGS__)
