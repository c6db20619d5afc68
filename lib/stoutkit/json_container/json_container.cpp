/*
 * JsonContainer wraps a RapidJSON document held through a unique_ptr and offers typed get, set,
 * type, size and text output, addressed by a key, a key path or an array index. Every document
 * uses one shared stateless C heap allocator and holds only owned strings. Because of this, values
 * can move between documents, and RapidJSON's CopyFrom gives deep copies. Parsing goes through
 * depth_limited_builder, which limits nesting and refuses non-finite numbers. Reads find a value
 * with getValueInJson and convert it with a getValue specialisation; writes reach a member through
 * findMember or createKeyInJson and fill it with a setValue specialisation. The typed templates
 * are instantiated explicitly at the end.
 */
#include "lib/stoutkit/json_container/json_container.hpp"

#include "lib/stoutkit/locale/locale.hpp"

#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace stoutkit { namespace json_container {

namespace {

// Parsing, copying, writing and destroying a value each recurse once per nesting level.
// Texts nested deeper than this are refused, so none of them ever meets a document
// deep enough to exhaust the stack.
constexpr size_t MAX_PARSE_DEPTH = 512;

using string_buffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<char>, rapidjson::CrtAllocator>;
using compact_writer = rapidjson::Writer<string_buffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>,
                                         rapidjson::CrtAllocator, rapidjson::kWriteNoFlags>;
using pretty_writer = rapidjson::PrettyWriter<string_buffer, rapidjson::UTF8<char>, rapidjson::UTF8<char>,
                                              rapidjson::CrtAllocator, rapidjson::kWriteNoFlags>;
using json_reader = rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF8<char>,
                                             rapidjson::CrtAllocator>;

// Translates the text through the locale and throws data_type_error; [[noreturn]] lets callers
// skip any return after the call.
[[noreturn]] void throwTypeError(const char* text)
{
    throw data_type_error(locale::_(text));
}

// Same as throwTypeError, but throws data_key_error.
[[noreturn]] void throwKeyError(const char* text)
{
    throw data_key_error(locale::_(text));
}

// Forwards reader (or Accept) events to a document while counting the nesting depth.
// Refusing an opening bracket stops the reader before it recurses any further. Strings
// are always copied into the document, so no value ever points into memory it does
// not own. With `finite_only`, a number that is not finite is refused too: RapidJSON's
// reader refuses an exponent that is too large, but a long significand with a large
// exponent (92233720368547758070e300) still comes out as infinity, which is no JSON
// value and which no writer can write back.
class depth_limited_builder {
public:
    depth_limited_builder(json_document& document, size_t max_depth, bool finite_only)
        : document_(document), max_depth_(max_depth), finite_only_(finite_only) {}

