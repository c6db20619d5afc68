#include "lib/src/json_job_printer_base.hpp"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace DeployerClient {

using stoutkit::json_container::json_value;
using stoutkit::json_container::JsonContainer;

namespace {

// The bytes that the JSON writer escapes in a string: the quotation mark, the backslash and
// every byte below 0x20.
struct EscapedBytes {
    bool escaped[256] = {};
    EscapedBytes()
    {
        for (int c = 0; c < 0x20; ++c) {
            escaped[c] = true;
        }
        escaped[static_cast<unsigned char>('"')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
    }
};

// A text as a JSON string, written by the same RapidJSON writer (compact, no flags) that
// writes a JsonContainer's text, so it is escaped exactly as a string value of the
// document; a text without bytes to escape is put between quotation marks as it is.
void appendString(std::string& out, const char* text, size_t size)
{
    static const EscapedBytes bytes;
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    if (std::none_of(begin, begin + size, [](unsigned char c) { return bytes.escaped[c]; })) {
        out += '"';
        out.append(text, size);
        out += '"';
        return;
    }
    using buffer_type = rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;
    buffer_type buffer;
    rapidjson::Writer<buffer_type, rapidjson::UTF8<char>, rapidjson::UTF8<char>, rapidjson::CrtAllocator,
                      rapidjson::kWriteNoFlags>
        writer(buffer);
    writer.String(text, static_cast<rapidjson::SizeType>(size));
    out.append(buffer.GetString(), buffer.GetSize());
}

template <typename Integer>
void appendInteger(std::string& out, Integer value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

// The compact JSON text of a value: scalars directly, anything else through the document's
// own writer.
void appendCompact(std::string& out, const json_value& value)
{
    switch (value.GetType()) {
        case rapidjson::kNullType: out += "null"; return;
        case rapidjson::kFalseType: out += "false"; return;
        case rapidjson::kTrueType: out += "true"; return;
        case rapidjson::kStringType: appendString(out, value.GetString(), value.GetStringLength()); return;
        case rapidjson::kNumberType:
            if (value.IsInt64()) {
                appendInteger(out, value.GetInt64());
                return;
            }
            if (value.IsUint64()) {
                appendInteger(out, value.GetUint64());
                return;
            }
            break;
        default: break;
    }
    out += stoutkit::json_container::valueToString(value);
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

// Every operation collects its text in text_ and hands it to the stream in one piece when it
// ends, and at each line end, which is flushed as std::endl flushes it. Nothing is left in
// text_ between operations, so a printer may write to out_ itself in between.
class JsonJobPrinterBase::Emit {
public:
    explicit Emit(JsonJobPrinterBase& printer) : printer_(printer) {}
    ~Emit()
    {
        try {
            printer_.emit();
        } catch (...) {
            // A stream that throws has refused the text; there is nobody to tell here.
        }
    }
    Emit(const Emit&) = delete;
    Emit& operator=(const Emit&) = delete;

private:
    JsonJobPrinterBase& printer_;
};

JsonJobPrinterBase::~JsonJobPrinterBase() = default;

void JsonJobPrinterBase::print(const char*) {}
void JsonJobPrinterBase::print(const std::string&) {}
void JsonJobPrinterBase::print(const Color::colored_string&) {}
void JsonJobPrinterBase::println(const char*) {}
void JsonJobPrinterBase::println(const std::string&) {}
void JsonJobPrinterBase::println(const Color::colored_string&) {}
void JsonJobPrinterBase::flush() {}

void JsonJobPrinterBase::emit()
{
    if (!text_.empty()) {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }
}

void JsonJobPrinterBase::startNewComplexValue(PaddingStyle style)
{
    Emit emit(*this);
    open_value(nullptr, ComplexValueType::Object, style);
}

void JsonJobPrinterBase::startNewComplexValue(ComplexValueType type, PaddingStyle style)
{
    Emit emit(*this);
    open_value(nullptr, type, style);
}

void JsonJobPrinterBase::startNewComplexValue(const std::string& key, PaddingStyle style)
{
    Emit emit(*this);
    open_value(&key, ComplexValueType::Object, style);
}

void JsonJobPrinterBase::startNewComplexValue(const std::string& key, ComplexValueType type,
                                              PaddingStyle style)
{
    Emit emit(*this);
    open_value(&key, type, style);
}

void JsonJobPrinterBase::open_value(const std::string* key, ComplexValueType type, PaddingStyle style)
{
    key_text(key, style);
    text_ += type == ComplexValueType::Array ? '[' : '{';
    stack_.emplace(type, false);
    complete_ = false;
}

void JsonJobPrinterBase::endCurrentComplexValue(PaddingStyle style)
{
    Emit emit(*this);
    close_value(style);
}

void JsonJobPrinterBase::close_value(PaddingStyle style)
{
    if (stack_.empty()) {
        throw std::logic_error("JSON writer: no object or array is open");
    }
    auto type = stack_.top().first;
    stack_.pop();
    if (style == PaddingStyle::Newline || style == PaddingStyle::CommaLine) {
        padding_text();
    }
    text_ += type == ComplexValueType::Array ? ']' : '}';
    complete_ = stack_.empty();
}

void JsonJobPrinterBase::printSimpleValue(const JsonContainer& value, PaddingStyle style)
{
    Emit emit(*this);
    simple_value(nullptr, value.getRaw(), style);
}

void JsonJobPrinterBase::printSimpleValue(const std::string& key, const JsonContainer& value,
                                          PaddingStyle style)
{
    Emit emit(*this);
    simple_value(&key, value.getRaw(), style);
}

void JsonJobPrinterBase::printSimpleValue(const std::string& key, const json_value& value,
                                          PaddingStyle style)
{
    Emit emit(*this);
    simple_value(&key, value, style);
}

void JsonJobPrinterBase::printComplexValue(const JsonContainer& value, PaddingStyle style)
{
    Emit emit(*this);
    complex_value(nullptr, value.getRaw(), style);
}

void JsonJobPrinterBase::printComplexValue(const std::string& key, const JsonContainer& value,
                                           PaddingStyle style)
{
    Emit emit(*this);
    complex_value(&key, value.getRaw(), style);
}

void JsonJobPrinterBase::printComplexValue(const std::string& key, const json_value& value,
                                           PaddingStyle style)
{
    Emit emit(*this);
    complex_value(&key, value, style);
}

void JsonJobPrinterBase::printIntegerValue(const std::string& key, long long value, PaddingStyle style)
{
    Emit emit(*this);
    key_text(&key, style);
    appendInteger(text_, value);
}

void JsonJobPrinterBase::simple_value(const std::string* key, const json_value& value,
                                      PaddingStyle style)
{
    key_text(key, style);
    appendCompact(text_, value);
}

void JsonJobPrinterBase::complex_value(const std::string* key, const json_value& value,
                                       PaddingStyle style)
{
    // Null members and elements are simple values like every scalar.
    if (value.IsObject()) {
        open_value(key, ComplexValueType::Object, style);
        const FirstMembers first(value);
        std::string name;
        for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
            name.assign(m->name.GetString(), m->name.GetStringLength());
            complex_value(&name, first(m->name), style);
        }
        close_value(style);
    } else if (value.IsArray()) {
        open_value(key, ComplexValueType::Array, style);
        for (const auto& element : value.GetArray()) {
            complex_value(nullptr, element, style);
        }
        close_value(style);
    } else {
        simple_value(key, value, style);
    }
}

void JsonJobPrinterBase::printKey(const std::string* key, PaddingStyle style)
{
    Emit emit(*this);
    key_text(key, style);
}

void JsonJobPrinterBase::key_text(const std::string* key, PaddingStyle style)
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
                text_ += ',';
                break;
            case PaddingStyle::Space:
                text_ += ", ";
                break;
            case PaddingStyle::Newline:
                text_ += ',';
                padding_text();
                break;
            case PaddingStyle::CommaLine:
                padding_text();
                text_ += ',';
                padding_text();
                break;
        }
    } else {
        if (style == PaddingStyle::Newline || style == PaddingStyle::CommaLine) {
            padding_text();
        }
        innermost.second = true;
    }

