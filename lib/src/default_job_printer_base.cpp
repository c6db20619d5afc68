/*
 * Implements the text style: each print and println hands its argument to the printer's stream
 * out_ unchanged, with coloured strings going through their own stream operator, and println adds
 * std::endl.
 */
#include "lib/src/default_job_printer_base.hpp"

#include <ostream>

namespace DeployerClient {

DefaultJobPrinterBase::DefaultJobPrinterBase(bool color) : color_(color) {}

// Defined although pure, because the destructor of every derived printer calls it.
DefaultJobPrinterBase::~DefaultJobPrinterBase() = default;

void DefaultJobPrinterBase::print(const char* text) { out_ << text; }

void DefaultJobPrinterBase::print(const std::string& text) { out_ << text; }

void DefaultJobPrinterBase::print(const Color::colored_string& text) { out_ << text; }

void DefaultJobPrinterBase::println(const char* text) { out_ << text << std::endl; }

void DefaultJobPrinterBase::println(const std::string& text) { out_ << text << std::endl; }

void DefaultJobPrinterBase::println(const Color::colored_string& text) { out_ << text << std::endl; }

void DefaultJobPrinterBase::flush() { out_.flush(); }

}  // namespace DeployerClient