    bool Null() { return document_.Null(); }
    bool Bool(bool b) { return document_.Bool(b); }
    bool Int(int i) { return document_.Int(i); }
    bool Uint(unsigned u) { return document_.Uint(u); }
    bool Int64(int64_t i) { return document_.Int64(i); }
    bool Uint64(uint64_t u) { return document_.Uint64(u); }
    // Only parsing sets finite_only, so copying passes any number through as it is.
    bool Double(double d) { return (!finite_only_ || std::isfinite(d)) && document_.Double(d); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
        // The reader's copy flag is ignored and true is passed, so the document keeps its own copy
        // of the digits.
        return document_.RawNumber(str, length, true);
    }
    bool String(const char* str, rapidjson::SizeType length, bool) {
        return document_.String(str, length, true);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool) {
        return document_.Key(str, length, true);
    }
    // depth_ is raised even when the bracket is refused; the reader stops at the first false, so
    // that count is never used again. With a limit of 512, the 513th nested opening bracket makes
    // depth_ 513 and ends the parse.
    bool StartObject() { return ++depth_ <= max_depth_ && document_.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        // The count goes down before forwarding, matching the rise in StartObject and StartArray.
        --depth_;
        return document_.EndObject(count);
    }
    bool StartArray() { return ++depth_ <= max_depth_ && document_.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --depth_;
        return document_.EndArray(count);
    }

private:
    json_document& document_;
    size_t max_depth_;
    bool finite_only_;
    size_t depth_ = 0;
};

// A root of an empty object; the document owns its allocator.
std::unique_ptr<json_document> newDocument()
{
    // The C heap allocator has no state: every document shares one instead of allocating
    // an allocator of its own, which counts when a container holds each of many nodes.
    static rapidjson::CrtAllocator allocator;
    // The root starts as an empty object, so a new container is {}.
    return std::make_unique<json_document>(rapidjson::kObjectType, &allocator);
}

// Deep copy of any value, strings included (a value built outside this library may
// hold references to constant strings, which RapidJSON's own copy would share).
std::unique_ptr<json_document> copyDocument(const json_value& value)
{
    auto document = newDocument();
    auto generate = [&value](json_document& target) {
        // There is no depth limit here, because the value already exists in memory. finite_only is
        // false, so its numbers are copied exactly as they are.
        depth_limited_builder builder(target, std::numeric_limits<size_t>::max(), false);
        return value.Accept(builder);
    };
    // Populate sends the value's events to the document; when the generator returns true, the
    // built value becomes the document's root.
    document->Populate(generate);
    return document;
}

const json_value* findMember(const json_value& object, const std::string& name)
{
    // StringRef does not copy; the key lives only for this look-up and is compared by bytes and
    // length, so embedded NUL bytes match too.
    const json_value wanted(rapidjson::StringRef(name.data(), name.size()));
    const auto member = object.FindMember(wanted);
    // FindMember returns the first member of a name, so with repeated names the first one wins.
    return member == object.MemberEnd() ? nullptr : &member->value;
}

json_value* findMember(json_value& object, const std::string& name)
{
    // The object passed in is non-const, so removing const from the result is allowed.
    return const_cast<json_value*>(findMember(static_cast<const json_value&>(object), name));
}

DataType valueType(const json_value& value)
{
    switch (value.GetType()) {
        case rapidjson::kObjectType: return DataType::Object;
        case rapidjson::kArrayType: return DataType::Array;
        case rapidjson::kStringType: return DataType::String;
        case rapidjson::kFalseType:
        case rapidjson::kTrueType: return DataType::Bool;
        // Only numbers stored as doubles report Double; integers of any width report Int, so "1.0"
        // is Double and "1" is Int.
        case rapidjson::kNumberType: return value.IsDouble() ? DataType::Double : DataType::Int;
        case rapidjson::kNullType: break;
    }
    return DataType::Null;
}

long long readLongLong(const json_value& value)
{
    // null reads as 0, like the other scalar reads.
    if (value.IsNull()) {
        return 0;
    }
    // IsInt64 is false for unsigned values above the int64 range, such as 18446744073709551615, so
    // they are refused as well.
    if (!value.IsInt64()) {
        throwTypeError("not an integer");
    }
    return static_cast<long long>(value.GetInt64());
}

template <typename Element, typename Read>
std::vector<Element> readArray(const json_value& value, Read read)
{
    std::vector<Element> result;
    // A null value reads as an empty vector; the first element of a wrong type throws, and no
    // partial result is returned.
    if (value.IsNull()) {
        return result;
    }
    if (!value.IsArray()) {
        throwTypeError("not an array");
    }
    result.reserve(value.Size());
    for (const auto& element : value.GetArray()) {
        result.push_back(read(element));
    }
    return result;
}

// Appends the "<name> : <value>" lines of a non-empty object.
void appendListing(const json_value& object, size_t left_padding, std::string& out)
{
    // Every occurrence of a repeated name shows the first member of that name.
    const FirstMembers first(object);
    for (const auto& member : object.GetObject()) {
        const std::string_view name(member.name.GetString(), member.name.GetStringLength());
        const json_value& value = first(member.name);
        out.append(left_padding, ' ');
        out.append(name);
        out.append(" : ");
        switch (valueType(value)) {
            case DataType::Object:
                out.push_back('\n');
                // An empty nested object is shown as "{}" on the line after its name.
                if (value.ObjectEmpty()) {
                    out.append("{}");
                } else {
                    appendListing(value, left_padding + 2, out);
                }
                break;
            // Arrays are shown as compact JSON, not as listings.
            case DataType::Array: out.append(valueToString(value)); break;
            case DataType::String: out.append(value.GetString(), value.GetStringLength()); break;
            case DataType::Int: out.append(std::to_string(readLongLong(value))); break;
            case DataType::Bool: out.append(value.GetBool() ? "true" : "false"); break;
            case DataType::Double: {
                // "%f" of the largest double is 316 characters.
                char text[400];
                // "%f" always gives six decimals: 1.5 is shown as "1.500000".
                const int length = std::snprintf(text, sizeof text, "%f", value.GetDouble());
                out.append(text, static_cast<size_t>(length));
                break;
            }
            // A null value is shown as the word NULL.
            case DataType::Null: out.append("NULL"); break;
        }
        out.push_back('\n');
    }
}

}  // namespace

