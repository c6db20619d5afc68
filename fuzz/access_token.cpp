// libtarvik-access on outside text: Base64 decoding of any bytes, checked against an
// encoder of our own (every byte is data, zero bytes included), and the token shape check, checked against a plain reading of the
// two shapes (one run of A-Z, a-z, 0-9, "_" and "-", or three runs of at least four of
// them joined by single dots).

#include "fuzz/fuzz_support.hpp"

#include "access/tarvik_access.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool tokenCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-';
}

bool oneRun(const std::string& text, size_t least)
{
    if (text.size() < least) {
        return false;
    }
    for (char c : text) {
        if (!tokenCharacter(c)) {
            return false;
        }
    }
    return true;
}

bool validShape(const std::string& token)
{
    if (oneRun(token, 1)) {
        return true;
    }
    std::vector<std::string> runs;
    size_t start = 0;
    for (size_t dot = token.find('.'); dot != std::string::npos; dot = token.find('.', start)) {
        runs.push_back(token.substr(start, dot - start));
        start = dot + 1;
    }
    runs.push_back(token.substr(start));
    return runs.size() == 3 && oneRun(runs[0], 4) && oneRun(runs[1], 4) && oneRun(runs[2], 4);
}

std::string encode(const std::string& bytes, bool url_safe, bool padded)
{
    const char* alphabet = url_safe
        ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
        : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) |
                           (static_cast<uint8_t>(bytes[i + 1]) << 8) | static_cast<uint8_t>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (rest == 2) {
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        }
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) {
            out += alphabet[(v >> 6) & 63];
        }
        if (padded) {
            out += rest == 1 ? "==" : "=";
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = tarvik_fuzz::text(data, size);

    // Any text decodes to at most three bytes per four characters.
    const std::string decoded = tarvik_access::util::base64_decode(text);
    TARVIK_FUZZ_CHECK(decoded.size() <= (text.size() / 4) * 3 + 2);

    // The input's bytes, zero bytes included, survive the round trip in either alphabet,
    // with or without padding.
    for (bool url_safe : {false, true}) {
        for (bool padded : {false, true}) {
            TARVIK_FUZZ_CHECK(tarvik_access::util::base64_decode(encode(text, url_safe, padded)) ==
                              text);
        }
    }

    bool valid = true;
    try {
        tarvik_access::validate_token_contents(text);
    } catch (const tarvik_access::data_error&) {
        valid = false;
    }
    TARVIK_FUZZ_CHECK(valid == validShape(text));
    return 0;
}
