#pragma once

// The one output interface of every printer. A tool's printer class derives from the
// tool's printer interface and from one style (DefaultJobPrinterBase: text with colour,
// JsonJobPrinterBase: one streamed JSON document), both of which inherit this class
// virtually, so there is one JobPrinterBase, and one output stream, per printer.
//
// Being a virtual base, JobPrinterBase is constructed by the most derived class:
//
//   DefaultJobPrinter(bool color)
//       : JobPrinterBase(boost::nowide::cout), DefaultJobPrinterBase(color) {}
//
// An intermediate class that is not abstract must name JobPrinterBase in its
// initialiser list as well; that initialiser only counts when it is the most derived.

#include "lib/src/color.hpp"

#include <ostream>
#include <string>

namespace DeployerClient {

class JobPrinterBase {
public:
    explicit JobPrinterBase(std::ostream& out) : out_(out) {}
    virtual ~JobPrinterBase() = default;

    JobPrinterBase(const JobPrinterBase&) = delete;
    JobPrinterBase& operator=(const JobPrinterBase&) = delete;

    virtual void print(const char* text) = 0;
    virtual void print(const std::string& text) = 0;
    virtual void print(const Color::colored_string& text) = 0;
    virtual void println(const char* text) = 0;
    virtual void println(const std::string& text) = 0;
    virtual void println(const Color::colored_string& text) = 0;
    virtual void flush() = 0;

protected:
    std::ostream& out_;
};

}  // namespace DeployerClient