std::string valueToString(const json_value& value)
{
    string_buffer buffer;
    // The compact writer adds no whitespace; the no-flags setting means it refuses NaN and
    // infinity.
    compact_writer writer(buffer);
    // A NaN or infinity makes the writer stop; the text so far is the result.
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

namespace {

// The bytes that the JSON writer escapes in a string: the quotation mark, the backslash and
// every byte below 0x20.
struct EscapedBytes {
    // Every byte starts unescaped; the constructor marks the ones the writer escapes.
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

// A text as a JSON string: a text without bytes to escape between quotation marks as it
// is, any other through the writer.
void appendString(std::string& out, const char* text, size_t size)
{
    // A function-local static is built once, at the first call.
    static const EscapedBytes bytes;
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    // The fast path copies the bytes between quotation marks; any byte that needs escaping sends
    // the whole text through the writer instead.
    if (std::none_of(begin, begin + size, [](unsigned char c) { return bytes.escaped[c]; })) {
        out += '"';
        out.append(text, size);
        out += '"';
        return;
    }
    string_buffer buffer;
    compact_writer writer(buffer);
    // On a fresh writer the string is a complete root value, so the buffer holds just the quoted,
    // escaped text.
    writer.String(text, static_cast<rapidjson::SizeType>(size));
    out.append(buffer.GetString(), buffer.GetSize());
}

template <typename Integer>
void appendInteger(std::string& out, Integer value)
{
    // 24 characters are enough: the longest 64-bit integer texts have 20 characters, for example
    // "-9223372036854775808".
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

}  // namespace

// Literals, strings and integers are written directly; doubles, arrays and objects go through
// valueToString.
void appendCompactText(std::string& out, const json_value& value)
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
            // This branch is reached only by unsigned values above the int64 range, since every
            // other integer was already handled by IsInt64.
            if (value.IsUint64()) {
                appendInteger(out, value.GetUint64());
                return;
            }
            break;
        default: break;
    }
    out += valueToString(value);
}

// For objects with more than 16 members, builds a map from each name to its first member's value.
// emplace does not replace a key that is already there, so for repeated names the first member is
// kept.
FirstMembers::FirstMembers(const json_value& object) : object_(object)
{
    // A linear look-up per member is quickest for the usual small objects.
    if (object.MemberCount() > 16) {
        first_.reserve(object.MemberCount());
        for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
            // The map's string_views point into the object's own names, so FirstMembers must not
            // outlive the object or be used after members are changed.
            first_.emplace(std::string_view(m->name.GetString(), m->name.GetStringLength()), &m->value);
        }
    }
}

const json_value& FirstMembers::operator()(const json_value& name) const
{
    if (first_.empty()) {
        // The name must belong to the object: FindMember's end iterator has no value to return.
        return object_.FindMember(name)->value;
    }
    // at throws std::out_of_range for a name that is not in the map.
    return *first_.at(std::string_view(name.GetString(), name.GetStringLength()));
}

// ---- construction -------------------------------------------------------------------

JsonContainer::JsonContainer() : document_(newDocument()) {}

