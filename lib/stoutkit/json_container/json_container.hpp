#pragma once

#include <rapidjson/allocators.h>
#include <rapidjson/document.h>
#include <rapidjson/encodings.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stoutkit { namespace json_container {

// The document behind every container: UTF-8 text, values and the parser's work
// stack on the C heap, so a replaced value gives its memory back at once.
using json_document = rapidjson::GenericDocument<rapidjson::UTF8<char>,
                                                 rapidjson::CrtAllocator,
                                                 rapidjson::CrtAllocator>;
using json_value = rapidjson::GenericValue<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;

// Default left padding of toPrettyString().
constexpr size_t DEFAULT_LEFT_PADDING = 4;

// Base of every JSON access and parse failure; the message is complete and translated.
class data_error : public std::runtime_error {
public:
    explicit data_error(const std::string& msg) : std::runtime_error(msg) {}
};

// A text that is not exactly one valid JSON value ("invalid json").
class data_parse_error : public data_error {
public:
    explicit data_parse_error(const std::string& msg) : data_error(msg) {}
};

// A member missing on a read, or a write that cannot reach its target.
class data_key_error : public data_error {
public:
    explicit data_key_error(const std::string& msg) : data_error(msg) {}
};

// A value of the wrong JSON type for the operation.
class data_type_error : public data_error {
public:
    explicit data_type_error(const std::string& msg) : data_error(msg) {}
};

// An array index not below the element count.
class data_index_error : public data_error {
public:
    explicit data_index_error(const std::string& msg) : data_error(msg) {}
};

// The JSON type of a value. The numbering is fixed: callers turn it into type names.
enum class DataType { Object, Array, String, Int, Bool, Double, Null };

// One member name; a std::vector of keys is a path from the root, outermost first.
// Implicit, so that call sites write a name, or a path as a brace list of names. A
// brace list of one name matches both a key and a path: spell the path as a vector.
struct JsonContainerKey {
    JsonContainerKey(const char* value) : name(value) {}
    JsonContainerKey(std::string value) : name(std::move(value)) {}

    std::string name;
};

// The compact JSON text of one value (no white space outside strings). A NaN or
// infinite number cannot be written: the text stops just before it.
std::string valueToString(const json_value& value);

// Appends the compact JSON text of one value to `out`, exactly as valueToString writes it:
// null, booleans, integers and strings without bytes to escape directly, anything else
// through the same writer.
void appendCompactText(std::string& out, const json_value& value);

// The member an object shows under a name: the first member of that name, as the look-up
// by name finds it (a repeated name shows its first value again). Objects of many members
// get an index, so that looking up every member of one stays linear.
class FirstMembers {
public:
    explicit FirstMembers(const json_value& object);

    // The value for the name of one of the object's members.
    const json_value& operator()(const json_value& name) const;

private:
    const json_value& object_;
    std::unordered_map<std::string_view, const json_value*> first_;
};

// One owned JSON document with plain value semantics: every copy is a deep copy and the
// document is never shared. Reading never converts between JSON types, except that null
// reads as the requested type's empty value. A failed operation leaves the document as
// it was.
//
// get/getWithDefault read bool, int, long long, double, std::string, JsonContainer and
// std::vector of std::string, bool, int, double or JsonContainer; set writes bool, int,
// double, std::string, const char*, JsonContainer and std::vector of std::string, bool,
// int, double or JsonContainer. Other types do not link.
class JsonContainer {
public:
    // A document whose root is an empty object.
    JsonContainer();

    // Parses the text up to its first NUL byte as strict JSON. Throws data_parse_error
    // "invalid json" for anything but exactly one valid value (of any type), for a text
    // nested deeper than 512 levels and for a number too large for a double.
    explicit JsonContainer(const std::string& json_text);

    // A document whose root is a deep copy of the value (strings included).
    explicit JsonContainer(const json_value& value);

    // A document whose root takes over the value, which is left null: nothing is copied.
    // The value belongs to a document of this library (the same allocator).
    explicit JsonContainer(json_value&& value);

