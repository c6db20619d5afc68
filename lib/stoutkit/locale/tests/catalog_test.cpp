// Compiled with the message domain "stoutkit-test", whose German catalogue is built
// from stoutkit-test.de.po: messages take the catalogue path.
#include "lib/stoutkit/locale/locale.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>

namespace locale = stoutkit::locale;

namespace {

const char* const DOMAIN = "stoutkit-test";

// Each test runs in its own process; the locale cache is filled by the first request.
struct CatalogTest : ::testing::Test
{
    void SetUp() override
    {
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
        ::unsetenv("QV_BASEDIR");
    }

    // What a program's start-up does before its first message.
    static void load_catalogue() { locale::get_locale("", DOMAIN, {STOUTKIT_LOCALE_CATALOG_DIR}); }
};

}  // namespace

TEST_F(CatalogTest, TranslatesAndFormats)
{
    load_catalogue();
    EXPECT_EQ("Die Befehlszeile konnte nicht gelesen werden.",
              locale::translate("Failed to parse the command line input.", DOMAIN));
    EXPECT_EQ("2: 1", locale::format("{1} of {2}", 1, 2));
    EXPECT_EQ("1.234.567 Ressourcen", locale::format("{1,number} resources", 1234567));
    EXPECT_EQ("-1234567", locale::format("{1}", -1234567LL));
    // A literal percent sign is plain text on this path.
    EXPECT_EQ("100%", locale::format("100%"));
    // A text without a translation is formatted as it is.
    EXPECT_EQ("b then a", locale::format("{2} then {1}", "a", "b"));
}

TEST_F(CatalogTest, PluralFollowsTheCataloguesRule)
{
    load_catalogue();
    EXPECT_EQ(" 1 Lauf fehlgeschlagen,",
              locale::format_n(" {1} run failed,", " {1} runs failed,", 1, "1"));
    EXPECT_EQ(" 0 Läufe fehlgeschlagen,",
              locale::format_n(" {1} run failed,", " {1} runs failed,", 0, "0"));
}

TEST_F(CatalogTest, MissingCatalogueGivesEnglish)
{
    load_catalogue();
    EXPECT_EQ("Failed to parse the command line input.",
              locale::translate("Failed to parse the command line input.", "no-such-domain"));
}

struct UntranslatedTest : CatalogTest, ::testing::WithParamInterface<const char*>
{
};

TEST_P(UntranslatedTest, TextsWithoutTranslationStayWhole)
{
    // No catalogue of the domain for these locales: every text is the English one, byte
    // for byte, also outside ASCII (the programs write UTF-8 whatever the locale says).
    ::setenv("LC_ALL", GetParam(), 1);
    load_catalogue();
    const std::string dash = "Use `show \u2014all` to list all";
    EXPECT_EQ(dash, locale::translate(dash, DOMAIN));
    EXPECT_EQ(dash, locale::tr(dash));
    EXPECT_EQ("\u00e9t\u00e9 1", locale::format("\u00e9t\u00e9 {1}", 1));
    EXPECT_EQ("2 \u00e9t\u00e9s",
              locale::format_n("{1} \u00e9t\u00e9", "{1} \u00e9t\u00e9s", 2, "2"));
    EXPECT_EQ(dash, locale::translate_p("menu", dash, DOMAIN));
    EXPECT_EQ("\u00e9", locale::translate_np("menu", "\u00e9", "\u00e9s", 1, DOMAIN));
}

INSTANTIATE_TEST_SUITE_P(Locales, UntranslatedTest, ::testing::Values("C.UTF-8", "C", "POSIX"));

TEST_F(CatalogTest, FirstRequestsDirectoriesWin)
{
    locale::get_locale("", DOMAIN, {"/nonexistent"});
    EXPECT_EQ("Failed to parse the command line input.",
              locale::translate("Failed to parse the command line input.", DOMAIN));
    EXPECT_EQ("1 of 2", locale::format("{1} of {2}", 1, 2));

    locale::clear_domain(DOMAIN);
    load_catalogue();
    EXPECT_EQ("2: 1", locale::format("{1} of {2}", 1, 2));
}