JsonContainer::JsonContainer(const std::string& json_text) : document_(newDocument())
{
    json_reader reader;
    // The text ends at its first NUL byte.
    rapidjson::GenericStringStream<rapidjson::UTF8<char>> stream(json_text.c_str());
    bool parsed = false;
    auto generate = [&](json_document& target) {
        depth_limited_builder builder(target, MAX_PARSE_DEPTH, true);
        // Without kParseStopWhenDoneFlag, any text after the value is a parse error too.
        parsed = !reader.Parse<rapidjson::kParseNoFlags>(stream, builder).IsError();
        return parsed;
    };
    document_->Populate(generate);
    // Syntax errors, refused depth and refused numbers all end up as the same "invalid json"
    // error.
    if (!parsed) {
        throw data_parse_error(locale::_("invalid json"));
    }
}

// copyDocument makes a deep copy, strings included, of a value that may come from anywhere.
JsonContainer::JsonContainer(const json_value& value) : document_(copyDocument(value)) {}

// The value's contents are taken over without copying; RapidJSON's move assignment leaves `value`
// null.
JsonContainer::JsonContainer(json_value&& value) : document_(newDocument())
{
    // Both documents allocate from the C heap, so the value's memory can change owner.
    static_cast<json_value&>(*document_) = std::move(value);
}

JsonContainer::JsonContainer(const JsonContainer& other) : document_(newDocument())
{
    // Every string of our documents is an owned copy, so RapidJSON's copy is deep.
    document_->CopyFrom(*other.document_, document_->GetAllocator());
}

JsonContainer::JsonContainer(const JsonContainer&& other) : JsonContainer(other) {}

// The parameter is taken by value, so assigning from an lvalue copies first (copy-and-swap); the
// old document is freed together with `other`.
JsonContainer& JsonContainer::operator=(JsonContainer other)
{
    document_.swap(other.document_);
    return *this;
}

JsonContainer::~JsonContainer() = default;

const json_document& JsonContainer::getRaw() const
{
    return *document_;
}

json_document& JsonContainer::getRaw()
{
    return *document_;
}

// ---- navigation ---------------------------------------------------------------------

const json_value& JsonContainer::getValueInJson(const json_value& value, const JsonContainerKey& key) const
{
    // A non-object throws a type error; a missing key throws a key error that names the key.
    if (!isObject(value)) {
        throwTypeError("not an object");
    }
    const json_value* member = findMember(value, key.name);
    if (member == nullptr) {
        throw data_key_error(locale::_("unknown object entry with key: {1}", key.name));
    }
    return *member;
}

const json_value& JsonContainer::getValueInJson(const json_value& value, size_t index) const
{
    if (!value.IsArray()) {
        throwTypeError("not an array");
    }
    // After the bounds check the index fits in RapidJSON's size type, so the cast cannot cut it
    // short.
    if (index >= value.Size()) {
        throw data_index_error(locale::_("array index out of bounds"));
    }
    return value[static_cast<rapidjson::SizeType>(index)];
}

const json_value& JsonContainer::getValueInJson(const std::vector<JsonContainerKey>& keys) const
{
    // An empty path returns the root itself; each step throws as the single-key form does.
    const json_value* current = document_.get();
    for (const auto& key : keys) {
        current = &getValueInJson(*current, key);
    }
    return *current;
}

const json_value& JsonContainer::getValueInJson(const std::vector<JsonContainerKey>& keys, size_t index) const
{
    return getValueInJson(getValueInJson(keys), index);
}

bool JsonContainer::hasKey(const json_value& value, const JsonContainerKey& key) const
{
    // A non-object gives false instead of throwing.
    return isObject(value) && findMember(value, key.name) != nullptr;
}

bool JsonContainer::isObject(const json_value& value) const
{
    return value.IsObject();
}

json_value& JsonContainer::createKeyInJson(json_value& object, const JsonContainerKey& key)
{
    auto& allocator = document_->GetAllocator();
    // The key's name is copied into the document's allocator.
    json_value name(key.name.data(), static_cast<rapidjson::SizeType>(key.name.size()), allocator);
    // A new member starts as an empty object, so a set path can keep walking through it.
    json_value value(rapidjson::kObjectType);
    object.AddMember(name, value, allocator);
    // AddMember appends, so the new member is the last one. Growing the member array may move it,
    // so pointers taken earlier to this object's members can become stale.
    return (object.MemberEnd() - 1)->value;
}

