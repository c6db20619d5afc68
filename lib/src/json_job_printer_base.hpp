#pragma once

// The JSON style of the printers: one JSON document written value by value while a job
// is still running. Printers open and close objects and arrays and write values through
// the protected operations; the writer never closes anything on its own (not even in its
// destructor). The text operations (print, println, flush) write nothing, so progress
// lines and the spinner never reach the document.
//
// Layout of a value by its PaddingStyle (the separator comes before every value but the
// first of its object or array; a padding is a line end and two blanks per open value):
//   None       ","                      then  "key":value
//   Space      ", "                     then  "key": value
//   Newline    "," padding              (first value: padding)
//   CommaLine  padding "," padding      (first value: padding)
// Closing with Newline or CommaLine puts the bracket on a new line at the outer depth.

#include "lib/src/job_printer_base.hpp"

#include "lib/stoutkit/json_container/json_container.hpp"

#include <cstddef>
#include <ostream>
#include <stack>
#include <string>
#include <utility>

namespace DeployerClient {

class JsonJobPrinterBase : public virtual JobPrinterBase {
public:
    enum class ComplexValueType { Object = 0, Array = 1 };
    enum class PaddingStyle { None = 0, Space = 1, Newline = 2, CommaLine = 3 };

    JsonJobPrinterBase() = default;
    // A style is only ever part of a complete printer.
    ~JsonJobPrinterBase() override = 0;

    void print(const char* text) override;
    void print(const std::string& text) override;
    void print(const Color::colored_string& text) override;
    void println(const char* text) override;
    void println(const std::string& text) override;
    void println(const Color::colored_string& text) override;
    void flush() override;

protected:
    // Wrong use is a programming error and throws std::logic_error before anything is
    // written: a key at the top level or inside an array, no key inside an object,
    // closing with nothing open.

    // Open an object (the default) or an array, as an array element or the top-level
    // value, or under a key of the enclosing object.
    void startNewComplexValue(PaddingStyle style);
    void startNewComplexValue(ComplexValueType type, PaddingStyle style);
    void startNewComplexValue(const std::string& key, PaddingStyle style);
    void startNewComplexValue(const std::string& key, ComplexValueType type, PaddingStyle style);

    // Close the innermost open value.
    void endCurrentComplexValue(PaddingStyle style);

    // One value as compact JSON text.
    void printSimpleValue(const stoutkit::json_container::JsonContainer& value, PaddingStyle style);
    void printSimpleValue(const std::string& key, const stoutkit::json_container::JsonContainer& value,
                          PaddingStyle style);

    // Any value; objects and arrays are laid out member by member in the same style at
    // every depth.
    void printComplexValue(const stoutkit::json_container::JsonContainer& value, PaddingStyle style);
    void printComplexValue(const std::string& key, const stoutkit::json_container::JsonContainer& value,
                           PaddingStyle style);

    // The same for a value of a document as it stands (a member of a reply), written
    // without copying it into a container first.
    void printSimpleValue(const std::string& key, const stoutkit::json_container::json_value& value,
                          PaddingStyle style);
    void printComplexValue(const std::string& key, const stoutkit::json_container::json_value& value,
                           PaddingStyle style);

    // An integer member, written as a document holding the number writes it.
    void printIntegerValue(const std::string& key, long long value, PaddingStyle style);

    // The separator, padding and key before a value (key: null for an array element or
    // the top-level value).
    void printKey(const std::string* key, PaddingStyle style);

    // A line end (std::endl) and two blanks per open value.
    void printPadding();
    void printPadding(std::ostream& out);

    // The number of open objects and arrays.
    size_t nestingLevel() const;

    // Ends a failed run's document with an "error" member of its root object: closes what
    // is open down to the root (opening the root when nothing was written yet), adds
    // "error", closes the root and flushes. Writes nothing once a document is complete:
    // a second document after it would leave the output unreadable.
    void finishDocumentWithError(const stoutkit::json_container::JsonContainer& error);

private:
    // Each operation collects its text in text_ and writes it to out_ before it returns
    // (see Emit); the helpers below append to it.
    class Emit;
    void emit();
    void open_value(const std::string* key, ComplexValueType type, PaddingStyle style);
    void close_value(PaddingStyle style);
    void simple_value(const std::string* key, const stoutkit::json_container::json_value& value,
                      PaddingStyle style);
    void complex_value(const std::string* key, const stoutkit::json_container::json_value& value,
                       PaddingStyle style);
    void key_text(const std::string* key, PaddingStyle style);
    void padding_text();

    // The open values, innermost on top, each with whether it has an element yet.
    std::stack<std::pair<ComplexValueType, bool>> stack_;
    // Whether the last top-level value written is complete.
    bool complete_ = false;
    std::string text_;
};

}  // namespace DeployerClient
