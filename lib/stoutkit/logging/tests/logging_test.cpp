/*
 * Tests the logging library only through its public functions, the Boost.Log core it writes to,
 * and recording console and system log objects that each test creates first and inspects
 * afterwards. The fixture's TearDown puts every piece of shared state back to the process
 * defaults, so no test depends on the order the tests run in. fix_time pins the record time stamp
 * so that whole output lines can be compared exactly. captured_cerr redirects std::cerr so that
 * its text can be checked.
 */
#include "lib/stoutkit/logging/logging.hpp"

#include "lib/stoutkit/platform/testing/recording_console.hpp"
#include "lib/stoutkit/platform/testing/recording_system_log.hpp"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/core/core.hpp>
#include <boost/locale/info.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace stoutkit { namespace logging {

namespace {

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;

// Puts the logging state back as a process starts with it.
class logging_test : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Closing the event log is allowed when it was never opened and does nothing a second time
        // (see event_log_backend), so TearDown can call it unconditionally.
        clean_eventlog_logging();
        disable_syslog();
        on_message({});
        set_colorization(false);
        // none is the level a process starts with;
        // error_records_set_the_flag_even_when_logging_is_off asserts it before logging anything.
        set_level(log_level::none);
        clear_error_logged_flag();
        // Detaches the text sink that setup_logging installed, so no later record reaches a stream
        // that belonged to a finished test.
        boost::log::core::get()->remove_all_sinks();
    }

    // Every record from now on carries this time stamp.
    static void fix_time(const ptime& stamp)
    {
        auto core = boost::log::core::get();
        auto attributes = core->get_global_attributes();
        // The old attribute is erased first because inserting a name that is already in the set
        // does not replace its value.
        attributes.erase("TimeStamp");
        attributes.insert("TimeStamp", boost::log::attributes::constant<ptime>(stamp));
        // The constant stays installed after the test ends; every test that compares whole lines
        // calls fix_time itself.
        core->set_global_attributes(attributes);
    }
};

// Sends std::cerr's text to a string for the life of the object.
class captured_cerr {
public:
    // text_ is declared before previous_, so it is already constructed when its buffer is swapped
    // in; the destructor body restores the old buffer before text_ is destroyed.
    captured_cerr() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~captured_cerr() { std::cerr.rdbuf(previous_); }
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

}  // namespace

