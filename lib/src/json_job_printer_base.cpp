#include "lib/src/json_job_printer_base.hpp"

#include "lib/src/util.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace DeployerClient {

using stoutkit::json_container::DataType;
using stoutkit::json_container::json_value;
using stoutkit::json_container::JsonContainer;

namespace {

// A text as a JSON string, written by the same RapidJSON writer (compact, no flags) that
// writes a JsonContainer's text, so it is escaped exactly as a string value of the
// document. The writer escapes only the quotation mark, the backslash and bytes below
// 0x20; a text without them is written between quotation marks as it is.
void writeString(std::ostream& out, const char* text, size_t size)
{
    bool plain = true;
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out.put('"');
        out.write(text, static_cast<std::streamsize>(size));
        out.put('"');
        return;
    }
    using buffer_type = rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;
    buffer_type buffer;
    rapidjson::Writer<buffer_type, rapidjson::UTF8<char>, rapidjson::UTF8<char>, rapidjson::CrtAllocator,
                      rapidjson::kWriteNoFlags>
        writer(buffer);
    writer.String(text, static_cast<rapidjson::SizeType>(size));
    out.write(buffer.GetString(), static_cast<std::streamsize>(buffer.GetSize()));
}

template <typename Integer>
void writeInteger(std::ostream& out, Integer value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.write(digits, end - digits);
}

// The compact JSON text of a scalar, or of any value through the document's own writer.
void writeCompact(std::ostream& out, const json_value& value)
{
    switch (value.GetType()) {
        case rapidjson::kNullType: out.write("null", 4); return;
        case rapidjson::kFalseType: out.write("false", 5); return;
        case rapidjson::kTrueType: out.write("true", 4); return;
        case rapidjson::kStringType: writeString(out, value.GetString(), value.GetStringLength()); return;
        case rapidjson::kNumberType:
            if (value.IsInt64()) {
                writeInteger(out, value.GetInt64());
                return;
            }
            if (value.IsUint64()) {
                writeInteger(out, value.GetUint64());
                return;
            }
            break;
        default: break;
    }
    out << stoutkit::json_container::valueToString(value);
}

// Blanks for the indentation of a line, written without building a string.
void writeBlanks(std::ostream& out, size_t count)
{
    static const char BLANKS[] = "                                                                ";
    constexpr size_t CHUNK = sizeof BLANKS - 1;
    for (; count > CHUNK; count -= CHUNK) {
        out.write(BLANKS, CHUNK);
    }
    out.write(BLANKS, static_cast<std::streamsize>(count));
}

// The member an object shows under a name: the first member of that name, as the
// document's own look-up by name finds it (a repeated name shows its first value again).
class FirstMembers {
public:
    explicit FirstMembers(const json_value& object) : object_(object)
    {
        // A linear look-up per member is quickest for the usual small objects.
        if (object.MemberCount() > 16) {
            for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
                first_.emplace(std::string_view(m->name.GetString(), m->name.GetStringLength()),
                               &m->value);
            }
        }
    }

    const json_value& operator()(const json_value& name) const
    {
        if (first_.empty()) {
            return object_.FindMember(name)->value;
        }
        return *first_.at(std::string_view(name.GetString(), name.GetStringLength()));
    }

private:
    const json_value& object_;
    std::unordered_map<std::string_view, const json_value*> first_;
};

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
    raw_simple_value(key, value.getRaw(), style);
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
    raw_complex_value(key, value.getRaw(), style);
}

void JsonJobPrinterBase::printSimpleValue(const std::string& key, const json_value& value,
                                          PaddingStyle style)
{
    raw_simple_value(&key, value, style);
}

void JsonJobPrinterBase::printComplexValue(const std::string& key, const json_value& value,
                                           PaddingStyle style)
{
    raw_complex_value(&key, value, style);
}

void JsonJobPrinterBase::printIntegerValue(const std::string& key, long long value, PaddingStyle style)
{
    printKey(&key, style);
    writeInteger(out_, value);
}

void JsonJobPrinterBase::raw_simple_value(const std::string* key, const json_value& value,
                                          PaddingStyle style)
{
    printKey(key, style);
    writeCompact(out_, value);
}

void JsonJobPrinterBase::raw_complex_value(const std::string* key, const json_value& value,
                                           PaddingStyle style)
{
    // The layout of complex_value, read in place.
    if (value.IsObject()) {
        open_value(key, ComplexValueType::Object, style);
        const FirstMembers first(value);
        std::string name;
        for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
            name.assign(m->name.GetString(), m->name.GetStringLength());
            const json_value& member = first(m->name);
            if (member.IsObject() || member.IsArray()) {
                raw_complex_value(&name, member, style);
            } else {
                raw_simple_value(&name, member, style);
            }
        }
        endCurrentComplexValue(style);
    } else if (value.IsArray()) {
        open_value(key, ComplexValueType::Array, style);
        for (const auto& element : value.GetArray()) {
            if (element.IsObject() || element.IsArray()) {
                raw_complex_value(nullptr, element, style);
            } else {
                raw_simple_value(nullptr, element, style);
            }
        }
        endCurrentComplexValue(style);
    } else {
        raw_simple_value(key, value, style);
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
        writeString(out_, key->data(), key->size());
        if (style != PaddingStyle::None) {
            out_.write(": ", 2);
        } else {
            out_.put(':');
        }
    }
}

void JsonJobPrinterBase::printPadding() { printPadding(out_); }

void JsonJobPrinterBase::printPadding(std::ostream& out)
{
    out << std::endl;
    writeBlanks(out, 2 * stack_.size());
}

size_t JsonJobPrinterBase::nestingLevel() const { return stack_.size(); }

}  // namespace DeployerClient
