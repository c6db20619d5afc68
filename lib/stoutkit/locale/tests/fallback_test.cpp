// Compiled with the empty message domain, as the utility libraries are: every message
// takes the fallback path.
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <string>

namespace locale = stoutkit::locale;

TEST(FallbackFormat, SubstitutesPlaceholders)
{
    EXPECT_EQ("abc (5)", locale::format("{1} ({2})", std::string("abc"), 5));
    EXPECT_EQ("b then a", locale::format("{2} then {1}", "a", "b"));
    EXPECT_EQ("xx", locale::format("{1}{1}", "x"));
    EXPECT_EQ("no placeholders", locale::_("no placeholders"));
    EXPECT_EQ("100%", locale::format("100%%"));
    EXPECT_EQ("unknown error (1234)", locale::format("unknown error ({1})", 1234ul));
    EXPECT_EQ("unknown error (4294967295)", locale::format("unknown error ({1})", 4294967295ul));
    EXPECT_EQ("RegisterEventSource failed with 0x6ba.\n",
              locale::format("RegisterEventSource failed with 0x%x.\n", 1722ul));
    EXPECT_EQ("-1234567", locale::format("{1}", -1234567LL));
    EXPECT_EQ("18446744073709551615", locale::format("{1}", 18446744073709551615ULL));
    char mutable_text[] = "mutable";
    EXPECT_EQ("mutable 3", locale::format("{1} {2}", mutable_text, 3));
}

TEST(FallbackFormat, PathsAreQuoted)
{
    EXPECT_EQ("open \"/tmp/a&&b&\"\" failed",
              locale::format("open {1} failed", boost::filesystem::path("/tmp/a&b\"")));
}

TEST(FallbackFormat, OptionsInPlaceholdersStillFormat)
{
    // The catalogue formatter's "{1,number}" must not break a message on this path.
    EXPECT_EQ("1234567 resources", locale::format("{1,number} resources", 1234567));
}

TEST(FallbackFormat, MalformedTextsThrow)
{
    EXPECT_ANY_THROW(locale::format("100%"));
    EXPECT_ANY_THROW(locale::format("{1} and {2}", "only one"));
    EXPECT_ANY_THROW(locale::format("no placeholder", "extra"));
    EXPECT_ANY_THROW(locale::format("{1} and %s", "a", "b"));
}

TEST(FallbackFormat, PluralChoosesByCount)
{
    struct Case { int n; const char* expected; };
    const Case cases[] = {
        {1, " 1 run failed,"}, {0, " 0 runs failed,"}, {2, " 2 runs failed,"}, {-1, " -1 runs failed,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.expected, locale::format_n(" {1} run failed,", " {1} runs failed,", c.n,
                                               std::to_string(c.n)));
    }
}

TEST(FallbackFormat, RewritesOnlyPlaceholders)
{
    EXPECT_EQ("%12% and %1% {x} {} %2%", locale::detail::rewrite_placeholders("{12} and {1} {x} {} {2,number}"));
}

TEST(Translate, WithoutCatalogueReturnsTheText)
{
    EXPECT_EQ("Failed to parse the command line input.",
              locale::translate("Failed to parse the command line input.", "vandrel-client"));
    EXPECT_EQ("", locale::translate("", "vandrel-client"));
    EXPECT_EQ(" {1} runs failed,", locale::translate_n(" {1} run failed,", " {1} runs failed,", 0, ""));
    EXPECT_EQ(" {1} run failed,", locale::translate_n(" {1} run failed,", " {1} runs failed,", 1, ""));
    EXPECT_EQ("msg", locale::translate_p("context", "msg", ""));
    EXPECT_EQ("many", locale::translate_np("context", "one", "many", 5, ""));
}