// The cases show the line format: the level name is padded to five characters, ":<line>" is left
// out when the line is 0 or negative, and fractional seconds are printed only when they are not
// zero, padded to six digits (.5 prints as .500000).
TEST_F(logging_test, writes_record_lines)
{
    struct {
        const char* time;
        log_level level;
        const char* ns;
        int line;
        const char* expected;
    } const cases[] = {
        {"2026-12-12 07:01:02.345678", log_level::warning, "stoutkit.file_util", 58,
         "2026-12-12 07:01:02.345678 WARN  stoutkit.file_util:58 - the message\n"},
        {"2026-12-12 07:01:02", log_level::error, "stoutkit.curl", 0,
         "2026-12-12 07:01:02 ERROR stoutkit.curl - the message\n"},
        {"2026-01-02 23:59:59.000001", log_level::info, "quorvale.tarvik-access", 7,
         "2026-01-02 23:59:59.000001 INFO  quorvale.tarvik-access:7 - the message\n"},
        {"2026-01-02 00:00:00.5", log_level::trace, "a", -3,
         "2026-01-02 00:00:00.500000 TRACE a - the message\n"},
        {"2026-01-02 00:00:00", log_level::debug, "a", 1, "2026-01-02 00:00:00 DEBUG a:1 - the message\n"},
        {"2026-01-02 00:00:00", log_level::fatal, "a", 1, "2026-01-02 00:00:00 FATAL a:1 - the message\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        std::ostringstream out;
        // Each pass replaces the previous sink, so each `out` receives only its own line; the
        // level is set after setup because setup resets it to warning, which would drop the trace
        // and debug cases.
        setup_logging(out, "", "", false);
        set_level(log_level::trace);
        fix_time(time_from_string(c.time));
        log_helper(c.ns, c.level, c.line, "the message");
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST_F(logging_test, statements_format_with_arguments_and_only_translate_without)
{
    std::ostringstream out;
    setup_logging(out, "", "", false);
    fix_time(time_from_string("2026-12-12 07:01:02"));

    // The macro records __LINE__ of the statement on the next line, so this value is the line the
    // first record must show.
    const int line = __LINE__ + 1;
    STOUTKIT_LOG_WARNING("stoutkit.file_util", "atomic write of '{1}' failed (attempt {2}/{3})", "f", 1, 5);
    // With no arguments the text is only translated, so "{1}" and "%" are written unchanged.
    STOUTKIT_LOG_ERROR("stoutkit.curl", "100% {1}");
    EXPECT_EQ(out.str(),
              "2026-12-12 07:01:02 WARN  stoutkit.file_util:" + std::to_string(line) +
                  " - atomic write of 'f' failed (attempt 1/5)\n"
                  "2026-12-12 07:01:02 ERROR stoutkit.curl:" +
                  std::to_string(line + 1) + " - 100% {1}\n");
}

TEST_F(logging_test, setup_starts_at_warning)
{
    std::ostringstream out;
    setup_logging(out, "", "", false);
    EXPECT_EQ(get_level(), log_level::warning);
    EXPECT_FALSE(get_colorization());  // not a standard stream

    // debug and info are below warning, the level setup starts at, so neither reaches the stream.
    log_helper("ns", log_level::debug, 1, "dropped");
    log_helper("ns", log_level::info, 1, "dropped");
    log_helper("ns", log_level::warning, 1, "kept");
    EXPECT_EQ(out.str().find("dropped"), std::string::npos);
    EXPECT_NE(out.str().find("WARN  ns:1 - kept\n"), std::string::npos);
}

TEST_F(logging_test, setup_imbues_the_catalogue_locale_unless_told_not_to)
{
    std::ostringstream plain;
    setup_logging(plain, "", "", false);
    // With use_locale false the stream keeps a locale without Boost.Locale's info facet; the
    // default true adds one even with an empty locale name and domain.
    EXPECT_FALSE(std::has_facet<boost::locale::info>(plain.getloc()));

    std::ostringstream imbued;
    setup_logging(imbued, "", "");
    EXPECT_TRUE(std::has_facet<boost::locale::info>(imbued.getloc()));
}

TEST_F(logging_test, sink_filters_again_at_write_time)
{
    std::ostringstream out;
    setup_logging(out, "", "", false);

    // A record made behind the level test (straight through the core) is still dropped by the
    // sink when its level is below the current one.
    auto push = [](log_level level) {
        boost::log::attribute_set attributes;
        attributes.insert("Severity", boost::log::attributes::constant<log_level>(level));
        attributes.insert("Namespace", boost::log::attributes::constant<std::string>("ns"));
        auto core = boost::log::core::get();
        boost::log::record record = core->open_record(attributes);
        // An empty record means the core rejected it; ASSERT_TRUE returns from the lambda only,
        // not from the test.
        ASSERT_TRUE(record);
        boost::log::record_ostream(record) << "direct";
        core->push_record(std::move(record));
    };
    push(log_level::info);
    EXPECT_EQ(out.str(), "");
    push(log_level::error);
    // A record pushed this way has no line attribute, so no ":<line>" follows the namespace.
    EXPECT_NE(out.str().find("ERROR ns - direct\n"), std::string::npos);
}

TEST_F(logging_test, callback_can_veto_a_record)
{
    std::ostringstream out;
    setup_logging(out, "", "", false);
    std::vector<std::string> seen;
    on_message([&seen](log_level level, const std::string& message) {
        std::ostringstream name;
        name << level;
        seen.push_back(name.str() + ":" + message);
        // Returning false vetoes exactly the record whose text is "vetoed".
        return message != "vetoed";
    });

    log_helper("ns", log_level::warning, 0, "vetoed");
    log_helper("ns", log_level::error, 0, "passed");
    log_helper("ns", log_level::debug, 0, "below the level");
    // The debug record never reaches the callback because the level test comes first; the vetoed
    // record is still seen by the callback, but it is not written.
    EXPECT_EQ(seen, (std::vector<std::string>{"WARN:vetoed", "ERROR:passed"}));
    EXPECT_EQ(out.str().find("vetoed"), std::string::npos);
    EXPECT_NE(out.str().find("ERROR ns - passed\n"), std::string::npos);
    EXPECT_TRUE(error_has_been_logged());
}

TEST_F(logging_test, error_records_set_the_flag_even_when_logging_is_off)
{
    int built = 0;
    // Counts how often an argument expression is evaluated, to show that the macro skips it
    // whenever should_log is false.
    auto argument = [&built] {
        ++built;
        return std::string("x");
    };

    ASSERT_EQ(get_level(), log_level::none);
    STOUTKIT_LOG_WARNING("ns", "{1}", argument());
    EXPECT_FALSE(error_has_been_logged());

    STOUTKIT_LOG_ERROR("ns", "{1}", argument());
    EXPECT_TRUE(error_has_been_logged());
    EXPECT_EQ(built, 0);  // nothing is built when the level is off

    clear_error_logged_flag();
    EXPECT_FALSE(error_has_been_logged());
    set_level(log_level::fatal);
    // At level fatal an error record is disabled, yet should_log still sets the flag and the
    // argument is not built.
    STOUTKIT_LOG_ERROR("ns", "{1}", argument());  // enabled levels start above error
    EXPECT_TRUE(error_has_been_logged());
    EXPECT_EQ(built, 0);

    clear_error_logged_flag();
    // log_helper sets the flag itself, without the macro; no sink is installed in this test, so
    // nothing is written.
    log_helper("ns", log_level::fatal, 0, "direct");
    EXPECT_TRUE(error_has_been_logged());
}

TEST_F(logging_test, level_names_are_written)
{
    struct {
        log_level level;
        const char* expected;
    } const cases[] = {
        {log_level::none, ""},     {log_level::trace, "TRACE"}, {log_level::debug, "DEBUG"},
        {log_level::info, "INFO"}, {log_level::warning, "WARN"}, {log_level::error, "ERROR"},
        {log_level::fatal, "FATAL"}, {static_cast<log_level>(7), ""},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out << c.level;
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST_F(logging_test, level_words_are_read)
{
    struct {
        const char* input;
        log_level expected;
    } const cases[] = {
        {"none", log_level::none},   {"trace", log_level::trace}, {"DEBUG", log_level::debug},
        {"Info", log_level::info},   {"Warn", log_level::warning}, {"WARN", log_level::warning},
        {"error", log_level::error}, {"  fatal rest", log_level::fatal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        log_level level = log_level::none;
        in >> level;
        EXPECT_EQ(level, c.expected);
    }

    struct {
        const char* input;
        const char* message;
    } const errors[] = {
        {"off", "invalid log level 'off': expected none, trace, debug, info, warn, error, or fatal."},
        {"Warning", "invalid log level 'warning': expected none, trace, debug, info, warn, error, or fatal."},
        {"", "invalid log level '': expected none, trace, debug, info, warn, error, or fatal."},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.input);
        std::istringstream in(e.input);
        log_level level = log_level::info;
        EXPECT_THROW_EXACT(in >> level, std::runtime_error, e.message);
        // A failed read leaves the target unchanged.
        EXPECT_EQ(level, log_level::info);
    }
}

TEST_F(logging_test, messages_on_the_standard_streams_are_coloured_through_the_console)
{
    // The recording console reports 0x17 as its current attributes; that word is what is restored
    // after every coloured message.
    platform::testing::recording_console console{0x17};
    captured_cerr err;
    // Colouring depends on which stream object is passed, not on its buffer, so std::cerr counts
    // as a standard stream even while captured.
    setup_logging(std::cerr, "", "", false);
    EXPECT_TRUE(get_colorization());
    set_level(log_level::trace);

    for (auto level : {log_level::trace, log_level::debug, log_level::info, log_level::warning,
                       log_level::error, log_level::fatal}) {
        log_helper("ns", level, 0, "text");
    }
    EXPECT_EQ(console.set_words(platform::stderr_handle),
              (std::vector<unsigned short>{3, 0x17, 3, 0x17, 2, 0x17, 6, 0x17, 4, 0x17, 4, 0x17}));
    EXPECT_TRUE(console.set_words(platform::stdout_handle).empty());
    // Colour reaches the console only through set calls, never as escape bytes inside the text.
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos);

    set_colorization(false);
    console.calls.clear();
    log_helper("ns", log_level::error, 0, "plain");
    EXPECT_TRUE(console.calls.empty());
}

TEST_F(logging_test, standard_output_uses_its_own_console)
{
    platform::testing::recording_console console;
    std::ostringstream text;
    auto* previous = std::cout.rdbuf(text.rdbuf());
    setup_logging(std::cout, "", "", false);
    log_helper("ns", log_level::warning, 0, "text");
    std::cout.rdbuf(previous);
    // The restore word is the current attributes that the default-constructed recording console
    // reports.
    EXPECT_EQ(console.set_words(platform::stdout_handle), (std::vector<unsigned short>{6, 0x07}));
}

TEST_F(logging_test, refused_event_source)
{
    platform::testing::recording_system_log system_log;
    // 1722 is 0x6ba, which is how the code appears in the exception message.
    system_log.open_error = 1722;
    EXPECT_THROW_EXACT(setup_eventlog_logging("tarvik"), std::runtime_error,
                       "RegisterEventSource failed with 0x6ba.\n");
    // A refused source changes neither the level nor the backend, so the next record goes to the
    // text sink.
    EXPECT_EQ(get_level(), log_level::none);

    std::ostringstream out;
    setup_logging(out, "", "", false);
    log_helper("ns", log_level::error, 0, "to the sink");  // the backend did not change
    EXPECT_TRUE(system_log.records.empty());
    EXPECT_NE(out.str().find("to the sink"), std::string::npos);
}

TEST_F(logging_test, event_log_backend)
{
    using priority = platform::system_log::priority;
    platform::testing::recording_system_log system_log;
    setup_eventlog_logging("tarvik");
    EXPECT_EQ(system_log.sources, (std::vector<std::string>{"tarvik"}));
    EXPECT_EQ(get_level(), log_level::warning);
    set_level(log_level::trace);

    log_helper("ns", log_level::debug, 3, "d");
    log_helper("ns", log_level::warning, 3, "w");
    log_helper("ns", log_level::fatal, 3, "f");
    EXPECT_EQ(system_log.records, (std::vector<platform::testing::recording_system_log::record>{
                                      {priority::info, "d"}, {priority::warning, "w"}, {priority::error, "f"}}));

    system_log.write_error = 5;
    {
        captured_cerr err;
        log_helper("ns", log_level::error, 3, "lost");
        // A failed write is reported on std::cerr with the code in decimal and the message text,
        // and the record is lost.
        EXPECT_EQ(err.str(), "ReportEvent failed with 5, msg: lost\n");
    }

    clean_eventlog_logging();
    EXPECT_EQ(system_log.closes, 1);
    clean_eventlog_logging();
    EXPECT_EQ(system_log.closes, 1);

    // Closed: records go to the text sink again.
    std::ostringstream out;
    setup_logging(out, "", "", false);
    log_helper("ns", log_level::error, 3, "to the sink");
    EXPECT_NE(out.str().find("ERROR ns:3 - to the sink\n"), std::string::npos);
    // The three records written before the failure stay the only ones: neither the failed record
    // nor the text sink's record was added.
    EXPECT_EQ(system_log.records.size(), 3u);
}

TEST_F(logging_test, syslog_backend)
{
    using priority = platform::system_log::priority;
    platform::testing::recording_system_log system_log;
    // enable_syslog alone switches the backend and does not set a level, so the level is raised
    // explicitly.
    enable_syslog();
    set_level(log_level::trace);
    for (auto level : {log_level::trace, log_level::debug, log_level::info, log_level::warning,
                       log_level::error, log_level::fatal}) {
        log_helper("ns", level, 0, "m");
    }
    std::vector<priority> priorities;
    for (const auto& r : system_log.records) {
        priorities.push_back(r.level);
    }
    // trace and debug both map to debug, and fatal maps to critical.
    EXPECT_EQ(priorities, (std::vector<priority>{priority::debug, priority::debug, priority::info,
                                                 priority::warning, priority::error, priority::critical}));
}

}}  // namespace stoutkit::logging