size_t JsonContainer::getSize(const json_value& value) const
{
    // Objects give their member count, arrays their length, and every other value 0.
    if (value.IsObject()) {
        return value.MemberCount();
    }
    if (value.IsArray()) {
        return value.Size();
    }
    return 0;
}

DataType JsonContainer::getValueType(const json_value& value) const
{
    return valueType(value);
}

// ---- reading ------------------------------------------------------------------------

template <>
bool JsonContainer::getValue<bool>(const json_value& value) const
{
    // null reads as false; any other type throws.
    if (value.IsBool()) {
        return value.GetBool();
    }
    if (!value.IsNull()) {
        throwTypeError("not a boolean");
    }
    return false;
}

template <>
int JsonContainer::getValue<int>(const json_value& value) const
{
    // IsInt is true only for values that fit in an int, so 3000000000 throws "not an integer".
    if (value.IsInt()) {
        return value.GetInt();
    }
    if (!value.IsNull()) {
        throwTypeError("not an integer");
    }
    return 0;
}

// long long is its own type here, not an alias of RapidJSON's int64_t (long on Linux).
template <>
long long JsonContainer::getValue<long long>(const json_value& value) const
{
    return readLongLong(value);
}

template <>
double JsonContainer::getValue<double>(const json_value& value) const
{
    // Integers are not doubles here: a value parsed from "2" throws, while "2.0" or "2e0" reads as
    // 2.0.
    if (value.IsDouble()) {
        return value.GetDouble();
    }
    if (!value.IsNull()) {
        throwTypeError("not a double");
    }
    return 0.0;
}

template <>
std::string JsonContainer::getValue<std::string>(const json_value& value) const
{
    if (value.IsString()) {
        return std::string(value.GetString(), value.GetStringLength());
    }
    if (!value.IsNull()) {
        throwTypeError("not a string");
    }
    return std::string();
}

template <>
JsonContainer JsonContainer::getValue<JsonContainer>(const json_value& value) const
{
    // null gives an empty-object container; any other value, scalars included, is deep-copied as a
    // new root.
    if (value.IsNull()) {
        return JsonContainer();
    }
    return JsonContainer(value);
}

template <>
std::vector<std::string> JsonContainer::getValue<std::vector<std::string>>(const json_value& value) const
{
    return readArray<std::string>(value, [](const json_value& element) {
        // Unlike the scalar reads, a null element is refused, not given a default.
        if (!element.IsString()) {
            throwTypeError("not a string");
        }
        return std::string(element.GetString(), element.GetStringLength());
    });
}

template <>
std::vector<bool> JsonContainer::getValue<std::vector<bool>>(const json_value& value) const
{
    return readArray<bool>(value, [](const json_value& element) {
        if (!element.IsBool()) {
            throwTypeError("not a boolean");
        }
        return element.GetBool();
    });
}

template <>
std::vector<int> JsonContainer::getValue<std::vector<int>>(const json_value& value) const
{
    return readArray<int>(value, [](const json_value& element) {
        if (!element.IsInt()) {
            throwTypeError("not an integer");
        }
        return element.GetInt();
    });
}

template <>
std::vector<double> JsonContainer::getValue<std::vector<double>>(const json_value& value) const
{
    return readArray<double>(value, [](const json_value& element) {
        if (!element.IsDouble()) {
            throwTypeError("not a double");
        }
        return element.GetDouble();
    });
}

template <>
std::vector<JsonContainer> JsonContainer::getValue<std::vector<JsonContainer>>(const json_value& value) const
{
    return readArray<JsonContainer>(value, [](const json_value& element) {
        // Every element must be an object; an array or scalar element throws.
        if (!element.IsObject()) {
            throwTypeError("not an object");
        }
        return JsonContainer(element);
    });
}

template <typename T>
T JsonContainer::get(const JsonContainerKey& key) const
{
    // A single key is looked up on the root only.
    return getValue<T>(getValueInJson(*document_, key));
}

template <typename T>
T JsonContainer::get(std::vector<JsonContainerKey> keys) const
{
    return getValue<T>(getValueInJson(keys));
}

