#pragma once

// The text style of the printers: everything goes to the printer's stream as it is,
// coloured strings through the console colours (plain when colour is off).

#include "lib/src/color.hpp"
#include "lib/src/job_printer_base.hpp"

#include <string>

namespace DeployerClient {

class DefaultJobPrinterBase : public virtual JobPrinterBase {
public:
    // `color`: whether the printer's texts are coloured (see color_).
    explicit DefaultJobPrinterBase(bool color);
    // A style is only ever part of a complete printer.
    ~DefaultJobPrinterBase() override = 0;

    void print(const char* text) override;
    void print(const std::string& text) override;
    void print(const Color::colored_string& text) override;
    // The text, then std::endl (a line end and a flush).
    void println(const char* text) override;
    void println(const std::string& text) override;
    void println(const Color::colored_string& text) override;
    void flush() override;

protected:
    Color color_;
};

}  // namespace DeployerClient
