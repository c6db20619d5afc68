/*
 * Implements the streaming JSON writer. Each protected operation builds its text in text_ through
 * the private helpers, and its Emit guard writes that text to out_ when the operation returns.
 * stack_ holds the open objects and arrays, each with whether it has an element yet; key_text uses
 * it to reject a misplaced key and to choose the separator. complete_ records whether a top-level
 * value has just been closed. complex_value walks a document's nested values recursively through
 * the same open and close helpers. finishDocumentWithError closes a partial document around an
 * "error" member.
 */
#include "lib/src/json_job_printer_base.hpp"

#include <cstdint>
#include <stdexcept>

namespace DeployerClient {

using stoutkit::json_container::json_value;
using stoutkit::json_container::JsonContainer;

// Every operation collects its text in text_ and hands it to the stream in one piece when it
// ends, and at each line end, which is flushed as std::endl flushes it. Nothing is left in
// text_ between operations, so a printer may write to out_ itself in between.
class JsonJobPrinterBase::Emit {
public:
    explicit Emit(JsonJobPrinterBase& printer) : printer_(printer) {}
    // Runs on a normal return and during unwinding alike, so text collected before an exception is
    // still written.
    ~Emit()
    {
        try {
            // Destructors are noexcept by default, so an exception escaping here would call
            // std::terminate.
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
// flush does nothing as well; the writer flushes out_ itself at each padding and at the end of
// finishDocumentWithError.
void JsonJobPrinterBase::flush() {}

void JsonJobPrinterBase::emit()
{
    // Empty text never touches the stream; otherwise the text goes out in one write call and the
    // buffer is cleared.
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
    // A new value starts with no element, so its first member gets no separator.
    stack_.emplace(type, false);
    // Opening any value clears complete_, so finishDocumentWithError works again on a document
    // begun after a finished one.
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
    // The type is read before the pop; the padding comes after it.
    auto type = stack_.top().first;
    stack_.pop();
    if (style == PaddingStyle::Newline || style == PaddingStyle::CommaLine) {
        // Because the pop happens first, the bracket is indented at the outer depth: closing an
        // array nested one level deep writes a line end, 2 blanks, then "]".
        padding_text();
    }
    text_ += type == ComplexValueType::Array ? ']' : '}';
    // This is true only when this close emptied the stack, that is, when a top-level value ended.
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
    // Converted to int64_t so the number goes through the same compact-text routine as every other
    // value.
    stoutkit::json_container::appendCompactText(text_, json_value(static_cast<int64_t>(value)));
}

void JsonJobPrinterBase::simple_value(const std::string* key, const json_value& value,
                                      PaddingStyle style)
{
    key_text(key, style);
    // Any json_value, objects and arrays included, is written here on one line with no padding.
    stoutkit::json_container::appendCompactText(text_, value);
}

void JsonJobPrinterBase::complex_value(const std::string* key, const json_value& value,
                                       PaddingStyle style)
{
    // Null members and elements are simple values like every scalar.
    if (value.IsObject()) {
        open_value(key, ComplexValueType::Object, style);
        const stoutkit::json_container::FirstMembers first(value);
        std::string name;
        for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
            // The name is copied with its length, so a name that contains NUL characters keeps its
            // full text.
            name.assign(m->name.GetString(), m->name.GetStringLength());
            // Each member gets the caller's style, so Newline lays out one member per line at
            // every depth.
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
        // At the top level no separator or padding is written.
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
        // For example, with one open object that already has a member, Newline writes "," then a
        // line end and 2 blanks, while CommaLine writes a line end, 2 blanks, ",", a line end and
        // 2 blanks.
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
        // Marks the container as having an element, so the next value gets a separator.
        innermost.second = true;
    }

    if (key != nullptr) {
        // Escaped exactly as the document's own JSON text escapes strings.
        stoutkit::json_container::appendCompactText(
            text_, json_value(rapidjson::StringRef(key->data(), key->size())));
        // None gives "key":value; every other style gives "key": value.
        text_ += style != PaddingStyle::None ? ": " : ":";
    }
}

void JsonJobPrinterBase::padding_text()
{
    // What std::endl does: the line end, then a flush of the stream.
    text_ += '\n';
    // The line end is written before the flush so that it reaches the stream. The blanks then
    // start a new text_, which the calling operation's Emit writes.
    emit();
    out_.flush();
    // For example, with two open values this appends 4 blanks.
    text_.append(2 * stack_.size(), ' ');
}

void JsonJobPrinterBase::printPadding()
{
    Emit emit(*this);
    padding_text();
}

void JsonJobPrinterBase::printPadding(std::ostream& out)
{
    // Pending text goes to out_ first; the line end and blanks go to out, which may be another
    // stream, and are never kept in text_.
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
        // With nothing open and no complete document, the root object is opened here.
        startNewComplexValue(PaddingStyle::Newline);
    }
    // For example, a root holding a "nodes" array that holds an object needs two closes to leave
    // only the root open.
    while (nestingLevel() > 1) {
        endCurrentComplexValue(PaddingStyle::Newline);
    }
    // The root must be an object: under an array root, the key makes key_text throw
    // std::logic_error.
    printSimpleValue("error", error, PaddingStyle::Newline);
    endCurrentComplexValue(PaddingStyle::Newline);
    // The closing "}" follows the last padding, which did the last flush, so without this flush it
    // could stay buffered.
    out_.flush();
}

}  // namespace DeployerClient
