#pragma once

// Mustangler: the command-line framework of the programs.
//
// A program builds one `Mustangler::Mustangler`, sets its name, banner, version text,
// action delimiters and help margins, defines its global flags, its actions and their
// flags, then calls `parse` once and `mustangle` once. Help and version text come from
// the same definitions.
//
// Header only, standard library only. Everything the framework prints goes to
// `Mustangler::std::cout`, one object per program that writes to `::std::cout` until the
// program binds it elsewhere:
//
//     Mustangler::std::cout.bind(some_stream);   // the stream must outlive every use
//
// Because the namespace `Mustangler::std` hides `::std` inside `Mustangler`, the standard
// library is always named `::std` here. Client code must not write
// `using namespace Mustangler;`: `std` would become ambiguous there.
//
// Programming errors (a flag read with the wrong value type, a flag defined for an action
// that does not exist) throw `mustangler_error` in every build type.

#include <climits>
#include <cstddef>
#include <functional>
#include <iomanip>
#include <iostream>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Mustangler {

// ---------------------------------------------------------------------------------------
// Output stream

// A rebindable stand-in for an output stream reference. Constant-initialised, so it can be
// used from any static initialiser; unbound, it writes to ::std::cout.
class OutputStream {
public:
    constexpr OutputStream() noexcept = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Sends all further framework output to `stream`, which must outlive that output.
    void bind(::std::ostream& stream) noexcept { stream_ = &stream; }

    ::std::ostream& stream() const noexcept { return stream_ != nullptr ? *stream_ : ::std::cout; }

    template <typename T>
    ::std::ostream& operator<<(const T& value) const {
        return stream() << value;
    }

    ::std::ostream& operator<<(::std::ostream& (*manipulator)(::std::ostream&)) const {
        return stream() << manipulator;
    }

private:
    ::std::ostream* stream_ = nullptr;
};

namespace std {
// The one output stream of the framework in the whole program (an inline variable, so
// every translation unit that includes this header shares it).
inline OutputStream cout;
}  // namespace std

// ---------------------------------------------------------------------------------------
// Errors

class mustangler_error : public ::std::runtime_error {
public:
    explicit mustangler_error(const ::std::string& message) : ::std::runtime_error(message) {}
};

// A flag name that neither the current nor the global context defines.
class undefined_flag_error : public mustangler_error {
public:
    explicit undefined_flag_error(const ::std::string& message) : mustangler_error(message) {}
};

// A flag value rejected by its callback, or by a program's own option checks.
class flag_validation_error : public mustangler_error {
public:
    explicit flag_validation_error(const ::std::string& message) : mustangler_error(message) {}
};

// Action parameters rejected by the action's argument check.
class action_validation_error : public mustangler_error {
public:
    explicit action_validation_error(const ::std::string& message) : mustangler_error(message) {}
};

// ---------------------------------------------------------------------------------------
// Constants and model

inline constexpr int GLOBAL_CONTEXT_IDX = 0;
inline constexpr int NO_CONTEXT_IDX = -1;
inline constexpr unsigned int DESCRIPTION_MARGIN_LEFT_DEFAULT = 30;
inline constexpr unsigned int DESCRIPTION_MARGIN_RIGHT_DEFAULT = 80;

enum class FlagType : int { Bool = 0, Int = 1, Double = 2, String = 3, StringVector = 4 };

struct FlagBase {
    FlagBase() = default;
    FlagBase(::std::string alias_text, ::std::string help_text)
        : aliases(::std::move(alias_text)), description(::std::move(help_text)) {}
    FlagBase(const FlagBase&) = default;
    FlagBase& operator=(const FlagBase&) = default;
    virtual ~FlagBase() = default;

    // Alias words separated by blanks, as defined ("h help").
    ::std::string aliases;
    // Help text; "<hidden>" keeps the flag out of every help text.
    ::std::string description;
};

template <typename T>
struct Flag : FlagBase {
    Flag(::std::string alias_text, ::std::string help_text, T default_value,
         ::std::function<void(T&)> validate)
        : FlagBase(::std::move(alias_text), ::std::move(help_text)),
          value(::std::move(default_value)),
          callback(::std::move(validate)) {}

    T value;
    // Sees every new value before it is stored; may change it or throw to reject it.
    ::std::function<void(T&)> callback;
};

