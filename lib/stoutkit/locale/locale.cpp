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
#include <unordered_map>

namespace stoutkit { namespace locale {

namespace detail {
void forget_messages(const std::string& domain);
bool remembered_translation(const std::string& domain, const std::string& msg, std::string& out);
void remember_translation(const std::string& domain, const std::string& msg,
                          const std::string& translated);
}  // namespace detail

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
    detail::forget_messages(domain);
}

std::string translate(const std::string& msg, const std::string& domain)
{
    // A text translated once is kept with the domain's messages until clear_domain.
    std::string translated;
    if (detail::remembered_translation(domain, msg, translated)) {
        return translated;
    }
    try {
        translated = lookup(get_locale("", domain, {}), domain, nullptr, msg, nullptr, 1);
    } catch (const std::exception&) {
        return msg;
    }
    detail::remember_translation(domain, msg, translated);
    return translated;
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

namespace {

// A translated text cut at its placeholders, for texts whose placeholders are all plain.
struct text_piece {
    std::string literal;   // written first
    std::size_t position;  // then argument `position` (1-based); 0: none
};

struct remembered_message {
    // The translation of the message in the domain.
    std::string translated;
    // Whether a formatted message has shown how the text is written (below); a text only
    // translated so far has not.
    bool analysed = false;
    // Whether the text is filled in directly from `pieces`.
    bool plain = false;
    std::vector<text_piece> pieces;
    // Otherwise the finished messages by their arguments' kinds and text.
    std::unordered_map<std::string, std::string> results;
};

// Bounds, so that a stream of distinct messages or numbers cannot grow the cache without
// limit: a full table is emptied and filled again.
constexpr std::size_t MAX_MESSAGES = 512;
constexpr std::size_t MAX_RESULTS = 256;

using message_table = std::unordered_map<std::string, remembered_message>;

// The remembered messages by domain. Never destroyed, so that a message written while the
// process ends still finds it.
std::map<std::string, message_table>& messages()
{
    static auto& domains = *new std::map<std::string, message_table>;
    return domains;
}

// The message `msg` of the domain when it is remembered, otherwise null.
remembered_message* find_message(const std::string& domain, const std::string& msg)
{
    auto& domains = messages();
    auto table = domains.find(domain);
    if (table == domains.end()) {
        return nullptr;
    }
    auto message = table->second.find(msg);
    return message == table->second.end() ? nullptr : &message->second;
}

// The message `msg` of the domain, remembered with its translation when it is new.
remembered_message& message_for(const std::string& domain, const std::string& msg,
                                const std::string& translated)
{
    auto& table = messages()[domain];
    auto message = table.find(msg);
    if (message == table.end()) {
        if (table.size() >= MAX_MESSAGES) {
            table.clear();
        }
        remembered_message entry;
        entry.translated = translated;
        message = table.emplace(msg, std::move(entry)).first;
    }
    return message->second;
}

// Cuts the text the way the catalogue formatter reads it; false when the text holds
// anything but plain text, "{{", "}}" and "{N}" placeholders (options, a NUL byte, an
// unclosed brace, a number that is not one of the arguments it could be given).
bool cut_plain(const std::string& text, std::vector<text_piece>& pieces)
{
    std::string literal;
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        if (c == '\0') {
            return false;
        }
        if (c == '}') {
            literal += c;
            pos += pos + 1 < text.size() && text[pos + 1] == '}' ? 2 : 1;
            continue;
        }
        if (c != '{') {
            literal += c;
            ++pos;
            continue;
        }
        if (pos + 1 < text.size() && text[pos + 1] == '{') {
            literal += '{';
            pos += 2;
            continue;
        }
        std::size_t end = pos + 1;
        std::size_t position = 0;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - pos <= 6) {
            position = position * 10 + static_cast<std::size_t>(text[end] - '0');
            ++end;
        }
        if (end == pos + 1 || end >= text.size() || text[end] != '}' || position == 0) {
            return false;
        }
        pieces.push_back({std::move(literal), position});
        literal.clear();
        pos = end + 1;
    }
    pieces.push_back({std::move(literal), 0});
    return true;
}

std::string fill_in(const std::vector<text_piece>& pieces, const plain_argument* args,
                    std::size_t count)
{
    std::size_t size = 0;
    for (const auto& piece : pieces) {
        size += piece.literal.size();
        if (piece.position != 0 && piece.position <= count) {
            size += args[piece.position - 1].size;
        }
    }
    std::string out;
    out.reserve(size);
    for (const auto& piece : pieces) {
        out += piece.literal;
        // A placeholder without an argument writes nothing, as in the formatter.
        if (piece.position != 0 && piece.position <= count) {
            out.append(args[piece.position - 1].data, args[piece.position - 1].size);
        }
    }
    return out;
}

// The key of a finished message: the kind and digits of every argument. Only messages
// whose arguments are all integers are kept by their arguments.
bool results_key(const plain_argument* args, std::size_t count, std::string& key)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (args[i].kind == 's') {
            return false;
        }
        key += args[i].kind;
        key.append(args[i].data, args[i].size);
    }
    return true;
}

}  // namespace

bool remembered_format(const std::string& domain, const std::string& fmt,
                       const plain_argument* args, std::size_t count, std::string& out)
{
    const auto* message = find_message(domain, fmt);
    if (message == nullptr || !message->analysed) {
        return false;
    }
    if (message->plain) {
        out = fill_in(message->pieces, args, count);
        return true;
    }
    std::string key;
    if (!results_key(args, count, key)) {
        return false;
    }
    auto result = message->results.find(key);
    if (result == message->results.end()) {
        return false;
    }
    out = result->second;
    return true;
}

void remember_format(const std::string& domain, const std::string& fmt,
                     const std::string& translated, const plain_argument* args,
                     std::size_t count, const std::string& result)
{
    auto& entry = message_for(domain, fmt, translated);
    if (!entry.analysed) {
        // Filled in directly only when that gives exactly what the formatter wrote.
        entry.analysed = true;
        entry.plain = cut_plain(translated, entry.pieces) && fill_in(entry.pieces, args, count) == result;
        if (!entry.plain) {
            entry.pieces.clear();
        }
    }
    if (entry.plain) {
        return;
    }
    std::string key;
    if (results_key(args, count, key)) {
        auto& results = entry.results;
        if (results.size() >= MAX_RESULTS) {
            results.clear();
        }
        results.emplace(std::move(key), result);
    }
}

bool remembered_translation(const std::string& domain, const std::string& msg, std::string& out)
{
    const auto* message = find_message(domain, msg);
    if (message == nullptr) {
        return false;
    }
    out = message->translated;
    return true;
}

void remember_translation(const std::string& domain, const std::string& msg,
                          const std::string& translated)
{
    message_for(domain, msg, translated);
}

void forget_messages(const std::string& domain)
{
    messages().erase(domain);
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