template <typename T>
T JsonContainer::get(size_t index) const
{
    return getValue<T>(getValueInJson(*document_, index));
}

template <typename T>
T JsonContainer::getWithDefault(const JsonContainerKey& key, T default_value) const
{
    // The root must be an object. Only a missing member gives the default; a member that is
    // present but null gives the type's null value (0, false or "") instead.
    if (!isObject(*document_)) {
        throwTypeError("not an object");
    }
    const json_value* member = findMember(*document_, key.name);
    if (member == nullptr) {
        return default_value;
    }
    return getValue<T>(*member);
}

template <typename T>
T JsonContainer::getWithDefault(const std::vector<JsonContainerKey>& keys, const T& default_value) const
{
    if (keys.empty()) {
        // No last member to miss: the path addresses the root itself.
        return getValue<T>(*document_);
    }
    const json_value* parent = document_.get();
    // Every key but the last must exist and lead to objects, or getValueInJson throws; only the
    // last one may be missing.
    for (auto key = keys.begin(); key + 1 != keys.end(); ++key) {
        parent = &getValueInJson(*parent, *key);
    }
    if (!isObject(*parent)) {
        throwTypeError("not an object");
    }
    const json_value* member = findMember(*parent, keys.back().name);
    if (member == nullptr) {
        return default_value;
    }
    return getValue<T>(*member);
}

// ---- writing ------------------------------------------------------------------------

template <>
void JsonContainer::setValue<bool>(json_value& target, bool& value)
{
    // Each setValue replaces the target in place; any content it held before, such as a whole
    // object, is released.
    target.SetBool(value);
}

template <>
void JsonContainer::setValue<int>(json_value& target, int& value)
{
    target.SetInt(value);
}

template <>
void JsonContainer::setValue<double>(json_value& target, double& value)
{
    target.SetDouble(value);
}

template <>
void JsonContainer::setValue<std::string>(json_value& target, std::string& value)
{
    // The string is copied into the document, so the caller's string may change afterwards.
    target.SetString(value.data(), static_cast<rapidjson::SizeType>(value.size()), document_->GetAllocator());
}

template <>
void JsonContainer::setValue<const char*>(json_value& target, const char*& value)
{
    // SetString with an allocator copies the text up to its NUL byte.
    target.SetString(value, document_->GetAllocator());
}

// The value is the caller's own copy. Its root moves into this document instead of
// being copied again: every document allocates with the stateless C heap allocator,
// so memory taken by one may be released by another.
template <>
void JsonContainer::setValue<JsonContainer>(json_value& target, JsonContainer& value)
{
    // After the move, the argument's document is null; it is destroyed when the by-value argument
    // goes out of scope.
    target = value.document_->Move();
}

namespace {

template <typename Element, typename Make>
json_value makeArray(std::vector<Element>& values, rapidjson::CrtAllocator& allocator, Make make)
{
    json_value array(rapidjson::kArrayType);
    // Reserving once means pushing elements never has to grow the array.
    array.Reserve(static_cast<rapidjson::SizeType>(values.size()), allocator);
    // auto&& binds both vector<bool>'s proxy elements and real references, which the JsonContainer
    // maker needs in order to move from each element.
    for (auto&& element : values) {
        json_value item = make(element);
        // PushBack takes the item over by moving it, with no copy.
        array.PushBack(item, allocator);
    }
    return array;
}

}  // namespace

template <>
void JsonContainer::setValue<std::vector<std::string>>(json_value& target, std::vector<std::string>& value)
{
    auto& allocator = document_->GetAllocator();
    json_value array = makeArray(value, allocator, [&allocator](const std::string& element) {
        return json_value(element.data(), static_cast<rapidjson::SizeType>(element.size()), allocator);
    });
    // RapidJSON's assignment from an lvalue moves, so the built array is not copied again.
    target = array;
}

template <>
void JsonContainer::setValue<std::vector<bool>>(json_value& target, std::vector<bool>& value)
{
    json_value array = makeArray(value, document_->GetAllocator(), [](bool element) { return json_value(element); });
    target = array;
}