    // Both copy the whole document and leave the other container unchanged.
    JsonContainer(const JsonContainer& other);
    JsonContainer(const JsonContainer&& other);

    // The argument arrives as a copy and the two swap documents.
    JsonContainer& operator=(JsonContainer other);

    ~JsonContainer();

    const json_document& getRaw() const;
    // The document for changes in place, such as taking values out of it.
    json_document& getRaw();

    // Read the value at a member of the root, a key path or an index into the root array.
    // Throw data_type_error ("not an object", "not an array", or the type's own message),
    // data_key_error "unknown object entry with key: <key>" or data_index_error.
    template <typename T>
    T get(const JsonContainerKey& key) const;
    template <typename T>
    T get(std::vector<JsonContainerKey> keys) const;
    template <typename T>
    T get(size_t index) const;

    // As get, but a missing last member gives the default (a null member still reads
    // as the empty value). Earlier members of a path must exist; an empty path reads
    // the root itself.
    template <typename T>
    T getWithDefault(const JsonContainerKey& key, T default_value) const;
    template <typename T>
    T getWithDefault(const std::vector<JsonContainerKey>& keys, const T& default_value) const;

    // Replace the addressed value, appending missing members as empty objects first.
    // By key the root must be an object (else data_key_error "root is not a valid JSON
    // object"); by path every value on the way must be an object (else data_key_error
    // "invalid key supplied; cannot navigate the provided path"). The empty path
    // replaces the root.
    template <typename T>
    void set(const JsonContainerKey& key, T value);
    template <typename T>
    void set(std::vector<JsonContainerKey> keys, T value);

    // Never throw; the empty path is always included.
    bool includes(const JsonContainerKey& key) const;
    bool includes(const std::vector<JsonContainerKey>& keys) const;

    // Members of an object, elements of an array, 0 otherwise.
    size_t size() const;
    size_t size(const JsonContainerKey& key) const;
    size_t size(const std::vector<JsonContainerKey>& keys) const;

    DataType type() const;
    DataType type(const JsonContainerKey& key) const;
    DataType type(const std::vector<JsonContainerKey>& keys) const;
    DataType type(size_t index) const;
    DataType type(const JsonContainerKey& key, size_t index) const;
    DataType type(const std::vector<JsonContainerKey>& keys, size_t index) const;

    // True only for an object or array root without elements.
    bool empty() const;

    // Member names of the root object in order, repeated names repeated.
    std::vector<std::string> keys() const;

    // Compact JSON text of the document, of a member or of the value at a path.
    std::string toString() const;
    std::string toString(const JsonContainerKey& key) const;
    std::string toString(const std::vector<JsonContainerKey>& keys) const;

    // Indented JSON text, left_padding blanks per level, without a final line break.
    std::string toPrettyJson(size_t left_padding) const;

    // A listing for people of the root object's members: "<name> : <value>" lines.
    // Throws data_type_error "not an integer" for an unsigned integer member beyond
    // the signed 64-bit range.
    std::string toPrettyString(size_t left_padding) const;
    std::string toPrettyString() const;

private:
    const json_value& getValueInJson(const json_value& value, const JsonContainerKey& key) const;
    const json_value& getValueInJson(const json_value& value, size_t index) const;
    const json_value& getValueInJson(const std::vector<JsonContainerKey>& keys) const;
    const json_value& getValueInJson(const std::vector<JsonContainerKey>& keys, size_t index) const;

    template <typename T>
    T getValue(const json_value& value) const;
    // Takes the value by non-const reference: a container's document is moved into the
    // target rather than copied a second time.
    template <typename T>
    void setValue(json_value& target, T& value);

    bool hasKey(const json_value& value, const JsonContainerKey& key) const;
    bool isObject(const json_value& value) const;
    json_value& createKeyInJson(json_value& object, const JsonContainerKey& key);
    size_t getSize(const json_value& value) const;
    DataType getValueType(const json_value& value) const;

    std::unique_ptr<json_document> document_;
};

}}  // namespace stoutkit::json_container
