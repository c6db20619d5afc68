// Times in service replies: the ISO 8601 reader and what the printers do with its result,
// the conversion to local time and its text, and durations between two times and until
// now. The input, cut at the first NUL byte, is two time texts.

#include "fuzz/fuzz_support.hpp"

#include "lib/src/util.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using boost::posix_time::ptime;
using namespace DeployerClient::Util;

// What the detail printers show of one time: its local text, or the conversion's refusal.
void showTime(const ptime& t)
{
    try {
        const ptime local = utc_to_local(t);
        TARVIK_FUZZ_CHECK(!local.is_special());
        format_ptime(local, "%x %X");
    } catch (const std::out_of_range&) {
        // Before 1970 or not a time: the printers report the message.
    }
}

void showDuration(const boost::posix_time::time_duration& d)
{
    try {
        const std::string text = duration_to_string(d);
        TARVIK_FUZZ_CHECK(!d.is_special());
        TARVIK_FUZZ_CHECK(text.size() >= 5 && text.compare(text.size() - 4, 4, " sec") == 0);
    } catch (const std::out_of_range&) {
        TARVIK_FUZZ_CHECK(d.is_special());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto texts = tarvik_fuzz::split(data, size, 2);
    const std::string first = texts.empty() ? std::string() : texts[0];
    const std::string second = texts.size() < 2 ? first : texts[1];

    const ptime start = parse_iso8601(first);
    const ptime end = parse_iso8601(second);
    // A readable text is a real time; everything else is not-a-date-time.
    TARVIK_FUZZ_CHECK(!start.is_infinity() && !end.is_infinity());
    if (!start.is_not_a_date_time()) {
        // What is read is written back the same way.
        TARVIK_FUZZ_CHECK(parse_iso8601(boost::posix_time::to_iso_extended_string(start) + "Z") ==
                          start);
    }

    showTime(start);
    showTime(end);
    showDuration(end - start);
    showDuration(start - end);
    showDuration(boost::posix_time::second_clock::universal_time() - start);
    return 0;
}