template <>
void JsonContainer::setValue<std::vector<int>>(json_value& target, std::vector<int>& value)
{
    json_value array = makeArray(value, document_->GetAllocator(), [](int element) { return json_value(element); });
    target = array;
}

template <>
void JsonContainer::setValue<std::vector<double>>(json_value& target, std::vector<double>& value)
{
    json_value array =
        makeArray(value, document_->GetAllocator(), [](double element) { return json_value(element); });
    target = array;
}

template <>
void JsonContainer::setValue<std::vector<JsonContainer>>(json_value& target, std::vector<JsonContainer>& value)
{
    json_value array = makeArray(value, document_->GetAllocator(),
                                 [](JsonContainer& element) {
                                     json_value item;
                                     // Each element's root is moved out, leaving that element's
                                     // document null.
                                     item = element.document_->Move();
                                     return item;
                                 });
    target = array;
}

template <typename T>
void JsonContainer::set(const JsonContainerKey& key, T value)
{
    // A non-object root cannot take members, so this throws a key error before anything changes.
    if (!isObject(*document_)) {
        throwKeyError("root is not a valid JSON object");
    }
    json_value* member = findMember(*document_, key.name);
    if (member == nullptr) {
        member = &createKeyInJson(*document_, key);
    }
    // An existing member is overwritten where it stands; a new one is appended at the end.
    setValue<T>(*member, value);
}

template <typename T>
void JsonContainer::set(std::vector<JsonContainerKey> keys, T value)
{
    // Only an existing member can stop the walk, and every member created on the way is
    // an empty object; so a failing walk fails before it has changed anything.
    json_value* current = document_.get();
    // For example, set({"a", "b"}, 1) on {} first creates a: {} and then b inside it, giving
    // {"a":{"b":1}}. If "a" were 5, the second step would throw with nothing changed.
    for (const auto& key : keys) {
        if (!isObject(*current)) {
            throwKeyError("invalid key supplied; cannot navigate the provided path");
        }
        json_value* member = findMember(*current, key.name);
        current = member != nullptr ? member : &createKeyInJson(*current, key);
    }
    // With an empty path, the root itself is replaced, which may leave a scalar or array root.
    setValue<T>(*current, value);
}

// ---- tests, counts and types --------------------------------------------------------

bool JsonContainer::includes(const JsonContainerKey& key) const
{
    return hasKey(*document_, key);
}

bool JsonContainer::includes(const std::vector<JsonContainerKey>& keys) const
{
    // An empty path gives true; a non-object or a missing member on the way gives false, never an
    // exception.
    const json_value* current = document_.get();
    for (const auto& key : keys) {
        if (!isObject(*current)) {
            return false;
        }
        current = findMember(*current, key.name);
        if (current == nullptr) {
            return false;
        }
    }
    return true;
}

size_t JsonContainer::size() const
{
    return getSize(*document_);
}

size_t JsonContainer::size(const JsonContainerKey& key) const
{
    return getSize(getValueInJson(*document_, key));
}

size_t JsonContainer::size(const std::vector<JsonContainerKey>& keys) const
{
    return getSize(getValueInJson(keys));
}

DataType JsonContainer::type() const
{
    return getValueType(*document_);
}

DataType JsonContainer::type(const JsonContainerKey& key) const
{
    return getValueType(getValueInJson(*document_, key));
}

DataType JsonContainer::type(const std::vector<JsonContainerKey>& keys) const
{
    return getValueType(getValueInJson(keys));
}

DataType JsonContainer::type(size_t index) const
{
    return getValueType(getValueInJson(*document_, index));
}

DataType JsonContainer::type(const JsonContainerKey& key, size_t index) const
{
    return getValueType(getValueInJson(getValueInJson(*document_, key), index));
}

DataType JsonContainer::type(const std::vector<JsonContainerKey>& keys, size_t index) const
{
    return getValueType(getValueInJson(keys, index));
}

bool JsonContainer::empty() const
{
    const json_value& root = *document_;
    // Only an empty object or an empty array counts as empty; scalars, null included, never do.
    return (root.IsObject() && root.ObjectEmpty()) || (root.IsArray() && root.Empty());
}

