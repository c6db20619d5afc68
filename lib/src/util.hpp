#pragma once

// Small text, time and JSON functions shared by the client core and the printers.
// Times are Boost.Date_Time values; the text tables are in table_writer.hpp.

#include "lib/stoutkit/json_container/json_container.hpp"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstddef>
#include <map>
#include <ostream>
#include <string>

namespace Mustangler {
class Mustangler;
}

namespace DeployerClient {

class JobPrinterBase;

namespace Util {

// The time-stamp format of the service's replies.
constexpr char ISO8601_FORMAT[] = "%Y-%m-%dT%H:%M:%SZ";

// The JSON value null: written for null members, the default for missing ones.
extern const stoutkit::json_container::JsonContainer JSON_NULL;

// "{1} hr, {2} min, {3} sec", "{1} min, {2} sec" or "{1} sec", translated, with the
// largest unit that is not 0 first. Throws std::out_of_range for a duration that is not
// a number of seconds (not-a-date-time or infinite, the difference of unreadable times).
std::string duration_to_string(boost::posix_time::time_duration d);

// The time written with a strftime-like pattern ("%x %X": the date and time of the
// user's locale) on the locale of the client's message domain.
std::string format_ptime(boost::posix_time::ptime t, const std::string& pattern);

// The time read with ISO8601_FORMAT on the classic locale; the not-a-date-time value when
// the text cannot be read with it, also for the names of special values ("+infinity",
// "maximum-date-time") and for fields that carry over past the calendar's last day: the
// result is never infinite and always has a date. Never throws.
boost::posix_time::ptime parse_iso8601(const std::string& text);

// UTC to local time by the C runtime's rules (TZ). Throws std::out_of_range for a time
// before 1970-01-01 ("Cannot convert dates prior to Jan 1, 1970") and for the
// not-a-date-time and infinite values.
boost::posix_time::ptime utc_to_local(boost::posix_time::ptime t);

// n blanks; "" for n below 0.
std::string indent(int n);

// A blocking wait drawn as an animation: each character of `frames` in turn is written
// with a carriage return after it and shown for total_ms / (number of characters)
// milliseconds. Empty frames: nothing is drawn, the wait is total_ms all the same.
void spinner(std::ostream& out, const std::string& frames, int total_ms);

// The same through a printer's print and flush (a JSON printer writes nothing, the wait
// is the same).
void spinner(JobPrinterBase& printer, const std::string& frames, int total_ms);

// Characters of UTF-8 text: the bytes that are not continuation bytes (0x80-0xBF).
size_t utf8_length(const std::string& text);

// The text as one word of a POSIX shell: between single quotes, each "'" as "'\''".
std::string escape_command(const std::string& text);

// The listing for people of the document with `pad` blanks of left margin, ending with
// exactly one "\n"; "" for an empty object or array.
std::string pretty_json(const stoutkit::json_container::JsonContainer& json, int pad);

// The string value of a flag, or, when it begins with "@", the whole content of the file
// it names (a leading "~" expanded; the expanded name stored in *path when path is not
// null). Throws Mustangler::flag_validation_error "Validation Error: {1} file {2} does
// not exist." or "Validation Error: Could not read {1} file: {2}".
std::string file_argument(Mustangler::Mustangler& cli, const std::string& flag, std::string* path);

// Appends "?" and "key=value&" for each entry in key order (no percent-encoding);
// nothing for an empty map.
void add_query_params(std::string& url, const std::map<std::string, std::string>& params);

// A document whose root is the value (a string stays a JSON string, never parsed; a null
// C string gives JSON null).
stoutkit::json_container::JsonContainer asJsonContainer(bool value);
stoutkit::json_container::JsonContainer asJsonContainer(int value);
stoutkit::json_container::JsonContainer asJsonContainer(long long value);
stoutkit::json_container::JsonContainer asJsonContainer(double value);
stoutkit::json_container::JsonContainer asJsonContainer(const std::string& value);
stoutkit::json_container::JsonContainer asJsonContainer(const char* value);

}  // namespace Util
}  // namespace DeployerClient
