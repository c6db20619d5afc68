/*
 * Tests the text output of DefaultJobPrinterBase on a console_trace stream, both with colour off
 * and with colour on. TextPrinter exposes the printer's Color so tests can build coloured strings
 * the same way the printer does.
 */
#include "lib/src/default_job_printer_base.hpp"

#include "lib/src/tests/console_trace.hpp"

#include <gtest/gtest.h>

#include <string>

namespace DeployerClient {
namespace {

class TextPrinter : public DefaultJobPrinterBase {
public:
    // JobPrinterBase is initialised here because, as a virtual base, it is initialised by the most
    // derived class.
    TextPrinter(std::ostream& out, bool color) : JobPrinterBase(out), DefaultJobPrinterBase(color) {}
    using DefaultJobPrinterBase::color_;
};

TEST(DefaultJobPrinterBaseTest, PrintWritesAndPrintlnEndsTheLineAndFlushes)
{
    testing::console_trace console;
    TextPrinter printer(console.stream, false);
    printer.print("a");
    printer.print(std::string("b"));
    printer.print(Color::colored_string("c", ColorCode::None));
    printer.println("d");
    printer.println(std::string("e"));
    printer.println(Color::colored_string("f", ColorCode::None));
    printer.println("");
    printer.flush();
    // print never flushes. println writes the text and "\n" and then flushes, even for an empty
    // line. flush adds one more.
    EXPECT_EQ(console.trace, "abcd\n<flush>e\n<flush>f\n<flush>\n<flush><flush>");
}

TEST(DefaultJobPrinterBaseTest, ColouredTextGoesThroughTheConsoleWhenColourIsOn)
{
    {
        testing::console_trace console;
        TextPrinter printer(console.stream, true);
        printer.println(printer.color_.red("failed"));
        printer.print(printer.color_.green(std::string("ok")));
        // Coloured text is framed by flush, set, text, flush and restore. println's newline and
        // its flush come after the restore.
        EXPECT_EQ(console.trace, "<flush><0C>failed<flush><07>\n<flush><flush><0A>ok<flush><07>");
    }
    {
        testing::console_trace console;
        TextPrinter printer(console.stream, false);
        printer.println(printer.color_.red("failed"));
        // With colour off, the same call writes only the text, the newline and one flush.
        EXPECT_EQ(console.trace, "failed\n<flush>");
    }
}

}  // namespace
}  // namespace DeployerClient
