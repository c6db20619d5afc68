/*
 * Tests the environment wrappers on one variable, which TearDown removes after each test.
 */
#include "lib/stoutkit/util/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace env = stoutkit::util::environment;

namespace {

const char* const VAR = "STOUTKIT_UTIL_TEST_VARIABLE";

struct EnvironmentTest : ::testing::Test
{
    void TearDown() override { ::unsetenv(VAR); }
};

}  // namespace

TEST_F(EnvironmentTest, GetTellsEmptyFromMissing)
{
    std::string value = "previous";
    // A missing variable returns false and leaves the caller's string as it was.
    EXPECT_FALSE(env::get(VAR, value));
    EXPECT_EQ("previous", value);

    ASSERT_TRUE(env::set(VAR, ""));
    EXPECT_TRUE(env::get(VAR, value));
    EXPECT_EQ("", value);
}

TEST_F(EnvironmentTest, SetOverwritesAndClearRemoves)
{
    ASSERT_TRUE(env::set(VAR, "one"));
    // The second value holds a two-byte UTF-8 character that must come back byte for byte.
    ASSERT_TRUE(env::set(VAR, "two \xc3\xa9"));
    std::string value;
    ASSERT_TRUE(env::get(VAR, value));
    EXPECT_EQ("two \xc3\xa9", value);

    EXPECT_TRUE(env::clear(VAR));
    EXPECT_FALSE(env::get(VAR, value));
    // An empty name is refused before unsetenv is called.
    EXPECT_FALSE(env::clear(""));
}

TEST_F(EnvironmentTest, GetIntReadsLeadingNumber)
{
    struct Case { const char* value; int expected; };
    // Values that do not begin with a number, the empty string among them, give the default 99.
    const Case cases[] = {
        {"42", 42}, {" -7", -7}, {"12abc", 12}, {"abc", 99}, {"", 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(env::set(VAR, c.value));
        EXPECT_EQ(c.expected, env::get_int(VAR, 99));
    }
    ::unsetenv(VAR);
    EXPECT_EQ(5, env::get_int(VAR, 5));

    ASSERT_TRUE(env::set(VAR, "99999999999"));
    // Eleven digits exceed the int range, so the out_of_range thrown by stoi passes through
    // get_int.
    EXPECT_THROW(env::get_int(VAR, 0), std::out_of_range);
}
