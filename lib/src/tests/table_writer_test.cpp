/*
 * Tests of TableWriter: the unframed layout with a dashed line under the header, the framed layout
 * with borders, padding, column widths counted in characters, where insertRow puts a row, and the
 * exceptions for misuse. Each test builds a table, writes it through `written` and compares the
 * whole text, so every space and border character is checked.
 */
#include "lib/src/table_writer.hpp"

#include "lib/src/tests/console_trace.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace DeployerClient { namespace Util {
namespace {

using Row = std::vector<std::string>;

// Writes the whole table to a string so each test can compare the exact text, trailing spaces
// included.
std::string written(const TableWriter<std::string>& table, bool framed, int pad)
{
    std::ostringstream out;
    table.write(out, framed, pad);
    return out.str();
}

TEST(TableWriterTest, UnframedHeaderIsUnderlinedAndEveryCellPadded)
{
    TableWriter<std::string> table;
    table.insertHeader({"ID", "STATE"});
    table.addRow({"1", "running"});
    // Each column is as wide as its widest cell plus `pad`: "running" is 7, so STATE gets 9 and ID
    // gets 2 + 2 = 4; the dashed line spans the full 13.
    const std::string expected =
        "ID  STATE    \n"
        "-------------\n"
        "1   running  \n";
    EXPECT_EQ(written(table, false, 2), expected);

    std::ostringstream out;
    // The overload without a framed flag gives the same unframed text.
    table.write(out, 2);
    EXPECT_EQ(out.str(), expected);
}

TEST(TableWriterTest, FramedLayout)
{
    TableWriter<std::string> plain;
    plain.addRow({"a", "bb"});
    // A framed cell has one space on each side of its text, so "a" with pad 0 takes 3 dashes and
    // "bb" takes 4.
    EXPECT_EQ(written(plain, true, 0),
              "+---+----+\n"
              "| a | bb |\n"
              "+---+----+\n");

    TableWriter<std::string> headed;
    headed.addRow({"web01", "ok"});
    // The header is written first even though a row was added before it; "web01" plus pad 1 makes
    // the first column 6 wide, 8 dashes with its spaces.
    headed.insertHeader({"NODE", "STATE"});
    headed.addRow({"db", "failed"});
    EXPECT_EQ(written(headed, true, 1),
              "+--------+---------+\n"
              "| NODE   | STATE   |\n"
              "+--------+---------+\n"
              "| web01  | ok      |\n"
              "| db     | failed  |\n"
              "+--------+---------+\n");
}

TEST(TableWriterTest, WidthsCountCharactersNotBytes)
{
    TableWriter<std::string> table;
    table.addRow({"Zürich", "x"});
    table.addRow({"Bern", "y"});
    // "Zürich" is 7 bytes but 6 characters, so "Bern" is padded to 6 plus the pad of 1.
    EXPECT_EQ(written(table, false, 1),
              "Zürich x \n"
              "Bern   y \n");
}

TEST(TableWriterTest, EmptyTableWritesNothing)
{
    TableWriter<std::string> table;
    // An empty table writes no border either.
    EXPECT_EQ(written(table, true, 2), "");
    EXPECT_EQ(written(table, false, 2), "");
}

TEST(TableWriterTest, NegativePadCountsAsNone)
{
    TableWriter<std::string> table;
    table.addRow({"ab", "c"});
    table.addRow({"d", "ef"});
    // With pad -5 the widths are those of pad 0: "ab" gives 2, plus its two spaces, 4 dashes.
    EXPECT_EQ(written(table, true, -5),
              "+----+----+\n"
              "| ab | c  |\n"
              "| d  | ef |\n"
              "+----+----+\n");
}

TEST(TableWriterTest, InsertRowPositions)
{
    struct Case {
        int position;
        std::string expected;
    };
    // Starting from the rows a, b, c.
    const Case cases[] = {
        {-1, "a\nb\nc\nX\n"}, {-2, "a\nb\nX\nc\n"}, {-3, "a\nX\nb\nc\n"}, {-4, "X\na\nb\nc\n"},
        {0, "X\na\nb\nc\n"},  {1, "a\nX\nb\nc\n"},  {3, "a\nb\nc\nX\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        TableWriter<std::string> table;
        table.addRow({"a"}).addRow({"b"}).addRow({"c"});
        // Negative positions count from the end, -1 appending and -4 going before the first of 3
        // rows; 0 to 3 insert before that row, 3 being after the last.
        table.insertRow(c.position, {"X"});
        EXPECT_EQ(written(table, false, 0), c.expected);
    }
}

TEST(TableWriterTest, InsertRowOutsideTheTableThrowsAndChangesNothing)
{
    // 4 and -5 are one step past either end of a 3-row table.
    for (int position : {4, 100, -5, -100}) {
        SCOPED_TRACE(position);
        TableWriter<std::string> table;
        table.addRow({"a"}).addRow({"b"}).addRow({"c"});
        EXPECT_THROW(table.insertRow(position, {"X"}), std::out_of_range);
        EXPECT_EQ(written(table, false, 0), "a\nb\nc\n");
    }
    TableWriter<std::string> empty;
    // On an empty table 1 is already outside, while -1 still appends.
    EXPECT_THROW(empty.insertRow(1, {"X"}), std::out_of_range);
    empty.insertRow(-1, {"X"});
    EXPECT_EQ(written(empty, false, 0), "X\n");
}

TEST(TableWriterTest, RowInsertedBeforeTheHeaderIsWrittenAsTheHeader)
{
    TableWriter<std::string> table;
    table.insertHeader({"H"});
    table.addRow({"r"});
    // The header is simply the first row, so a row put at 0 takes its place and gets the dashed
    // line; "new" sets the width to 3.
    table.insertRow(0, {"new"});
    EXPECT_EQ(written(table, false, 0),
              "new\n"
              "---\n"
              "H  \n"
              "r  \n");
}

TEST(TableWriterTest, MisuseThrowsLogicErrorAndLeavesTheTableAsItWas)
{
    TableWriter<std::string> table;
    // Rows and headers with no cells are refused, and the table stays empty.
    EXPECT_THROW(table.addRow({}), std::logic_error);
    EXPECT_THROW(table.insertHeader({}), std::logic_error);
    EXPECT_EQ(written(table, false, 0), "");

    table.insertHeader({"A", "B"});
    // Once the header sets 2 columns, a second header and any row of another width are refused;
    // only the header is left, widths 1 and 1 with pad 0.
    EXPECT_THROW(table.insertHeader({"C", "D"}), std::logic_error);
    EXPECT_THROW(table.addRow({"only one"}), std::logic_error);
    EXPECT_THROW(table.addRow({"1", "2", "three"}), std::logic_error);
    EXPECT_THROW(table.insertRow(-1, {"wide cell"}), std::logic_error);
    EXPECT_EQ(written(table, false, 0),
              "AB\n"
              "--\n");
}

TEST(TableWriterTest, ColouredCellsWriteTheirTextInColourAndThePaddingPlain)
{
    // The console trace starts from attribute 0x07 and records each flush and attribute change as
    // a tag.
    testing::console_trace console{0x07};
    const Color color(true);
    TableWriter<Color::colored_string> table;
    table.addRow({Color::colored_string("Status:", ColorCode::None), color.red("failed")});
    table.addRow({Color::colored_string("User:", ColorCode::None), Color::colored_string("ab", ColorCode::None)});
    table.write(console.stream, 2);
    // Only the text of a coloured cell is written in colour: the trace flushes, switches
    // attribute, writes "failed", flushes and returns to 07 before the plain padding; widths come
    // from the text, 7 + 2 and 6 + 2.
    EXPECT_EQ(console.trace,
              "Status:  <flush><0C>failed<flush><07>  \n<flush>"
              "User:    ab      \n<flush>");
}

}  // namespace
}}  // namespace DeployerClient::Util