std::vector<std::string> JsonContainer::keys() const
{
    std::vector<std::string> names;
    if (!isObject(*document_)) {
        return names;
    }
    names.reserve(document_->MemberCount());
    // Names come in member order; a repeated name is listed each time it occurs.
    for (const auto& member : document_->GetObject()) {
        names.emplace_back(member.name.GetString(), member.name.GetStringLength());
    }
    return names;
}

// ---- text output --------------------------------------------------------------------

std::string JsonContainer::toString() const
{
    return valueToString(*document_);
}

std::string JsonContainer::toString(const JsonContainerKey& key) const
{
    return valueToString(getValueInJson(*document_, key));
}

std::string JsonContainer::toString(const std::vector<JsonContainerKey>& keys) const
{
    return valueToString(getValueInJson(keys));
}

std::string JsonContainer::toPrettyJson(size_t left_padding) const
{
    string_buffer buffer;
    pretty_writer writer(buffer);
    // Each nesting level is indented by left_padding spaces.
    writer.SetIndent(' ', static_cast<unsigned>(left_padding));
    document_->Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string JsonContainer::toPrettyString(size_t left_padding) const
{
    const json_value& root = *document_;
    // An empty root is written as "{}" or "[]", with no listing.
    if (empty()) {
        return root.IsObject() ? "{}" : "[]";
    }
    if (!root.IsObject()) {
        // A scalar or array root is written as compact JSON.
        return valueToString(root);
    }
    std::string out;
    appendListing(root, left_padding, out);
    return out;
}

std::string JsonContainer::toPrettyString() const
{
    return toPrettyString(DEFAULT_LEFT_PADDING);
}

// ---- the instances of the typed templates -------------------------------------------
// Defined here, not in the header, so that their messages are always formatted in this
// library's own (empty) message domain, whichever code calls them.

#define STOUTKIT_JSON_READ(T)                                                                     \
    template T JsonContainer::get<T>(const JsonContainerKey&) const;                              \
    template T JsonContainer::get<T>(std::vector<JsonContainerKey>) const;                        \
    template T JsonContainer::get<T>(size_t) const;                                               \
    template T JsonContainer::getWithDefault<T>(const JsonContainerKey&, T) const;                \
    template T JsonContainer::getWithDefault<T>(const std::vector<JsonContainerKey>&, const T&) const;

#define STOUTKIT_JSON_WRITE(T)                                                \
    template void JsonContainer::set<T>(const JsonContainerKey&, T);          \
    template void JsonContainer::set<T>(std::vector<JsonContainerKey>, T);

// Each read type gets its five get and getWithDefault functions, and each write type gets its two
// set functions. long long can only be read, and const char* can only be written.
STOUTKIT_JSON_READ(bool)
STOUTKIT_JSON_READ(int)
STOUTKIT_JSON_READ(long long)
STOUTKIT_JSON_READ(double)
STOUTKIT_JSON_READ(std::string)
STOUTKIT_JSON_READ(JsonContainer)
STOUTKIT_JSON_READ(std::vector<std::string>)
STOUTKIT_JSON_READ(std::vector<bool>)
STOUTKIT_JSON_READ(std::vector<int>)
STOUTKIT_JSON_READ(std::vector<double>)
STOUTKIT_JSON_READ(std::vector<JsonContainer>)

STOUTKIT_JSON_WRITE(bool)
STOUTKIT_JSON_WRITE(int)
STOUTKIT_JSON_WRITE(double)
STOUTKIT_JSON_WRITE(std::string)
STOUTKIT_JSON_WRITE(const char*)
STOUTKIT_JSON_WRITE(JsonContainer)
STOUTKIT_JSON_WRITE(std::vector<std::string>)
STOUTKIT_JSON_WRITE(std::vector<bool>)
STOUTKIT_JSON_WRITE(std::vector<int>)
STOUTKIT_JSON_WRITE(std::vector<double>)
STOUTKIT_JSON_WRITE(std::vector<JsonContainer>)

#undef STOUTKIT_JSON_READ
#undef STOUTKIT_JSON_WRITE

}}  // namespace stoutkit::json_container
