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

#include <exception>
#include <initializer_list>
#include <locale>
#include <string>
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
// They never throw.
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

template <typename Translator, typename... Args>
std::string format_common(Translator translator, Args... args)
{
    static const std::string domain = STOUTKIT_LOCALE_DOMAIN;
    if constexpr (detail::empty_domain(STOUTKIT_LOCALE_DOMAIN)) {
        return format_disabled_locales(translator, domain, args...);
    } else {
        static const std::vector<std::string> catalog_dirs{STOUTKIT_LOCALE_CATALOG_DIR};
        boost::locale::format message(translator(domain));
        (void)std::initializer_list<int>{((void)(message % args), 0)...};
        try {
            return detail::format_in(message, get_locale("", domain, catalog_dirs));
        } catch (const std::exception&) {
            return format_disabled_locales(translator, domain, args...);
        }
    }
}

// Translates `fmt` in the calling code's domain and puts the arguments in its
// placeholders.
template <typename... Args>
std::string format(const std::string& fmt, Args... args)
{
    return format_common([&fmt](const std::string& domain) { return translate(fmt, domain); },
                         args...);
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