TEST_F(CatalogTest, BaseDirectoryFromEnvironment)
{
    // The catalogue is found below $QV_BASEDIR/tools/share/locale too.
    const std::string catalogs = STOUTKIT_LOCALE_CATALOG_DIR;
    const std::string base = catalogs.substr(0, catalogs.rfind('/'));
    ::setenv("QV_BASEDIR", (base + "/qvbase").c_str(), 1);
    ASSERT_EQ(0, std::system(("mkdir -p '" + base + "/qvbase/tools/share' && ln -sfn '" + catalogs +
                              "' '" + base + "/qvbase/tools/share/locale'").c_str()));
    locale::get_locale("", DOMAIN, {"/nonexistent"});
    EXPECT_EQ("2: 1", locale::format("{1} of {2}", 1, 2));
}

namespace {

// An argument whose output formats a message of its own while the outer one is written.
struct Nested {};

std::ostream& operator<<(std::ostream& out, const Nested&)
{
    return out << locale::format("[{1,number}]", 1234567);
}

// The text Boost.Locale gives for the message on a stream of its own.
template <typename... Args>
std::string on_new_stream(const std::string& text, const Args&... args)
{
    boost::locale::format message(text);
    (void)std::initializer_list<int>{((void)(message % args), 0)...};
    return message.str(locale::get_locale("", DOMAIN, {}));
}

}  // namespace

TEST_F(CatalogTest, EachMessageFormatsAsOnANewStream)
{
    // Options that change the stream's state come before plain placeholders, so state
    // left behind by one message would show in the next.
    load_catalogue();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(on_new_stream("{1,w=9,left,p=3}|", 3.14159),
                  locale::format("{1,w=9,left,p=3}|", 3.14159));
        EXPECT_EQ(on_new_stream("{1}", 2.5), locale::format("{1}", 2.5));
        EXPECT_EQ(on_new_stream("{1,num=hex}", 255), locale::format("{1,num=hex}", 255));
        EXPECT_EQ(on_new_stream("{1}", 255), locale::format("{1}", 255));
        EXPECT_EQ(on_new_stream("{1,per}", 0.25), locale::format("{1,per}", 0.25));
        EXPECT_EQ("1.234.567", locale::format("{1,number}", 1234567));
        EXPECT_EQ("1234567", locale::format("{1}", 1234567));
        EXPECT_EQ("[1.234.567] and 2.000", locale::format("{1} and {2,number}", Nested(), 2000));
    }

    // Another locale for the domain: the next message is written in it.
    locale::clear_domain(DOMAIN);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    load_catalogue();
    EXPECT_EQ(on_new_stream("{1,number}", 1234567), locale::format("{1,number}", 1234567));
    EXPECT_EQ("1 of 2", locale::format("{1} of {2}", 1, 2));
}

namespace {

// The message as the formatter writes it for the domain's translation of `text`.
template <typename... Args>
std::string formatter_text(const std::string& text, const Args&... args)
{
    return on_new_stream(locale::translate(text, DOMAIN), args...);
}

}  // namespace