namespace detail {

template <typename T>
struct is_flag_value
    : ::std::bool_constant<::std::is_same_v<T, bool> || ::std::is_same_v<T, int> ||
                           ::std::is_same_v<T, double> || ::std::is_same_v<T, ::std::string> ||
                           ::std::is_same_v<T, ::std::vector<::std::string>>> {};

// Keeps a parameter out of template argument deduction, so a callback may be passed as
// nullptr or a lambda while T comes from the default value or is given explicitly.
template <typename T>
struct identity {
    using type = T;
};
template <typename T>
using identity_t = typename identity<T>::type;

// Blank-separated words, empty words dropped.
inline ::std::vector<::std::string> splitWords(const ::std::string& text) {
    ::std::vector<::std::string> words;
    ::std::string word;
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty()) words.push_back(::std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(::std::move(word));
    return words;
}

// An optional "-" and at least one decimal digit, within the range of int.
inline bool parseInteger(const ::std::string& text, int& out) {
    ::std::size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) pos = 1;
    if (pos == text.size()) return false;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return false;
    }
    out = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// After one leading "-", the rest must be read whole by formatted stream input, and the
// whole text must convert without a range error.
inline bool parseDouble(const ::std::string& text, double& out) {
    const ::std::string rest = (!text.empty() && text[0] == '-') ? text.substr(1) : text;
    ::std::istringstream in(rest);
    in.imbue(::std::locale::classic());
    double ignored = 0.0;
    in >> ignored;
    if (in.fail() || !in.eof()) return false;
    try {
        out = ::std::stod(text);
    } catch (const ::std::exception&) {
        return false;
    }
    return true;
}

inline bool startsWithDash(const char* word) { return word != nullptr && word[0] == '-'; }

}  // namespace detail

// The value type of a flag, from its dynamic type.
inline FlagType getTypeOfFlag(const FlagBase* flag) {
    if (dynamic_cast<const Flag<bool>*>(flag) != nullptr) return FlagType::Bool;
    if (dynamic_cast<const Flag<int>*>(flag) != nullptr) return FlagType::Int;
    if (dynamic_cast<const Flag<double>*>(flag) != nullptr) return FlagType::Double;
    if (dynamic_cast<const Flag<::std::string>*>(flag) != nullptr) return FlagType::String;
    if (dynamic_cast<const Flag<::std::vector<::std::string>>*>(flag) != nullptr) {
        return FlagType::StringVector;
    }
    throw mustangler_error("flag of an unsupported value type");
}

inline bool validateInteger(const ::std::string& text) {
    int ignored = 0;
    return detail::parseInteger(text, ignored);
}

inline bool validateDouble(const ::std::string& text) {
    double ignored = 0.0;
    return detail::parseDouble(text, ignored);
}

