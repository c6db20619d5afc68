#pragma once

// Message translation and formatting.
//
// Texts are written in English with numbered placeholders "{1}", "{2}", ... and
// translated through GNU gettext catalogues of a message domain. The domain of the
// calling code is fixed per target by the macro STOUTKIT_LOCALE_DOMAIN:
//   - the utility libraries use the empty domain: no catalogue, and messages are always
//     formatted by the fallback path (each "{N}" becomes Boost.Format's "%N%");
//   - the programs and the access library use their own domain: the catalogue path
//     (Boost.Locale's formatter), falling back when it fails.
// Because the domain is a property of the translation unit, format, _ and format_n have
// internal linkage: every translation unit gets its own instances. A template or inline
// function that calls them from a header must have internal linkage too, or be
// instantiated in one library only, so that instances of different domains never merge.

#include <boost/format.hpp>
#include <boost/locale/format.hpp>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <locale>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#ifndef STOUTKIT_LOCALE_DOMAIN
#define STOUTKIT_LOCALE_DOMAIN ""
#endif
#ifndef STOUTKIT_LOCALE_CATALOG_DIR
#define STOUTKIT_LOCALE_CATALOG_DIR ""
#endif

namespace stoutkit { namespace locale {

// The cached catalogue locale of a message domain, one per domain and process, created on
// first use with the catalogue directories of that first request ($QV_BASEDIR followed by
// "/tools/share/locale" when the variable exists, then `paths`). Later requests for the
// same domain get the same locale whatever `id` and `paths` they pass. The empty domain
// gets a locale without catalogue. Not synchronised: call from one thread at a time.
std::locale get_locale(const std::string& id, const std::string& domain,
                       const std::vector<std::string>& paths);

// Removes the cached locale of a domain, so the next request builds it afresh.
void clear_domain(const std::string& domain);

// Translations in a domain for the user's locale; the English text when there is none.
// They never throw. translate looks a text up in the catalogue once and then remembers it
// until clear_domain.
std::string translate(const std::string& msg, const std::string& domain);
std::string translate_n(const std::string& single, const std::string& plural, int n,
                        const std::string& domain);
std::string translate_p(const std::string& context, const std::string& msg,
                        const std::string& domain);
std::string translate_np(const std::string& context, const std::string& single,
                         const std::string& plural, int n, const std::string& domain);

namespace detail {

// "{N}" (and "{N,option}") rewritten to Boost.Format's positional "%N%".
std::string rewrite_placeholders(const std::string& text);

constexpr bool empty_domain(const char* domain) { return domain[0] == '\0'; }

// The message written in `loc`: the same text as message.str(loc). Formatting goes through
// a stream of the calling thread that is kept between calls (emptied, its formatting state
// reset, re-imbued only when the locale changes), because building and imbuing a new stream
// costs more than the formatting itself when many short texts are formatted.
std::string format_in(const boost::locale::format& message, const std::locale& loc);

// An argument that the catalogue formatter writes as plain text: a string's bytes, or an
// integer's decimal digits. `kind` tells the C++ type apart, so that the same digits
// passed as another type never share a rendered message.
struct plain_argument {
    char kind = 0;
    const char* data = nullptr;
    std::size_t size = 0;
    char digits[24];
};

template <typename T>
struct plain_kind : std::integral_constant<char, 0> {};
template <> struct plain_kind<std::string> : std::integral_constant<char, 's'> {};
template <> struct plain_kind<const char*> : std::integral_constant<char, 's'> {};
template <> struct plain_kind<char*> : std::integral_constant<char, 's'> {};
template <> struct plain_kind<int> : std::integral_constant<char, 'i'> {};
template <> struct plain_kind<long> : std::integral_constant<char, 'l'> {};
template <> struct plain_kind<long long> : std::integral_constant<char, 'L'> {};
template <> struct plain_kind<unsigned> : std::integral_constant<char, 'u'> {};
template <> struct plain_kind<unsigned long> : std::integral_constant<char, 'U'> {};
template <> struct plain_kind<unsigned long long> : std::integral_constant<char, 'V'> {};

inline bool set_plain(plain_argument& argument, const std::string& value)
{
    argument.kind = 's';
    argument.data = value.data();
    argument.size = value.size();
    return true;
}

// A null C string is not text: such a message takes the formatter's own path.
inline bool set_plain(plain_argument& argument, const char* value)
{
    if (value == nullptr) {
        return false;
    }
    argument.kind = 's';
    argument.data = value;
    argument.size = std::strlen(value);
    return true;
}

template <typename T, typename std::enable_if<std::is_integral<T>::value, int>::type = 0>
bool set_plain(plain_argument& argument, T value)
{
    argument.kind = plain_kind<T>::value;
    const auto end = std::to_chars(argument.digits, argument.digits + sizeof argument.digits, value).ptr;
    argument.data = argument.digits;
    argument.size = static_cast<std::size_t>(end - argument.digits);
    return true;
}

// Messages of a domain already written once through the catalogue formatter, kept so that
// writing the same message again costs neither a catalogue look-up nor the formatter:
//   - a translated text whose placeholders are all plain ("{N}", no option) is remembered
//     and filled in directly, with the arguments' plain text as the formatter writes it;
//   - any other text (an option such as "{1,number}" formats by the user's locale) keeps
//     the finished messages of recent integer arguments, a bounded number per message.
// translate keeps its translations in the same table. Only texts translated and written
// without failure are remembered; clear_domain forgets the domain's messages together with
// its locale. Like the domains' locales, the table has no lock: messages are written from
// one thread.

// The message `fmt` with the arguments when it is remembered for the domain.
bool remembered_format(const std::string& domain, const std::string& fmt,
                       const plain_argument* args, std::size_t count, std::string& out);

// Remembers that `fmt`, translated to `translated`, was written as `result` with the
// arguments.
void remember_format(const std::string& domain, const std::string& fmt,
                     const std::string& translated, const plain_argument* args,
                     std::size_t count, const std::string& result);

}  // namespace detail

namespace {

// The fallback path: placeholders become positional printf-style directives. Boost.Format's
// errors (a lone "%", an argument count mismatch) reach the caller.
template <typename Translator, typename... Args>
std::string format_disabled_locales(Translator translator, const std::string& domain, Args... args)
{
    boost::format message(detail::rewrite_placeholders(translator(domain)));
    (void)std::initializer_list<int>{((void)(message % args), 0)...};
    return message.str();
}

// The catalogue path for an already translated text: true and the message in `out`, or
// false when the locale or the formatter failed.
template <typename... Args>
bool format_catalogue(const std::string& domain, const std::string& translated, std::string& out,
                      Args... args)
{
    static const std::vector<std::string> catalog_dirs{STOUTKIT_LOCALE_CATALOG_DIR};
    boost::locale::format message(translated);
    (void)std::initializer_list<int>{((void)(message % args), 0)...};
    try {
        out = detail::format_in(message, get_locale("", domain, catalog_dirs));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <typename Translator, typename... Args>
std::string format_common(Translator translator, Args... args)
{
    static const std::string domain = STOUTKIT_LOCALE_DOMAIN;
    if constexpr (detail::empty_domain(STOUTKIT_LOCALE_DOMAIN)) {
        return format_disabled_locales(translator, domain, args...);
    } else {
        std::string result;
        if (format_catalogue(domain, translator(domain), result, args...)) {
            return result;
        }
        return format_disabled_locales(translator, domain, args...);
    }
}

// format_common for a text translated with translate(fmt, domain) and arguments that are
// all strings or integers: the message is remembered once written (see
// detail::remembered_format), which gives the same text as format_common.
template <typename... Args>
std::string format_remembered(const std::string& fmt, Args... args)
{
    static const std::string domain = STOUTKIT_LOCALE_DOMAIN;
    constexpr std::size_t count = sizeof...(Args);
    detail::plain_argument plain[count + 1];
    std::size_t next = 0;
    const bool all_plain = (true && ... && detail::set_plain(plain[next++], args));

    std::string result;
    if (all_plain && detail::remembered_format(domain, fmt, plain, count, result)) {
        return result;
    }
    const std::string translated = translate(fmt, domain);
    if (format_catalogue(domain, translated, result, args...)) {
        if (all_plain) {
            detail::remember_format(domain, fmt, translated, plain, count, result);
        }
        return result;
    }
    return format_disabled_locales(
        [&fmt](const std::string& message_domain) { return translate(fmt, message_domain); },
        domain, args...);
}

// Translates `fmt` in the calling code's domain and puts the arguments in its
// placeholders.
template <typename... Args>
std::string format(const std::string& fmt, Args... args)
{
    if constexpr (!detail::empty_domain(STOUTKIT_LOCALE_DOMAIN)
                  && (true && ... && (detail::plain_kind<Args>::value != 0))) {
        return format_remembered(fmt, args...);
    } else {
        return format_common([&fmt](const std::string& domain) { return translate(fmt, domain); },
                             args...);
    }
}

template <typename... Args>
std::string _(const std::string& fmt, Args&&... args)
{
    return format(fmt, std::forward<Args>(args)...);
}

// As format, with the wording chosen by the count `n` (which is not itself an argument).
template <typename... Args>
std::string format_n(const std::string& single, const std::string& plural, int n, Args... args)
{
    return format_common(
        [&single, &plural, n](const std::string& domain) {
            return translate_n(single, plural, n, domain);
        },
        args...);
}

// A fixed text (no placeholders) translated in the calling code's domain.
inline std::string tr(const std::string& msg)
{
    return translate(msg, STOUTKIT_LOCALE_DOMAIN);
}

}  // namespace

}}  // namespace stoutkit::locale