    if (key != nullptr) {
        // Escaped exactly as the document's own JSON text escapes strings.
        appendString(text_, key->data(), key->size());
        text_ += style != PaddingStyle::None ? ": " : ":";
    }
}

void JsonJobPrinterBase::padding_text()
{
    // What std::endl does: the line end, then a flush of the stream.
    text_ += '\n';
    emit();
    out_.flush();
    text_.append(2 * stack_.size(), ' ');
}

void JsonJobPrinterBase::printPadding()
{
    Emit emit(*this);
    padding_text();
}

void JsonJobPrinterBase::printPadding(std::ostream& out)
{
    emit();
    out << std::endl << std::string(2 * stack_.size(), ' ');
}

size_t JsonJobPrinterBase::nestingLevel() const { return stack_.size(); }

void JsonJobPrinterBase::finishDocumentWithError(const JsonContainer& error)
{
    if (complete_) {
        return;
    }
    if (nestingLevel() == 0) {
        startNewComplexValue(PaddingStyle::Newline);
    }
    while (nestingLevel() > 1) {
        endCurrentComplexValue(PaddingStyle::Newline);
    }
    printSimpleValue("error", error, PaddingStyle::Newline);
    endCurrentComplexValue(PaddingStyle::Newline);
    out_.flush();
}

}  // namespace DeployerClient