// Wraps `text` into lines for a column of `width` characters. The text is split at every
// single blank, so runs of blanks survive; a line reaches at most `width` characters unless
// one word alone is longer, which then stands alone, unbroken, after an emitted line (empty
// when it is the first word).
inline ::std::vector<::std::string> wordWrap(const ::std::string& text, unsigned int width) {
    ::std::vector<::std::string> words;
    ::std::string::size_type start = 0;
    for (;;) {
        const auto blank = text.find(' ', start);
        if (blank == ::std::string::npos) {
            words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }

    ::std::vector<::std::string> lines;
    ::std::string line;
    for (const auto& word : words) {
        if (line.size() + word.size() < width) {
            if (!line.empty()) line += ' ';
            line += word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

using FlagTable = ::std::map<::std::string, ::std::shared_ptr<FlagBase>>;

struct Action {
    ::std::string name;
    // Every alias word of a flag maps to the same object.
    FlagTable flags;
    ::std::string description;
    // Number of parameters; with variable_arity the least number.
    int arity = 0;
    // Runs the action and returns the program's exit code.
    ::std::function<int(const ::std::vector<::std::string>&)> action_callback;
    // Checks the parameters after a successful parse; throws to reject them.
    ::std::function<void(const ::std::vector<::std::string>&)> arguments_callback;
    ::std::string help;
    bool chainable = false;
    bool variable_arity = false;
};

struct Context {
    FlagTable flags;
    // Empty for the global context.
    ::std::shared_ptr<Action> action;
    ::std::vector<::std::string> arguments;
};

// ---------------------------------------------------------------------------------------
// The parser

class FirstActionContext;

// The command-line definition and parse state of one run. Not copyable or movable: the
// flag callbacks it defines itself refer back to it.
//
// Parse results: 0 success, 1 help requested, 2 version requested, 3 the command line is
// wrong, 4 an integer or floating-point value is invalid. Results 3 and 4 follow one
// message line on Mustangler::std::cout. Flag callbacks and argument checks throw
// flag_validation_error and action_validation_error out of `parse`.
class Mustangler {
public:
    using ActionCallback = ::std::function<int(const ::std::vector<::std::string>&)>;
    using ArgumentsCallback = ::std::function<void(const ::std::vector<::std::string>&)>;

    Mustangler() { init(); }
    Mustangler(const Mustangler&) = delete;
    Mustangler& operator=(const Mustangler&) = delete;
    Mustangler(Mustangler&&) = delete;
    Mustangler& operator=(Mustangler&&) = delete;
    ~Mustangler() = default;

    // --- set-up ------------------------------------------------------------------------

    // Appends a fresh global context and defines the framework's own global flags
    // "h help", "vlevel" and "verbose".
    void init() {
        current_context_idx_ = GLOBAL_CONTEXT_IDX;
        context_mgr_.push_back(::std::make_unique<Context>());
        parsed_ = false;
        app_name_.clear();
        help_banner_.clear();
        version_string_.clear();
        version_alias_.clear();
        description_margin_left_ = DESCRIPTION_MARGIN_LEFT_DEFAULT;
        description_margin_right_ = DESCRIPTION_MARGIN_RIGHT_DEFAULT;
        defineGlobalFlag<bool>("h help", "Show this message", false, nullptr);
        defineGlobalFlag<int>("vlevel", "", 0, nullptr);
        // Any value given to "verbose", false too, asks for level 1 at least.
        defineGlobalFlag<bool>("verbose", "Set verbose output", false,
                               [this](bool&) { setFlag<int>("vlevel", 1); });
    }

    // Empties contexts, actions, help lists and delimiters; texts and margins stay.
    void clean() {
        context_mgr_.clear();
        actions_.clear();
        help_flags_.clear();
        global_help_flags_.clear();
        delimiters_.clear();
    }

    void reset() {
        clean();
        init();
    }

    void setAppName(::std::string name) { app_name_ = ::std::move(name); }
    void setHelpBanner(::std::string banner) { help_banner_ = ::std::move(banner); }

    // Stores the version text and defines the global flag "version" (or "<alias> version").
    void setVersionString(::std::string version, ::std::string alias) {
        version_string_ = ::std::move(version);
        version_alias_ = ::std::move(alias);
        const ::std::string aliases =
            version_alias_.empty() ? "version" : version_alias_ + " version";
        defineGlobalFlag<bool>(aliases, "Display version information and quit", false, nullptr);
    }

    void setDelimiters(const ::std::vector<::std::string>& delimiters) { delimiters_ = delimiters; }

    void setHelpMargins(unsigned int left, unsigned int right) {
        description_margin_left_ = left;
        description_margin_right_ = right;
    }

    // --- definitions -------------------------------------------------------------------

    // Defines a global flag under each blank-separated word of `aliases` (a word defined
    // before is taken over). Every flag but "vlevel" is listed in the global help.
    template <typename T>
    void defineGlobalFlag(::std::string aliases, ::std::string description, T default_value,
                          detail::identity_t<::std::function<void(T&)>> callback) {
        static_assert(detail::is_flag_value<T>::value, "unsupported flag value type");
        auto flag = ::std::make_shared<Flag<T>>(aliases, ::std::move(description),
                                                ::std::move(default_value), ::std::move(callback));
        Context& global = globalContext();
        for (const auto& word : detail::splitWords(aliases)) global.flags[word] = flag;
        if (aliases != "vlevel") global_help_flags_.push_back(flag);
    }

    // Defines a flag of an action defined before; throws mustangler_error otherwise.
    template <typename T>
    void defineActionFlag(const ::std::string& action, ::std::string aliases,
                          ::std::string description, T default_value,
                          detail::identity_t<::std::function<void(T&)>> callback) {
        static_assert(detail::is_flag_value<T>::value, "unsupported flag value type");
        const auto found = actions_.find(action);
        if (found == actions_.end()) throw mustangler_error("undefined action: " + action);
        auto flag = ::std::make_shared<Flag<T>>(aliases, ::std::move(description),
                                                ::std::move(default_value), ::std::move(callback));
        for (const auto& word : detail::splitWords(aliases)) found->second->flags[word] = flag;
        help_flags_[action].push_back(flag);
    }

    // Defines (or replaces, with an empty flag table) the action `name`.
    void defineAction(::std::string name, int arity, bool chainable, ::std::string description,
                      ::std::string help, ActionCallback action_callback,
                      ArgumentsCallback arguments_callback = nullptr, bool variable_arity = false) {
        auto action = ::std::make_shared<Action>();
        action->name = name;
        action->description = ::std::move(description);
        action->arity = arity;
        action->action_callback = ::std::move(action_callback);
        action->arguments_callback = ::std::move(arguments_callback);
        action->help = ::std::move(help);
        action->chainable = chainable;
        action->variable_arity = variable_arity;
        actions_[::std::move(name)] = ::std::move(action);
    }

    // --- queries -----------------------------------------------------------------------

    // The current context when it defines `name`, else the global one when it does, else
    // NO_CONTEXT_IDX.
    int getContextIdxIfDefined(const ::std::string& name) const {
        const Context* current = contextAt(current_context_idx_);
        if (current != nullptr && current->flags.count(name) != 0) return current_context_idx_;
        const Context* global = contextAt(GLOBAL_CONTEXT_IDX);
        if (global != nullptr && global->flags.count(name) != 0) return GLOBAL_CONTEXT_IDX;
        return NO_CONTEXT_IDX;
    }

    bool isFlagDefined(const ::std::string& name) const {
        return getContextIdxIfDefined(name) != NO_CONTEXT_IDX;
    }

    bool isActionDefined(const ::std::string& name) const { return actions_.count(name) != 0; }

    bool isActionFlag(const ::std::string& action, const ::std::string& flag) const {
        const auto found = actions_.find(action);
        return found != actions_.end() && found->second->flags.count(flag) != 0;
    }

    bool isDelimiter(const char* word) const {
        if (word == nullptr) return false;
        for (const auto& delimiter : delimiters_) {
            if (delimiter == word) return true;
        }
        return false;
    }

    // Throws undefined_flag_error when no context in reach defines `name`.
    FlagType checkAndGetTypeOfFlag(const ::std::string& name) const {
        return getTypeOfFlag(findFlag(name).get());
    }

    // The value of a flag, from the current context first, then the global one. Throws
    // undefined_flag_error for an unknown name and mustangler_error when T is not the
    // flag's own value type.
    template <typename T>
    T getFlagValue(const ::std::string& name) const {
        static_assert(detail::is_flag_value<T>::value, "unsupported flag value type");
        return typedFlag<T>(findFlag(name), name)->value;
    }

    // After a successful parse, the action words in command-line order, repeats kept.
    ::std::vector<::std::string> getParsedActions() const {
        ::std::vector<::std::string> names;
        if (!parsed_) return names;
        for (const auto& context : context_mgr_) {
            if (context && context->action) names.push_back(context->action->name);
        }
        return names;
    }

    // The parameters given to the action of the current context, in command-line order;
    // empty for the global context. With a FirstActionContext alive, those that mustangle
    // hands the first action.
    ::std::vector<::std::string> getActionArguments() const {
        const Context* current = contextAt(current_context_idx_);
        if (current == nullptr || !current->action) return {};
        return current->arguments;
    }

    // The index of the first context that holds an action (the action mustangle runs
    // first), or NO_CONTEXT_IDX while none has been read. During parse it counts the
    // contexts read so far, so a flag callback can tell whether it stores a value of the
    // first action: getContextIdxIfDefined(name) then equals this index.
    int getFirstActionContextIdx() const {
        for (::std::size_t idx = 0; idx < context_mgr_.size(); ++idx) {
            if (context_mgr_[idx] && context_mgr_[idx]->action) return static_cast<int>(idx);
        }
        return NO_CONTEXT_IDX;
    }

    // Stores a value in the flag found as getContextIdxIfDefined finds it, after its
    // callback has seen (and possibly changed) it. A callback's flag_validation_error passes
    // through; any other exception becomes a flag_validation_error; the old value stays.
    template <typename T>
    void setFlag(const ::std::string& name, T value) {
        static_assert(detail::is_flag_value<T>::value, "unsupported flag value type");
        // The shared pointer keeps the flag alive should the callback redefine it.
        const auto flag = findFlag(name);
        Flag<T>* typed = typedFlag<T>(flag, name);
        if (typed->callback) {
            try {
                typed->callback(value);
            } catch (const flag_validation_error&) {
                throw;
            } catch (const ::std::exception& e) {
                throw flag_validation_error("failed to validate '" + name + "' flag: " + e.what());
            }
        }
        typed->value = ::std::move(value);
    }

    // --- parsing -----------------------------------------------------------------------

    // Parses the arguments after the program name (argv[0]). Meant to run once per object.
    int parse(int argc, const char* const* argv) {
        parse_argc_ = argc;
        for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
            const ::std::string argument = argv[i];
            if (detail::startsWithDash(argv[i])) {
                const int result = parseFlag(argv, i);
                if (result != 0) return result;
                continue;
            }
            if (isDelimiter(argv[i])) continue;
            if (!isActionDefined(argument)) {
                ::Mustangler::std::cout << "Unknown action: " << argument << ::std::endl;
                return 3;
            }
            const int result = parseAction(argv, i, argument);
            if (result != 0) return result;
        }
        validateActionArguments();
        parsed_ = true;
        return 0;
    }

    // Reads the flag at argv[i] and the values it takes; leaves i on the last argument
    // consumed. Result as for parse. Bounded by the argument count of the running parse.
    int parseFlag(const char* const* argv, int& i) {
        const ::std::string argument = argv[i];
        const ::std::size_t dashes = (argument.size() > 1 && argument[1] == '-') ? 2 : 1;
        ::std::string name = argument.size() > dashes ? argument.substr(dashes) : ::std::string();
        ::std::string value;
        bool has_value = false;
        const auto equals = name.find('=');
        if (equals != ::std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
            has_value = true;
        }

        if (!name.empty() && name.find_first_not_of('v') == ::std::string::npos) {
            setFlag<bool>("verbose", true);
            setFlag<int>("vlevel", name.size() > static_cast<::std::size_t>(INT_MAX)
                                       ? INT_MAX
                                       : static_cast<int>(name.size()));
            return 0;
        }
        if (name == "help" || name == "h") return 1;
        if (name == "version" || (!version_alias_.empty() && name == version_alias_)) return 2;
        if (!isFlagDefined(name)) {
            ::Mustangler::std::cout << "Unknown flag: " << name << ::std::endl;
            return 3;
        }

        const FlagType type = checkAndGetTypeOfFlag(name);
        if (type == FlagType::StringVector) {
            ::std::vector<::std::string> values;
            while (hasArgument(argv, i + 1) && !detail::startsWithDash(argv[i + 1]) &&
                   !isDelimiter(argv[i + 1]) && !isActionDefined(argv[i + 1])) {
                values.emplace_back(argv[++i]);
            }
            return setAndValidateMultiFlag(type, name, values);
        }
        if (!has_value && type != FlagType::Bool && hasArgument(argv, i + 1)) {
            value = argv[++i];
        }
        return setAndValidateFlag(type, name, value);
    }

    // Checks one value against the flag's type and stores it. Result 0, 3 or 4.
    int setAndValidateFlag(FlagType type, const ::std::string& name, const ::std::string& value) {
        if (type == FlagType::Bool) {
            if (value.empty() || value == "true") {
                setFlag<bool>(name, true);
            } else if (value == "false") {
                setFlag<bool>(name, false);
            } else {
                ::Mustangler::std::cout << "Flag '" << name << "' expects a value of 'true' or 'false'"
                                        << ::std::endl;
                return 3;
            }
            return 0;
        }
        if (value.empty()) {
            ::Mustangler::std::cout << "Missing value for flag: " << name << ::std::endl;
            return 3;
        }
        switch (type) {
            case FlagType::String:
                setFlag<::std::string>(name, value);
                return 0;
            case FlagType::Int: {
                int number = 0;
                if (!detail::parseInteger(value, number)) {
                    ::Mustangler::std::cout << "Flag '" << name << "' expects a value of type integer"
                                            << ::std::endl;
                    return 4;
                }
                setFlag<int>(name, number);
                return 0;
            }
            case FlagType::Double: {
                double number = 0.0;
                if (!detail::parseDouble(value, number)) {
                    ::Mustangler::std::cout << "Flag '" << name << "' expects a value of type double"
                                            << ::std::endl;
                    return 4;
                }
                setFlag<double>(name, number);
                return 0;
            }
            default:
                setFlag<::std::vector<::std::string>>(name, {value});
                return 0;
        }
    }

    // Stores the values of a multi-value flag. Result 0, or 3 for an empty list.
    int setAndValidateMultiFlag(FlagType /*type*/, const ::std::string& name,
                                const ::std::vector<::std::string>& values) {
        if (values.empty()) {
            ::Mustangler::std::cout << "Missing values for flag: " << name << ::std::endl;
            return 3;
        }
        setFlag<::std::vector<::std::string>>(name, values);
        return 0;
    }

    // Fills a new action context with its own copies of the action's flags; all alias words
    // of one flag share one copy, exactly as in the action's table.
    void setContextFlags(::std::unique_ptr<Context>& context, const ::std::string& action) {
        const auto found = actions_.find(action);
        if (found == actions_.end()) throw mustangler_error("undefined action: " + action);
        if (!context) context = ::std::make_unique<Context>();
        ::std::map<const FlagBase*, ::std::shared_ptr<FlagBase>> copies;
        for (const auto& [word, flag] : found->second->flags) {
            if (context->flags.count(word) != 0) continue;
            auto& copy = copies[flag.get()];
            if (!copy) copy = copyFlag(*flag);
            context->flags[word] = copy;
        }
    }

    // Runs the argument check of every parsed action, in order. An action_validation_error
    // passes through; any other exception becomes one.
    void validateActionArguments() {
        for (const auto& context : context_mgr_) {
            if (!context || !context->action || !context->action->arguments_callback) continue;
            try {
                context->action->arguments_callback(context->arguments);
            } catch (const action_validation_error&) {
                throw;
            } catch (const ::std::exception& e) {
                throw action_validation_error("failed to validate " + context->action->name +
                                              " argument - " + e.what());
            }
        }
    }

    // --- running -----------------------------------------------------------------------

    // Runs the parsed actions in order and returns the program's exit code. An exception
    // thrown by an action leaves this function.
    int mustangle() {
        if (!parsed_) return 1;
        if (getFirstActionContextIdx() == NO_CONTEXT_IDX) {
            ::Mustangler::std::cout << "No action specified. See \"" << app_name_
                                    << " --help\" for available actions." << ::std::endl;
            return 0;
        }

        int result = 0;
        // The size is read on every pass: an action callback may reset the parser.
        for (int idx = 0; idx < static_cast<int>(context_mgr_.size()); ++idx) {
            current_context_idx_ = idx;
            const ::std::shared_ptr<Action> action = context_mgr_[idx]->action;
            if (!action) continue;
            if (result != 0) {
                ::Mustangler::std::cout << "Not starting action '" << action->name
                                        << "'. Previous action failed to complete successfully."
                                        << ::std::endl;
            } else if (!action->action_callback) {
                ::Mustangler::std::cout << "No calback has been defined for action '" << action->name
                                        << "'." << ::std::endl;
                result = 1;
            } else {
                // A copy: the callback may read flags and switch contexts meanwhile.
                const ::std::vector<::std::string> arguments = context_mgr_[idx]->arguments;
                result = action->action_callback(arguments);
                current_context_idx_ = idx;
            }
            if (!action->chainable) {
                bool later_action = false;
                for (int next = idx + 1; next < static_cast<int>(context_mgr_.size()); ++next) {
                    later_action = later_action || (context_mgr_[next] && context_mgr_[next]->action);
                }
                if (later_action) {
                    ::Mustangler::std::cout << "Skipping the following actions; '" << action->name
                                            << "' is not chainable." << ::std::endl;
                }
                break;
            }
        }
        return result;
    }

    // --- help and version --------------------------------------------------------------

    // The help of the action of the current context, else the global help.
    void help(bool show_actions) {
        const Context* current = contextAt(current_context_idx_);
        if (current != nullptr && current->action) {
            actionHelp();
        } else {
            globalHelp(show_actions);
        }
    }

    void globalHelp(bool show_actions) {
        auto& out = ::Mustangler::std::cout;
        out << help_banner_ << ::std::endl << ::std::endl;
        out << (show_actions ? "Global options:" : "Options:");
        for (const auto& flag : global_help_flags_) writeFlagHelp(flag.get());
        if (show_actions) {
            out << "\n\nActions:\n";
            for (const auto& entry : actions_) writeActionDescription(entry.second.get());
            out << "\nFor action specific help run \"" << app_name_ << " <action> --help\"";
        }
        out << ::std::endl << ::std::endl;
    }

    void actionHelp() {
        const Context* current = contextAt(current_context_idx_);
        if (current == nullptr || !current->action) return;
        const Action& action = *current->action;
        auto& out = ::Mustangler::std::cout;
        if (action.help.empty()) {
            out << "No specific help found for action :" << action.name << "\n\n";
            return;
        }
        out << action.help;
        const auto flags = help_flags_.find(action.name);
        if (flags != help_flags_.end()) {
            out << "\n  " << action.name << " specific flags:\n";
            for (const auto& flag : flags->second) writeFlagHelp(flag.get());
        }
        out << ::std::endl << ::std::endl;
    }

    // One flag entry: a line per alias word, the description from column L wrapped to R - L.
    // Begins with a line break, ends without one.
    void writeFlagHelp(const FlagBase* flag) {
        if (flag == nullptr || flag->description == "<hidden>") return;
        ::std::string hint;
        switch (getTypeOfFlag(flag)) {
            case FlagType::Int: hint = " <int>"; break;
            case FlagType::Double: hint = " <float>"; break;
            case FlagType::String: hint = " <str>"; break;
            case FlagType::StringVector: hint = " <str>..."; break;
            case FlagType::Bool: break;
        }
        ::std::ostringstream entry;
        const auto words = detail::splitWords(flag->aliases);
        for (const auto& word : words) {
            entry << "\n" << padded((word.size() == 1 ? "   -" : "  --") + word + hint);
        }
        if (!words.empty() && description_margin_left_ < words.back().size() + 6) {
            entry << "\n" << indentation();
        }
        const auto lines = wordWrap(flag->description, getDescriptionWidth());
        for (::std::size_t k = 0; k < lines.size(); ++k) {
            if (k > 0) entry << "\n" << indentation();
            entry << lines[k];
        }
        ::Mustangler::std::cout << entry.str();
    }

    // One action entry: the name, then the description from column L, every line padded to
    // L characters and ended by a line break.
    void writeActionDescription(const Action* action) {
        if (action == nullptr) return;
        ::std::ostringstream entry;
        entry << padded("  " + action->name);
        if (description_margin_left_ < action->name.size() + 4) entry << "\n" << indentation();
        const auto lines = wordWrap(action->description, getDescriptionWidth());
        for (::std::size_t k = 0; k < lines.size(); ++k) {
            if (k > 0) entry << indentation();
            entry << padded(lines[k]) << "\n";
        }
        ::Mustangler::std::cout << entry.str();
    }

    unsigned int getDescriptionWidth() const {
        return description_margin_right_ > description_margin_left_
                   ? description_margin_right_ - description_margin_left_
                   : 0;
    }

    // Writes the version text byte for byte.
    void version() { ::Mustangler::std::cout << version_string_ << ::std::flush; }

private:
    const Context* contextAt(int idx) const {
        if (idx < 0 || idx >= static_cast<int>(context_mgr_.size())) return nullptr;
        return context_mgr_[static_cast<::std::size_t>(idx)].get();
    }

    Context& globalContext() {
        if (context_mgr_.empty() || !context_mgr_.front()) {
            throw mustangler_error("no global context: call init() first");
        }
        return *context_mgr_.front();
    }

    ::std::shared_ptr<FlagBase> findFlag(const ::std::string& name) const {
        const Context* context = contextAt(getContextIdxIfDefined(name));
        if (context == nullptr) throw undefined_flag_error("undefined flag: " + name);
        return context->flags.at(name);
    }

    template <typename T>
    static Flag<T>* typedFlag(const ::std::shared_ptr<FlagBase>& flag, const ::std::string& name) {
        auto* typed = dynamic_cast<Flag<T>*>(flag.get());
        if (typed == nullptr) {
            throw mustangler_error("flag '" + name + "' does not hold a value of the requested type");
        }
        return typed;
    }

    static ::std::shared_ptr<FlagBase> copyFlag(const FlagBase& flag) {
        switch (getTypeOfFlag(&flag)) {
            case FlagType::Bool:
                return ::std::make_shared<Flag<bool>>(static_cast<const Flag<bool>&>(flag));
            case FlagType::Int:
                return ::std::make_shared<Flag<int>>(static_cast<const Flag<int>&>(flag));
            case FlagType::Double:
                return ::std::make_shared<Flag<double>>(static_cast<const Flag<double>&>(flag));
            case FlagType::String:
                return ::std::make_shared<Flag<::std::string>>(
                    static_cast<const Flag<::std::string>&>(flag));
            case FlagType::StringVector:
                break;
        }
        return ::std::make_shared<Flag<::std::vector<::std::string>>>(
            static_cast<const Flag<::std::vector<::std::string>>&>(flag));
    }

    bool hasArgument(const char* const* argv, int idx) const {
        return idx < parse_argc_ && argv[idx] != nullptr;
    }

    // Reads one action word at argv[i] and its parameters; leaves i on the last argument
    // consumed.
    int parseAction(const char* const* argv, int& i, const ::std::string& name) {
        const ::std::shared_ptr<Action> action = actions_.at(name);
        auto context = ::std::make_unique<Context>();
        setContextFlags(context, name);
        context->action = action;
        context_mgr_.push_back(::std::move(context));
        current_context_idx_ = static_cast<int>(context_mgr_.size()) - 1;
        const ::std::size_t own = context_mgr_.size() - 1;

        int n = action->arity;
        // Parameter words go to this context; a flag callback cannot have removed it
        // without at() noticing.
        const auto addParameter = [&](const char* word) {
            context_mgr_.at(own)->arguments.emplace_back(word);
            --n;
        };
        if (!action->variable_arity) {
            while (n > 0 && hasArgument(argv, i + 1)) {
                const char* word = argv[++i];
                if (detail::startsWithDash(word)) {
                    const int result = parseFlag(argv, i);
                    if (result != 0) return result;
                } else if (isActionDefined(word)) {
                    ::Mustangler::std::cout << "Expected parameter for action: " << name
                                            << ". Found action: " << word << ::std::endl;
                    return 3;
                } else if (isDelimiter(word)) {
                    ::Mustangler::std::cout << "Expected parameter for action: " << name
                                            << ". Found delimiter: " << word << ::std::endl;
                    return 3;
                } else {
                    addParameter(word);
                }
            }
        } else if (hasArgument(argv, i + 1)) {
            // The first word after the action is always its own, even a delimiter or an
            // action word; the rest run up to the next delimiter or action word.
            do {
                const char* word = argv[++i];
                if (detail::startsWithDash(word)) {
                    const int result = parseFlag(argv, i);
                    if (result != 0) return result;
                } else {
                    addParameter(word);
                }
            } while (hasArgument(argv, i + 1) && !isDelimiter(argv[i + 1]) &&
                     !isActionDefined(argv[i + 1]));
        }

        if (n > 0) {
            ::Mustangler::std::cout << (action->variable_arity ? "Expected at least " : "Expected ")
                                    << action->arity << " parameters for action " << name
                                    << ". Only read " << (action->arity - n) << "." << ::std::endl;
            return 3;
        }
        return 0;
    }

    // Left-aligned in a field of L characters; a longer text is kept whole.
    ::std::string padded(const ::std::string& text) const {
        ::std::string result = text;
        if (result.size() < description_margin_left_) result.resize(description_margin_left_, ' ');
        return result;
    }

    ::std::string indentation() const { return padded("    "); }

    int current_context_idx_ = GLOBAL_CONTEXT_IDX;
    ::std::vector<::std::unique_ptr<Context>> context_mgr_;
    ::std::map<::std::string, ::std::shared_ptr<Action>> actions_;
    // Action flags in definition order, per action; the global ones are kept apart so
    // that no action name can mix into the global help.
    ::std::map<::std::string, ::std::vector<::std::shared_ptr<FlagBase>>> help_flags_;
    ::std::vector<::std::shared_ptr<FlagBase>> global_help_flags_;
    bool parsed_ = false;
    ::std::vector<::std::string> delimiters_;
    ::std::string app_name_;
    ::std::string help_banner_;
    ::std::string version_string_;
    ::std::string version_alias_;
    unsigned int description_margin_left_ = DESCRIPTION_MARGIN_LEFT_DEFAULT;
    unsigned int description_margin_right_ = DESCRIPTION_MARGIN_RIGHT_DEFAULT;
    // Argument count of the running parse; bounds every look-ahead.
    int parse_argc_ = 0;

    friend class FirstActionContext;
};

// While it lives, the context of the first action read from the command line (the one
// mustangle runs first) is the current one, so getFlagValue reads that action's flag
// values, then the global ones, instead of those of the last action read. The previous
// current context comes back when it goes. Without an action context nothing changes.
// Meant for code that copies flag values after parse and before mustangle:
//
//     {
//         Mustangler::FirstActionContext first(parser);
//         copy_options(parser);   // reads the flags of the action that will run
//     }
class FirstActionContext {
public:
    explicit FirstActionContext(Mustangler& parser)
        : parser_(parser), previous_idx_(parser.current_context_idx_) {
        const int first = parser.getFirstActionContextIdx();
        if (first != NO_CONTEXT_IDX) parser.current_context_idx_ = first;
    }
    ~FirstActionContext() { parser_.current_context_idx_ = previous_idx_; }

    FirstActionContext(const FirstActionContext&) = delete;
    FirstActionContext& operator=(const FirstActionContext&) = delete;

private:
    Mustangler& parser_;
    int previous_idx_;
};

// ---------------------------------------------------------------------------------------
// Process-wide instance (for small tools; the programs keep their own object)

inline Mustangler& Instance() {
    static Mustangler instance;
    return instance;
}

inline FlagType GetFlagType(const ::std::string& name) {
    return Instance().checkAndGetTypeOfFlag(name);
}

inline void DefineAction(::std::string name, int arity, bool chainable, ::std::string description,
                         ::std::string help, Mustangler::ActionCallback action_callback,
                         Mustangler::ArgumentsCallback arguments_callback = nullptr,
                         bool variable_arity = false) {
    Instance().defineAction(::std::move(name), arity, chainable, ::std::move(description),
                            ::std::move(help), ::std::move(action_callback),
                            ::std::move(arguments_callback), variable_arity);
}

inline bool IsActionFlag(const ::std::string& action, const ::std::string& flag) {
    return Instance().isActionFlag(action, flag);
}

inline void SetAppName(::std::string name) { Instance().setAppName(::std::move(name)); }
inline void SetHelpBanner(::std::string banner) { Instance().setHelpBanner(::std::move(banner)); }
inline void SetVersion(::std::string version, ::std::string alias) {
    Instance().setVersionString(::std::move(version), ::std::move(alias));
}
inline void SetDelimiters(const ::std::vector<::std::string>& delimiters) {
    Instance().setDelimiters(delimiters);
}
inline int Parse(int argc, const char* const* argv) { return Instance().parse(argc, argv); }
inline void ShowHelp(bool show_actions) { Instance().help(show_actions); }
inline void ShowVersion() { Instance().version(); }
inline ::std::vector<::std::string> GetParsedActions() { return Instance().getParsedActions(); }
inline int Start() { return Instance().mustangle(); }
inline void Reset() { Instance().reset(); }
inline void SetHelpMargins(unsigned int left, unsigned int right) {
    Instance().setHelpMargins(left, right);
}

}  // namespace Mustangler
