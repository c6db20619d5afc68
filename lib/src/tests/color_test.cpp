/*
 * Tests Color, colored_string and color_to_word against a recording console that stands in for
 * standard output, checking both the text written to the stream and the attribute reads and
 * writes. A coloured write reads the current attribute word, sets a word made from the colour, and
 * then restores the word it read. Colour switched off, the None code and output that is not a
 * terminal all give the same plain text with no attribute change. A console_trace test also checks
 * where the stream is flushed relative to each attribute change.
 */
#include "lib/src/color.hpp"

#include "lib/src/tests/console_trace.hpp"

#include "lib/stoutkit/platform/testing/recording_console.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace DeployerClient {
namespace {

using stoutkit::platform::stdout_handle;
using stoutkit::platform::testing::recording_console;
using call = recording_console::call;
using op = recording_console::operation;

TEST(ColorTest, EachCodeIsWrittenWithItsWordAndThePreviousWordRestored)
{
    // Pairs each colour code with the foreground word that color_to_word must return for it.
    struct Case {
        ColorCode code;
        unsigned short word;
    };
    const Case cases[] = {
        {ColorCode::Cyan, 11}, {ColorCode::Green, 10},   {ColorCode::Yellow, 14},
        {ColorCode::Red, 12},  {ColorCode::Magenta, 13}, {ColorCode::Blue, 9},
    };
    for (const auto& c : cases) {
        // Labels any failure with the numeric code of the case that produced it.
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(color_to_word(c.code), c.word);

        recording_console console;
        std::ostringstream out;
        out << Color::colored_string("text", c.code);
        EXPECT_EQ(out.str(), "text");
        // One read of the current word (0x07 by default), one set to the colour's word, then a set
        // back to the word that was read.
        EXPECT_EQ(console.calls, (std::vector<call>{{op::get, stdout_handle, 0x07},
                                                    {op::set, stdout_handle, c.word},
                                                    {op::set, stdout_handle, 0x07}}));
    }
    // None still maps to a word, although colorize with None makes no console call at all (see
    // PlainTextMakesNoConsoleCall).
    EXPECT_EQ(color_to_word(ColorCode::None), 8);
}

TEST(ColorTest, BackgroundIsKeptAndTheForegroundReplaced)
{
    recording_console console{0x17};  // grey on blue
    std::ostringstream out;
    out << Color(true).red("failed");
    EXPECT_EQ(out.str(), "failed");
    // The background nibble 1 of 0x17 is kept and the foreground 7 is replaced by Red's 12 (0xC),
    // giving 0x1C. The saved 0x17 is then written back.
    EXPECT_EQ(console.set_words(stdout_handle), (std::vector<unsigned short>{0x1C, 0x17}));
    EXPECT_EQ(console.word(stdout_handle), 0x17);
}

TEST(ColorTest, StreamIsFlushedAroundTheColouredTextOnly)
{
    testing::console_trace console{0x07};
    console.stream << "a " << Color(true).green(std::string("ok")) << " b";
    // The stream is flushed before the attribute change so "a " is written in the old colour, and
    // again before the restore. The plain " b" that follows gets no flush.
    EXPECT_EQ(console.trace, "a <flush><0A>ok<flush><07> b");
}

TEST(ColorTest, PlainTextMakesNoConsoleCall)
{
    recording_console console;
    std::ostringstream out;
    const Color off(false);
    const Color on(true);
    out << off.red("a") << off.red(std::string("b")) << off.green(std::string("c"))
        << off.yellow(std::string("d")) << off.cyan(std::string("e")) << off.magenta(std::string("f"))
        << on.colorize("g", ColorCode::None);
    EXPECT_EQ(out.str(), "abcdefg");
    // Neither a Color built with false nor the None code reads or sets an attribute.
    EXPECT_TRUE(console.calls.empty());
}

TEST(ColorTest, ColorFunctionsChooseTheirCodesWhenColourIsOn)
{
    const Color on(true);
    const Color off(false);
    EXPECT_EQ(on.red("x").color, ColorCode::Red);
    EXPECT_EQ(on.red(std::string("x")).color, ColorCode::Red);
    EXPECT_EQ(on.green(std::string("x")).color, ColorCode::Green);
    EXPECT_EQ(on.yellow(std::string("x")).color, ColorCode::Yellow);
    EXPECT_EQ(on.cyan(std::string("x")).color, ColorCode::Cyan);
    EXPECT_EQ(on.magenta(std::string("x")).color, ColorCode::Magenta);
    EXPECT_EQ(on.colorize("x", ColorCode::Blue).color, ColorCode::Blue);
    EXPECT_EQ(off.colorize(std::string("x"), ColorCode::Blue).color, ColorCode::None);
    EXPECT_EQ(on.red("x").text, "x");
}

TEST(ColorTest, RedirectedOutputGetsPlainTextAndNoAttributeChange)
{
    recording_console console{0x07, false};  // standard output is not a terminal
    std::ostringstream out;
    out << Color(true).red("failed") << "\n";
    EXPECT_EQ(out.str(), "failed\n");
    // Color(true) is not enough on its own: output that is not a terminal gets no attribute set.
    EXPECT_TRUE(console.set_words(stdout_handle).empty());
}

}  // namespace
}  // namespace DeployerClient