TEST_F(CatalogTest, RepeatedMessagesAreWrittenAsTheFormatterWritesThem)
{
    // Each message is written several times, so that later rounds come from what the
    // first one left behind.
    load_catalogue();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ("2: 1", locale::format("{1} of {2}", 1, 2));
        EXPECT_EQ("b: a", locale::format("{1} of {2}", "a", std::string("b")));
        EXPECT_EQ(formatter_text("{1} of {2}", -7, 18446744073709551615ULL),
                  locale::format("{1} of {2}", -7, 18446744073709551615ULL));
        EXPECT_EQ("1.234.567 Ressourcen", locale::format("{1,number} resources", 1234567));
        EXPECT_EQ("7.654.321 Ressourcen", locale::format("{1,number} resources", 7654321));
        EXPECT_EQ("-1.234.567 Ressourcen", locale::format("{1,number} resources", -1234567LL));
        EXPECT_EQ(" 1.000 failed", locale::format(" {1,number} failed", 1000));
        EXPECT_EQ(" 12 failed", locale::format(" {1,number} failed", 12u));
        EXPECT_EQ(formatter_text(" {1,number} failed", 4294967295UL),
                  locale::format(" {1,number} failed", 4294967295UL));
        // Braces, repeated and missing placeholders, and arguments that look like them.
        EXPECT_EQ("{x} and } and }", locale::format("{{{1}}} and }} and }", "x"));
        EXPECT_EQ("aab", locale::format("{1}{1}{2}{3}", "a", "b"));
        EXPECT_EQ("{2} and x", locale::format("{1} and {2}", "{2}", "x"));
        EXPECT_EQ(formatter_text("{0} and {1}", "a"), locale::format("{0} and {1}", "a"));
        EXPECT_EQ(formatter_text("{ 1} and {1}", "a"), locale::format("{ 1} and {1}", "a"));
        EXPECT_EQ(formatter_text("open {1", "a"), locale::format("open {1", "a"));
        EXPECT_EQ("no arguments", locale::format("no arguments"));
        EXPECT_EQ("Started 2 min, 5 sec ago",
                  locale::format("Started {1} ago", std::string("2 min, 5 sec")));
        char mutable_text[] = "mutable";
        EXPECT_EQ("mutable 3", locale::format("{1} {2}", mutable_text, 3));
    }
}

TEST_F(CatalogTest, ManyDifferentNumbersStayExact)
{
    // More distinct numbers than a message keeps: every one is still written right.
    load_catalogue();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1500; ++i) {
            const int n = i * 1001;
            ASSERT_EQ(formatter_text("{1,number} resources", n),
                      locale::format("{1,number} resources", n))
                << n;
        }
    }
    EXPECT_EQ("1.234.567 Ressourcen", locale::format("{1,number} resources", 1234567));
}

TEST_F(CatalogTest, ClearingTheDomainForgetsItsMessages)
{
    const std::string fixed = "Failed to parse the command line input.";
    load_catalogue();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ("2: 1", locale::format("{1} of {2}", 1, 2));
        EXPECT_EQ("1.234.567 Ressourcen", locale::format("{1,number} resources", 1234567));
        EXPECT_EQ("Die Befehlszeile konnte nicht gelesen werden.", locale::translate(fixed, DOMAIN));
    }

    // Rebuilt without the catalogue and in a locale without digit grouping.
    locale::clear_domain(DOMAIN);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    locale::get_locale("", DOMAIN, {"/nonexistent"});
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ("1 of 2", locale::format("{1} of {2}", 1, 2));
        EXPECT_EQ(on_new_stream("{1,number} resources", 1234567),
                  locale::format("{1,number} resources", 1234567));
        EXPECT_EQ(fixed, locale::translate(fixed, DOMAIN));
    }

    // And back.
    locale::clear_domain(DOMAIN);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    load_catalogue();
    EXPECT_EQ("2: 1", locale::format("{1} of {2}", 1, 2));
    EXPECT_EQ("1.234.567 Ressourcen", locale::format("{1,number} resources", 1234567));
    EXPECT_EQ("Die Befehlszeile konnte nicht gelesen werden.", locale::translate(fixed, DOMAIN));
}

TEST_F(CatalogTest, TranslatedTextsAndFormattedMessagesShareNothingButTheTranslation)
{
    // A text first only translated, then formatted, and the other way round.
    load_catalogue();
    EXPECT_EQ("{2}: {1}", locale::translate("{1} of {2}", DOMAIN));
    EXPECT_EQ("2: 1", locale::format("{1} of {2}", 1, 2));
    EXPECT_EQ("{2}: {1}", locale::translate("{1} of {2}", DOMAIN));
    EXPECT_EQ("1.234.567 Ressourcen", locale::format("{1,number} resources", 1234567));
    EXPECT_EQ("{1,number} Ressourcen", locale::translate("{1,number} resources", DOMAIN));
    EXPECT_EQ("7 Ressourcen", locale::format("{1,number} resources", 7));
}
