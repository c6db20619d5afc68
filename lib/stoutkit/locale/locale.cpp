#include "lib/stoutkit/locale/locale.hpp"

#include "lib/stoutkit/util/environment.hpp"

#include <boost/locale/encoding_errors.hpp>
#include <boost/locale/formatting.hpp>
#include <boost/locale/generator.hpp>
#include <boost/locale/message.hpp>
#include <boost/regex.hpp>

#include <ios>
#include <map>
#include <sstream>

namespace stoutkit { namespace locale {

namespace {

std::map<std::string, std::locale>& locale_cache()
{
    static std::map<std::string, std::locale> cache;
    return cache;
}

// The catalogue's translation of `id` (of `id` and `plural` for the count `n` when `plural`
// is not null) in `domain`, or the English text when the catalogue has none: `id`, or for a
// count other than 1 `plural`. The catalogue is asked directly rather than through
// boost::locale::translate, whose fallback for a text without translation passes it through
// a conversion flag of the catalogue facet that Boost.Locale 1.74 leaves uninitialised when
// no catalogue file of the domain was found; the English text could then lose every
// character outside ASCII.
std::string lookup(const std::locale& loc, const std::string& domain, const char* context,
                   const std::string& id, const std::string* plural, int n)
{
    using facet_type = boost::locale::message_format<char>;
    if (id.empty()) {
        return id;
    }
    if (std::has_facet<facet_type>(loc)) {
        const auto& facet = std::use_facet<facet_type>(loc);
        const int domain_id = facet.domain(domain);
        const char* translated = plural == nullptr
                                     ? facet.get(domain_id, context, id.c_str())
                                     : facet.get(domain_id, context, id.c_str(), n);
        if (translated != nullptr) {
            return translated;
        }
    }
    return plural != nullptr && n != 1 ? *plural : id;
}

}  // namespace

std::locale get_locale(const std::string& id, const std::string& domain,
                       const std::vector<std::string>& paths)
{
    auto& cache = locale_cache();
    auto found = cache.find(domain);
    if (found != cache.end()) {
        return found->second;
    }
    try {
        boost::locale::generator generator;
        if (!domain.empty()) {
            std::string basedir;
            if (util::environment::get("QV_BASEDIR", basedir)) {
                generator.add_messages_path(basedir + "/" + "tools/share/locale");
            }
            for (const auto& path : paths) {
                generator.add_messages_path(path);
            }
            generator.add_messages_domain(domain);
        }
        std::locale generated = generator(id);
        return cache.emplace(domain, generated).first->second;
    } catch (const boost::locale::conv::conversion_error&) {
        // The catalogue cannot be used in this locale: the domain stays untranslated.
        return cache.emplace(domain, std::locale()).first->second;
    }
}

void clear_domain(const std::string& domain)
{
    locale_cache().erase(domain);
}

std::string translate(const std::string& msg, const std::string& domain)
{
    try {
        return lookup(get_locale("", domain, {}), domain, nullptr, msg, nullptr, 1);
    } catch (const std::exception&) {
        return msg;
    }
}

std::string translate_n(const std::string& single, const std::string& plural, int n,
                        const std::string& domain)
{
    try {
        return lookup(get_locale("", domain, {}), domain, nullptr, single, &plural, n);
    } catch (const std::exception&) {
        return n == 1 ? single : plural;
    }
}

std::string translate_p(const std::string& context, const std::string& msg,
                        const std::string& domain)
{
    try {
        const char* no_context = nullptr;
        return lookup(get_locale("", domain, {}), domain,
                      context.empty() ? no_context : context.c_str(), msg, nullptr, 1);
    } catch (const std::exception&) {
        return msg;
    }
}

std::string translate_np(const std::string& context, const std::string& single,
                         const std::string& plural, int n, const std::string& domain)
{
    try {
        const char* no_context = nullptr;
        return lookup(get_locale("", domain, {}), domain,
                      context.empty() ? no_context : context.c_str(), single, &plural, n);
    } catch (const std::exception&) {
        return n == 1 ? single : plural;
    }
}

namespace detail {

namespace {

// The formatting stream of a thread, and whether a formatting call is using it (an argument
// whose output operator formats a message itself gets a stream of its own).
struct reused_stream {
    std::ostringstream stream;
    bool busy = false;
};

class claim {
public:
    explicit claim(bool& busy) : busy_(busy) { busy_ = true; }
    ~claim() { busy_ = false; }
    claim(const claim&) = delete;
    claim& operator=(const claim&) = delete;

private:
    bool& busy_;
};

}  // namespace

std::string format_in(const boost::locale::format& message, const std::locale& loc)
{
    thread_local reused_stream reused;
    if (reused.busy) {
        return message.str(loc);
    }
    claim in_use(reused.busy);
    auto& stream = reused.stream;
    // The state of a new stream, so the text is the one a new stream would give.
    stream.str(std::string());
    stream.clear();
    if (stream.getloc() != loc) {
        stream.imbue(loc);
    }
    stream.flags(std::ios_base::skipws | std::ios_base::dec);
    stream.precision(6);
    stream.width(0);
    stream.fill(stream.widen(' '));
    boost::locale::ios_info::get(stream) = boost::locale::ios_info();
    message.write(stream);
    return stream.str();
}

std::string rewrite_placeholders(const std::string& text)
{
    // An option after the number ("{1,number}") is accepted too, so that a text written
    // for the catalogue formatter still formats when the catalogue path is unavailable.
    static const boost::regex placeholder("\\{(\\d+)(?:,[^{}]*)?\\}");
    static const std::string directive("%\\1%");
    return boost::regex_replace(text, placeholder, directive);
}

}  // namespace detail

}}  // namespace stoutkit::locale
