#include "lib/src/json_job_printer_base.hpp"

#include "lib/src/util.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <stdexcept>

namespace DeployerClient {

using stoutkit::json_container::DataType;
using stoutkit::json_container::JsonContainer;

namespace {

// A key as a JSON string, written by the same RapidJSON writer (compact, no flags) that
// writes a JsonContainer's text, so it is escaped exactly as a string value of the
// document; without building a document for every key of every line.
std::string keyText(const std::string& key)
{
    using buffer_type = rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;
    buffer_type buffer;
    rapidjson::Writer<buffer_type, rapidjson::UTF8<char>, rapidjson::UTF8<char>, rapidjson::CrtAllocator,
                      rapidjson::kWriteNoFlags>
        writer(buffer);
    writer.String(key.data(), static_cast<rapidjson::SizeType>(key.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

JsonJobPrinterBase::~JsonJobPrinterBase() = default;

void JsonJobPrinterBase::print(const char*) {}
void JsonJobPrinterBase::print(const std::string&) {}
void JsonJobPrinterBase::print(const Color::colored_string&) {}
void JsonJobPrinterBase::println(const char*) {}
void JsonJobPrinterBase::println(const std::string&) {}
void JsonJobPrinterBase::println(const Color::colored_string&) {}
void JsonJobPrinterBase::flush() {}

void JsonJobPrinterBase::startNewComplexValue(PaddingStyle style)
{
    open_value(nullptr, ComplexValueType::Object, style);
}

void JsonJobPrinterBase::startNewComplexValue(ComplexValueType type, PaddingStyle style)
{
    open_value(nullptr, type, style);
}

void JsonJobPrinterBase::startNewComplexValue(const std::string& key, PaddingStyle style)
{
    open_value(&key, ComplexValueType::Object, style);
}

void JsonJobPrinterBase::startNewComplexValue(const std::string& key, ComplexValueType type,
                                              PaddingStyle style)
{
    open_value(&key, type, style);
}

void JsonJobPrinterBase::open_value(const std::string* key, ComplexValueType type,
                                              PaddingStyle style)
{
    printKey(key, style);
    out_ << (type == ComplexValueType::Array ? '[' : '{');
    stack_.emplace(type, false);
}

void JsonJobPrinterBase::endCurrentComplexValue(PaddingStyle style)
{
    if (stack_.empty()) {
        throw std::logic_error("JSON writer: no object or array is open");
    }
    auto type = stack_.top().first;
    stack_.pop();
    if (style == PaddingStyle::Newline || style == PaddingStyle::CommaLine) {
        printPadding();
    }
    out_ << (type == ComplexValueType::Array ? ']' : '}');
}

void JsonJobPrinterBase::printSimpleValue(const JsonContainer& value, PaddingStyle style)
{
    simple_value(nullptr, value, style);
}

void JsonJobPrinterBase::printSimpleValue(const std::string& key, const JsonContainer& value,
                                          PaddingStyle style)
{
    simple_value(&key, value, style);
}

void JsonJobPrinterBase::simple_value(const std::string* key, const JsonContainer& value,
                                          PaddingStyle style)
{
    printKey(key, style);
    out_ << value.toString();
}

void JsonJobPrinterBase::printComplexValue(const JsonContainer& value, PaddingStyle style)
{
    complex_value(nullptr, value, style);
}

void JsonJobPrinterBase::printComplexValue(const std::string& key, const JsonContainer& value,
                                           PaddingStyle style)
{
    complex_value(&key, value, style);
}

void JsonJobPrinterBase::complex_value(const std::string* key, const JsonContainer& value,
                                           PaddingStyle style)
{
    switch (value.type()) {
        case DataType::Object:
            open_value(key, ComplexValueType::Object, style);
            for (const auto& name : value.keys()) {
                // Read as a container, null would become an empty object.
                if (value.type(name) == DataType::Null) {
                    simple_value(&name, Util::JSON_NULL, style);
                } else {
                    complex_value(&name, value.get<JsonContainer>(name), style);
                }
            }
            endCurrentComplexValue(style);
            break;
        case DataType::Array:
            open_value(key, ComplexValueType::Array, style);
            for (size_t i = 0; i < value.size(); ++i) {
                if (value.type(i) == DataType::Null) {
                    simple_value(nullptr, Util::JSON_NULL, style);
                } else {
                    complex_value(nullptr, value.get<JsonContainer>(i), style);
                }
            }
            endCurrentComplexValue(style);
            break;
        default:
            simple_value(key, value, style);
            break;
    }
}

void JsonJobPrinterBase::printKey(const std::string* key, PaddingStyle style)
{
    // Checked before anything is written, so wrong use leaves the document as it was.
    if (stack_.empty()) {
        if (key != nullptr) {
            throw std::logic_error("JSON writer: a top-level value has no key");
        }
        return;
    }
    auto& innermost = stack_.top();
    if (innermost.first == ComplexValueType::Object && key == nullptr) {
        throw std::logic_error("JSON writer: a member of an object needs a key");
    }
    if (innermost.first == ComplexValueType::Array && key != nullptr) {
        throw std::logic_error("JSON writer: an array element has no key");
    }

    if (innermost.second) {
        switch (style) {
            case PaddingStyle::None:
                out_ << ',';
                break;
            case PaddingStyle::Space:
                out_ << ", ";
                break;
            case PaddingStyle::Newline:
                out_ << ',';
                printPadding();
                break;
            case PaddingStyle::CommaLine:
                printPadding();
                out_ << ',';
                printPadding();
                break;
        }
    } else {
        if (style == PaddingStyle::Newline || style == PaddingStyle::CommaLine) {
            printPadding();
        }
        innermost.second = true;
    }

    if (key != nullptr) {
        // Escaped exactly as the document's own JSON text escapes strings.
        out_ << keyText(*key) << ':';
        if (style != PaddingStyle::None) {
            out_ << ' ';
        }
    }
}

void JsonJobPrinterBase::printPadding() { printPadding(out_); }

void JsonJobPrinterBase::printPadding(std::ostream& out)
{
    out << std::endl << std::string(2 * stack_.size(), ' ');
}

size_t JsonJobPrinterBase::nestingLevel() const { return stack_.size(); }

}  // namespace DeployerClient
