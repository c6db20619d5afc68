/*
 * Tests of the Util helpers: duration text, ISO 8601 times and their conversion to local time,
 * time formatting, indentation, UTF-8 length, shell quoting, JSON printing, query strings, JSON
 * values, the spinner and file arguments. Most tests run tables of inputs and expected texts under
 * SCOPED_TRACE, so a failure names its input. Two fixtures change process-wide environment
 * variables, TZ and HOME, and restore them in TearDown, so the order in which tests run does not
 * matter.
 */
#include "lib/src/util.hpp"

#include "lib/src/job_printer_base.hpp"

#include "cli/mustangler.hpp"
#include "tests/support/expect_throw.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/throw_exception.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace DeployerClient { namespace Util {
namespace {

using boost::posix_time::hours;
using boost::posix_time::ptime;
using boost::posix_time::seconds;
using boost::posix_time::time_from_string;
using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;

TEST(UtilTest, DurationToString)
{
    struct Case {
        long total_seconds;
        std::string expected;
    };
    // Hours are never turned into days (90061 gives 25 hr), zero hours drop the hr part and under
    // a minute only seconds show; 4000000 is 1111 * 3600 = 3999600 plus 400, that is 6 min 40 sec.
    const Case cases[] = {
        {3725, "1 hr, 2 min, 5 sec"}, {3600, "1 hr, 0 min, 0 sec"}, {90061, "25 hr, 1 min, 1 sec"},
        {65, "1 min, 5 sec"},         {60, "1 min, 0 sec"},         {0, "0 sec"},
        {59, "59 sec"},               {4000000, "1111 hr, 6 min, 40 sec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total_seconds);
        EXPECT_EQ(duration_to_string(seconds(c.total_seconds)), c.expected);
    }
    // Fractions of a second are dropped: 1999 ms gives 1 sec.
    EXPECT_EQ(duration_to_string(boost::posix_time::milliseconds(1999)), "1 sec");
}

TEST(UtilTest, DurationOfUnreadableTimesIsAnError)
{
    // An unreadable time is not-a-date-time, so the difference is a special duration, which
    // duration_to_string refuses with out_of_range, as it refuses an infinite one.
    const auto unreadable = parse_iso8601("soon") - parse_iso8601("2018-03-05T12:00:00Z");
    EXPECT_THROW_EXACT(duration_to_string(unreadable), std::out_of_range,
                       "Cannot convert an invalid date or time");
    EXPECT_THROW_EXACT(
        duration_to_string(boost::posix_time::time_duration(boost::posix_time::pos_infin)),
        std::out_of_range,
                       "Cannot convert an invalid date or time");
}

// The widest durations the service's data can give: the run time of a running node (any
// 32-bit count of seconds) and the difference of two readable times, and the largest
// finite duration there is. Each is written exactly, with the sign on every part.
TEST(UtilTest, DurationToStringAtTheLimits)
{
    // 596523 * 3600 = 2147482800 leaves 847 seconds, 14 min 7 sec; one more second in the negative
    // gives 848, with the minus sign on every part.
    EXPECT_EQ(duration_to_string(seconds(2147483647)), "596523 hr, 14 min, 7 sec");
    EXPECT_EQ(duration_to_string(seconds(-2147483647 - 1)), "-596523 hr, -14 min, -8 sec");

    // The widest span between two times parse_iso8601 accepts, the calendar's last second minus
    // its first.
    const auto widest = parse_iso8601("9999-12-31T23:59:59Z") - parse_iso8601("1400-01-01T00:00:00Z");
    EXPECT_EQ(duration_to_string(widest), "75386039 hr, 59 min, 59 sec");
    EXPECT_EQ(duration_to_string(-widest), "-75386039 hr, -59 min, -59 sec");

    // Tick counts at the very top and bottom are infinities and not-a-date-time.
    const auto largest = boost::posix_time::microseconds(std::numeric_limits<std::int64_t>::max() - 2);
    // Two below the top tick count, so the value stays a finite duration.
    EXPECT_EQ(duration_to_string(largest), "2562047788 hr, 0 min, 54 sec");
    // A zero part carries no sign, so "0 min" stays unsigned between negative hours and seconds.
    EXPECT_EQ(duration_to_string(-largest), "-2562047788 hr, 0 min, -54 sec");
}

TEST(UtilTest, ParseIso8601)
{
    EXPECT_EQ(parse_iso8601("2018-03-05T12:00:00Z"), time_from_string("2018-03-05 12:00:00"));
    EXPECT_EQ(parse_iso8601("1969-12-31T23:59:59Z"), time_from_string("1969-12-31 23:59:59"));
    // Month 13, February 30, a missing date and empty text all give not-a-date-time and no
    // exception.
    for (const char* text : {"yesterday", "", "2018-13-05T12:00:00Z", "2018-02-30T00:00:00Z", "T12:00:00Z"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parse_iso8601(text).is_not_a_date_time());
    }
}

// The time reader's own names for special values are not times of the service's form:
// none gives an infinite or an extreme time, also where a number of the form is expected.
TEST(UtilTest, ParseIso8601RefusesTheNamesOfSpecialValues)
{
    for (const char* text : {"+infinity", "-infinity", "not-a-date-time", "minimum-date-time",
                             "maximum-date-time", "2018-03-05T12:00:+infinity",
                             "2018-03-05T12:00:maximum-date-time", "2018-03-05T-infinity"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parse_iso8601(text).is_not_a_date_time());
    }
    // Both ends of the calendar still parse.
    EXPECT_EQ(parse_iso8601("1400-01-01T00:00:00Z"), time_from_string("1400-01-01 00:00:00"));
    EXPECT_EQ(parse_iso8601("9999-12-31T23:59:59Z"), time_from_string("9999-12-31 23:59:59"));
}

// Fields beyond their range carry over into the next minute, hour or day, but never past
// the calendar's last day, where the time would have no date to show.
TEST(UtilTest, ParseIso8601KeepsWithinTheCalendar)
{
    // Minute 60 carries into the next hour, and from 23:00 into the next day.
    EXPECT_EQ(parse_iso8601("2018-03-05T23:60:00Z"), time_from_string("2018-03-06 00:00:00"));
    // Each of these would carry past 9999-12-31, so none is accepted.
    for (const char* text : {"9999-12-31T23:60:59Z", "9999-12-31T24:00:00Z", "9999-12-31T23:59:60Z"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parse_iso8601(text).is_not_a_date_time());
    }
}

// Restores TZ (and the C runtime's view of it) after a test that changes it.
class TimeZoneTest : public ::testing::Test {
protected:
    // Records whether TZ was set and its value, so TearDown can bring back exactly that, including
    // its absence.
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        had_tz_ = tz != nullptr;
        if (had_tz_) {
            saved_tz_ = tz;
        }
    }
    void TearDown() override
    {
        if (had_tz_) {
            setenv("TZ", saved_tz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C runtime keeps the zone it read, so tzset makes it see the restored TZ.
        tzset();
    }
    // Sets TZ and calls tzset at once, so the next conversion uses the new zone.
    static void set_tz(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool had_tz_ = false;
    std::string saved_tz_;
};

TEST_F(TimeZoneTest, UtcToLocalFollowsTz)
{
    const auto t = time_from_string("2018-03-05 12:00:00");
    set_tz("UTC");
    EXPECT_EQ(utc_to_local(t), t);
    set_tz("EST5");
    // EST5 is five hours behind UTC with no summer time, so 12:00 becomes 07:00; the POSIX form
    // CET-1 is one hour ahead, shown at the epoch.
    EXPECT_EQ(utc_to_local(t), time_from_string("2018-03-05 07:00:00"));
    set_tz("CET-1");
    EXPECT_EQ(utc_to_local(time_from_string("1970-01-01 00:00:00")), time_from_string("1970-01-01 01:00:00"));
}

TEST_F(TimeZoneTest, UtcToLocalRefusesTimesItCannotConvert)
{
    set_tz("UTC");
    // The date library's own refusal, raised through boost::throw_exception.
    using date_library_range_error = boost::wrapexcept<std::out_of_range>;
    // Times before 1970, negative infinity included, are refused by the date library with its own
    // exception type; not-a-date-time and positive infinity get utc_to_local's own out_of_range
    // and message.
    EXPECT_THROW_EXACT(utc_to_local(time_from_string("1969-12-31 23:59:59")),
                       date_library_range_error, "Cannot convert dates prior to Jan 1, 1970");
    EXPECT_THROW_EXACT(utc_to_local(ptime(boost::posix_time::neg_infin)), date_library_range_error,
                       "Cannot convert dates prior to Jan 1, 1970");
    EXPECT_THROW_EXACT(utc_to_local(parse_iso8601("yesterday")), std::out_of_range,
                       "Cannot convert an invalid date or time");
    EXPECT_THROW_EXACT(utc_to_local(ptime(boost::posix_time::pos_infin)), std::out_of_range,
                       "Cannot convert an invalid date or time");
}

TEST(UtilTest, FormatPtime)
{
    const auto t = time_from_string("2018-03-05 14:07:09");
    EXPECT_EQ(format_ptime(t, "%x %X"), "03/05/18 14:07:09");
    EXPECT_EQ(format_ptime(t, "%Y-%m-%d %H:%M"), "2018-03-05 14:07");
}

TEST(UtilTest, Indent)
{
    // A negative count gives no indentation, like 0.
    EXPECT_EQ(indent(-3), "");
    EXPECT_EQ(indent(0), "");
    EXPECT_EQ(indent(4), "    ");
}

TEST(UtilTest, Utf8Length)
{
    struct Case {
        std::string text;
        size_t length;
    };
    // Multi-byte sequences of two, three and four bytes each count as one character.
    const Case cases[] = {
        {"", 0},       {"abc", 3}, {"\xC3\xA9" "ab", 3}, {"Z\xC3\xBCrich", 6},
        {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x98\x80!", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8_length(c.text), c.length);
    }
}

TEST(UtilTest, EscapeCommand)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // The text is wrapped in single quotes; each quote inside becomes '\'' (close, escaped quote,
    // reopen), while $, backticks and ; stay literal inside the quotes.
    const Case cases[] = {
        {"", "''"},
        {"it's", "'it'\\''s'"},
        {"a b; rm -rf $HOME `x`", "'a b; rm -rf $HOME `x`'"},
        {"''", "''\\'''\\'''"},
        {"[\"=\", \"name\", \"web\"]", "'[\"=\", \"name\", \"web\"]'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_command(c.text), c.expected);
    }
}

TEST(UtilTest, PrettyJson)
{
    struct Case {
        std::string json;
        int pad;
        std::string expected;
    };
    // Objects give one "key : value" line per member, indented by pad, and a nested object puts
    // its members 2 further in; empty objects and arrays give nothing, other values one unindented
    // JSON line, null shows as NULL and a negative pad counts as 0.
    const Case cases[] = {
        {"{}", 2, ""},
        {"[]", 2, ""},
        {R"({"a":1})", 2, "  a : 1\n"},
        {R"({"a":"x","b":{"c":true}})", 0, "a : x\nb : \n  c : true\n"},
        {R"({"b":{"c":true}})", 2, "  b : \n    c : true\n"},
        {R"({"a":null})", -4, "a : NULL\n"},
        {"5", 2, "5\n"},
        {R"("text")", 2, "\"text\"\n"},
        {"[1,2]", 2, "[1,2]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(pretty_json(JsonContainer(c.json), c.pad), c.expected);
    }
}

TEST(UtilTest, AddQueryParams)
{
    struct Case {
        std::map<std::string, std::string> params;
        std::string expected;
    };
    // Keys come out in sorted order whatever the input order, each pair ends in '&', values are
    // not encoded and an empty map adds no '?'.
    const Case cases[] = {
        {{}, "base"},
        {{{"limit", "10"}, {"offset", "0"}}, "base?limit=10&offset=0&"},
        {{{"offset", "0"}, {"limit", "10"}}, "base?limit=10&offset=0&"},
        {{{"q", "a b"}}, "base?q=a b&"},
    };
    for (const auto& c : cases) {
        std::string url = "base";
        add_query_params(url, c.params);
        EXPECT_EQ(url, c.expected);
    }
}

TEST(UtilTest, AsJsonContainer)
{
    // A string is never parsed as JSON: "null" stays a string and a JSON text is quoted and
    // escaped; only a null char pointer gives the Null type.
    EXPECT_EQ(asJsonContainer("null").type(), DataType::String);
    EXPECT_EQ(asJsonContainer("null").toString(), "\"null\"");
    EXPECT_EQ(asJsonContainer(std::string("{\"a\":1}")).toString(), "\"{\\\"a\\\":1}\"");
    EXPECT_EQ(asJsonContainer(true).toString(), "true");
    EXPECT_EQ(asJsonContainer(42).toString(), "42");
    EXPECT_EQ(asJsonContainer(2.0).type(), DataType::Double);
    EXPECT_EQ(asJsonContainer(static_cast<const char*>(nullptr)).type(), DataType::Null);
    EXPECT_EQ(JSON_NULL.type(), DataType::Null);
    EXPECT_EQ(JSON_NULL.toString(), "null");
}

TEST(UtilTest, AsJsonContainerOfA64BitInteger)
{
    // 64-bit integers beyond the 32-bit range stay Int and exact, down to both limits.
    const auto below = asJsonContainer(-4294967296LL);
    EXPECT_EQ(below.type(), DataType::Int);
    EXPECT_EQ(below.toString(), "-4294967296");
    EXPECT_EQ(asJsonContainer(std::numeric_limits<long long>::max()).toString(), "9223372036854775807");
    EXPECT_EQ(asJsonContainer(std::numeric_limits<long long>::min()).toString(), "-9223372036854775808");
    EXPECT_EQ(asJsonContainer(7LL).toString(), "7");
}

TEST(UtilTest, SpinnerShowsEachFrameAndWaits)
{
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    spinner(out, "|/-\\", 80);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Each frame is written followed by a carriage return, so the next frame overwrites it.
    EXPECT_EQ(out.str(), "|\r/\r-\r\\\r");
    // The whole call takes at least the given milliseconds, shared over the frames.
    EXPECT_GE(elapsed, std::chrono::milliseconds(80));
}

TEST(UtilTest, SpinnerWithoutFramesDrawsNothingButStillWaits)
{
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    spinner(out, "", 50);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(out.str(), "");
}

// Records each printer call as text, in order, so the spinner's use of a printer can be compared;
// println keeps only the call's name.
class RecordingPrinter : public JobPrinterBase {
public:
    RecordingPrinter() : JobPrinterBase(out) {}
    void print(const char* text) override { calls.push_back(std::string("print:") + text); }
    void print(const std::string& text) override { calls.push_back("print:" + text); }
    void print(const Color::colored_string& text) override { calls.push_back("print:" + text.text); }
    void println(const char*) override { calls.push_back("println"); }
    void println(const std::string&) override { calls.push_back("println"); }
    void println(const Color::colored_string&) override { calls.push_back("println"); }
    void flush() override { calls.push_back("flush"); }

    std::ostringstream out;
    std::vector<std::string> calls;
};

TEST(UtilTest, SpinnerThroughAPrinter)
{
    RecordingPrinter printer;
    spinner(printer, "ab", 2);
    // Through a printer each frame is printed with its carriage return and then flushed.
    EXPECT_EQ(printer.calls, (std::vector<std::string>{"print:a\r", "flush", "print:b\r", "flush"}));

    RecordingPrinter idle;
    const auto start = std::chrono::steady_clock::now();
    spinner(idle, "", 50);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    // With no frames nothing is printed or flushed, but the wait still happens.
    EXPECT_TRUE(idle.calls.empty());
}

// A temporary HOME with a query file in it; HOME is restored afterwards.
class FileArgumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        had_home_ = home != nullptr;
        if (had_home_) {
            saved_home_ = home;
        }
        // mkdtemp replaces the X's with a unique name; HOME is pointed there before any test
        // expands ~.
        char dir[] = "/tmp/util_test_home.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        home_ = dir;
        setenv("HOME", home_.c_str(), 1);
        // The query file ends in CR LF so the tests can show the content is returned byte for
        // byte.
        std::ofstream(home_ + "/q.json", std::ios::binary) << "[\"=\", \"name\", \"web01\"]\r\n";
        ASSERT_EQ(mkdir((home_ + "/dir").c_str(), 0700), 0);
        cli_.defineGlobalFlag<std::string>("query", "", "", nullptr);
    }
    // The file goes before the directories, since rmdir removes only empty ones.
    void TearDown() override
    {
        std::remove((home_ + "/q.json").c_str());
        rmdir((home_ + "/dir").c_str());
        rmdir(home_.c_str());
        if (had_home_) {
            setenv("HOME", saved_home_.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

    // Sets the query flag to `value` and resolves it; `path` may be null, and otherwise receives
    // the file's path.
    std::string argument(const std::string& value, std::string* path)
    {
        cli_.setFlag<std::string>("query", value);
        return file_argument(cli_, "query", path);
    }

    Mustangler::Mustangler cli_;
    std::string home_;

private:
    bool had_home_ = false;
    std::string saved_home_;
};

TEST_F(FileArgumentTest, ValuesWithoutAtAreReturnedUnchanged)
{
    // Only a leading @ marks a file: "a@b" and "~/q.json" come back unchanged and `path` is not
    // written.
    for (const char* value : {"", "plain", "a@b", "~/q.json"}) {
        SCOPED_TRACE(value);
        std::string path = "untouched";
        EXPECT_EQ(argument(value, &path), value);
        EXPECT_EQ(path, "untouched");
    }
}

TEST_F(FileArgumentTest, FileInTheHomeDirectoryIsReadWhole)
{
    std::string path;
    // ~ is expanded from HOME, `path` gets the expanded path, and the content keeps its CR LF.
    EXPECT_EQ(argument("@~/q.json", &path), "[\"=\", \"name\", \"web01\"]\r\n");
    EXPECT_EQ(path, home_ + "/q.json");
    EXPECT_EQ(argument("@" + home_ + "/q.json", nullptr), "[\"=\", \"name\", \"web01\"]\r\n");
}

TEST_F(FileArgumentTest, MissingFileOrDirectoryIsAValidationError)
{
    std::string path;
    // With nothing after @ the path is empty, hence the double space in the message; `path` is set
    // even when the file is missing.
    EXPECT_THROW_EXACT(argument("@", &path), Mustangler::flag_validation_error,
                       "Validation Error: query file  does not exist.");
    EXPECT_EQ(path, "");
    EXPECT_THROW_EXACT(argument("@~/missing.json", &path), Mustangler::flag_validation_error,
                       "Validation Error: query file " + home_ + "/missing.json does not exist.");
    EXPECT_EQ(path, home_ + "/missing.json");
    // A path through a file does not exist, while a directory exists but cannot be read, which
    // gives the second message.
    EXPECT_THROW_EXACT(argument("@~/q.json/inner", nullptr), Mustangler::flag_validation_error,
                       "Validation Error: query file " + home_ + "/q.json/inner does not exist.");
    EXPECT_THROW_EXACT(argument("@~/dir", nullptr), Mustangler::flag_validation_error,
                       "Validation Error: Could not read query file: " + home_ + "/dir");
}

TEST_F(FileArgumentTest, UnreadableFileIsAValidationError)
{
    // root ignores permission bits, so mode 0 would not make the read fail.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    ASSERT_EQ(chmod((home_ + "/q.json").c_str(), 0), 0);
    EXPECT_THROW_EXACT(argument("@~/q.json", nullptr), Mustangler::flag_validation_error,
                       "Validation Error: Could not read query file: " + home_ + "/q.json");
}

}  // namespace
}}  // namespace DeployerClient::Util
