/*
 * Tests that system_error formats known codes, unknown codes and the largest code, and that it
 * uses the thread's last error. Tests that utf16_to_utf8 handles valid and invalid surrogates.
 * Tests that get_programdata_dir chooses between the PROGRAMDATA variable, the build-time default
 * and an exception. The programdata test runs in a fixture holding a scoped_env for PROGRAMDATA,
 * because its cases set and unset the variable.
 */
#include "lib/stoutkit/windows/file_util.hpp"
#include "lib/stoutkit/windows/system_error.hpp"
#include "lib/stoutkit/util/testing/scoped_env.hpp"
#include "lib/stoutkit/windows/utf16.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace stoutkit { namespace windows {

TEST(system_error, gives_the_text_and_the_code)
{
    // 4294967295 is the largest 32-bit unsigned value, so that case checks the code prints as
    // unsigned decimal rather than as -1.
    struct {
        unsigned long code;
        const char* expected;
    } const cases[] = {
        {2, "No such file or directory (2)"},
        {22, "Invalid argument (22)"},
        {4000, "unknown error (4000)"},
        {1722, "unknown error (1722)"},
        {4294967295ul, "unknown error (4294967295)"},
    };
    for (const auto& c : cases) {
        // Any failure is tagged with the code that produced it.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(system_error(c.code), c.expected);
    }
}

TEST(system_error, of_the_last_error)
{
    // The test makes the last error by setting errno; ENOENT appears as code 2 in the expected
    // text.
    errno = ENOENT;
    EXPECT_EQ(system_error(), "No such file or directory (2)");
}

TEST(utf16_to_utf8, drops_invalid_surrogates)
{
    // Expected UTF-8 is written as byte escapes: U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC,
    // and U+1F600 becomes F0 9F 98 80.
    struct {
        std::u16string input;
        std::string expected;
    } const cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
        {u"a\U0001F600b", "a\xf0\x9f\x98\x80" "b"},
        {std::u16string{u'a', 0xDC00, u'b'}, "ab"},           // lone low surrogate
        {std::u16string{u'a', 0xD83D}, "a"},                  // high surrogate at the end
        {std::u16string{u'a', 0xD83D, u'b', u'c'}, "ac"},     // high surrogate takes the next unit with it
        {std::u16string{0xD83D, 0xD83D, 0xDE00}, ""},         // two highs: the pair is dropped, the low alone too
        {u"line\r\n", "line\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(utf16_to_utf8(c.input), c.expected);
    }
}

namespace {

class programdata_test : public ::testing::Test {
private:
    // As a member, it lives for the whole of each test that uses the fixture.
    stoutkit::util::testing::scoped_env saved_{"PROGRAMDATA"};
};

}  // namespace

TEST_F(programdata_test, folder_comes_from_the_environment)
{
    // An unset variable gives the build-time default TARVIK_PROGRAMDATA_DEFAULT. An empty value
    // fails with code 2, and a relative path fails with code 22.
    struct {
        const char* value;  // nullptr: unset
        const char* expected;
        const char* error;  // nullptr: no exception
    } const cases[] = {
        {nullptr, TARVIK_PROGRAMDATA_DEFAULT, nullptr},
        {"/tmp/programdata", "/tmp/programdata", nullptr},
        {"", nullptr, "error finding FOLDERID_ProgramData: No such file or directory (2)"},
        {"data", nullptr, "error finding FOLDERID_ProgramData: Invalid argument (22)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            ::setenv("PROGRAMDATA", c.value, 1);
        } else {
            ::unsetenv("PROGRAMDATA");
        }
        // Cases without an error compare the returned path and move on. The rest must throw
        // exactly unknown_folder_exception with that message.
        if (c.error == nullptr) {
            EXPECT_EQ(file_util::get_programdata_dir(), c.expected);
            continue;
        }
        EXPECT_THROW_EXACT(file_util::get_programdata_dir(), file_util::unknown_folder_exception,
                           c.error);
    }
}

}}  // namespace stoutkit::windows
