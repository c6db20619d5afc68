/*
 * Tests the system facts against the real environment and C library. It covers programdata_folder
 * under each kind of PROGRAMDATA value, the error texts for known and unknown codes, and the link
 * between last_error and errno. The fixture holds a scoped_env, so PROGRAMDATA is restored after
 * each test that changes it.
 */
#include "lib/stoutkit/platform/system.hpp"
#include "lib/stoutkit/util/testing/scoped_env.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace stoutkit { namespace platform {

namespace {

// Restores PROGRAMDATA after a test changes it.
class programdata_folder_test : public ::testing::Test {
private:
    // Built with only a name, the guard records the current value or its absence and restores it
    // in its destructor.
    util::testing::scoped_env saved_{"PROGRAMDATA"};
};

}  // namespace

TEST_F(programdata_folder_test, follows_the_environment)
{
    struct {
        const char* value;  // nullptr: unset
        bool found;
        const char* path;
        unsigned long error;
    } const cases[] = {
            {nullptr, true, TARVIK_PROGRAMDATA_DEFAULT, 0},
            {"/srv/programdata", true, "/srv/programdata", 0},
            {"/", true, "/", 0},
            {"", false, "untouched", ENOENT},
            {"relative/dir", false, "untouched", EINVAL},
            {"~/data", false, "untouched", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) {
            ::setenv("PROGRAMDATA", c.value, 1);
        } else {
            ::unsetenv("PROGRAMDATA");
        }
        // The path starts as "untouched" so the refused cases can check that it was not written.
        std::string path = "untouched";
        unsigned long error = 0;
        // errno is cleared first, so a refused case shows that programdata_folder itself set it.
        errno = 0;
        EXPECT_EQ(programdata_folder(path, error), c.found);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(error, c.error);
        if (!c.found) {
            EXPECT_EQ(last_error(), c.error);
        }
    }
}

TEST(error_text, comes_from_the_c_library)
{
    std::string text = "untouched";
    ASSERT_TRUE(error_text(2, text));
    EXPECT_EQ(text, "No such file or directory");
    ASSERT_TRUE(error_text(EINVAL, text));
    EXPECT_EQ(text, "Invalid argument");

    // 4000 has no library text; the two larger values exceed INT_MAX and are refused before the
    // library is asked.
    for (unsigned long code : {4000ul, 4294967295ul, 18446744073709551615ul}) {
        SCOPED_TRACE(code);
        text = "untouched";
        EXPECT_FALSE(error_text(code, text));
        EXPECT_EQ(text, "untouched");
    }
}

TEST(errno_text, falls_back_to_the_number)
{
    EXPECT_EQ(errno_text(ENOSPC), "No space left on device");
    EXPECT_EQ(errno_text(4000), "unknown error (4000)");
    EXPECT_EQ(errno_text(-1), "unknown error (-1)");
}

TEST(last_error, is_errno)
{
    errno = ENOENT;
    EXPECT_EQ(last_error(), 2ul);
    // 1722 fits in an int, so errno holds it unchanged.
    set_last_error(1722);
    EXPECT_EQ(errno, 1722);
    EXPECT_EQ(last_error(), 1722ul);
}

}}  // namespace stoutkit::platform
