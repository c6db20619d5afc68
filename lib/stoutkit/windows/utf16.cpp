/*
 * Converts UTF-16 to UTF-8 one code unit at a time. Units outside the surrogate ranges are encoded
 * directly, and a high surrogate followed by a low one is combined into one code point. Every
 * other surrogate is skipped. Two range tests and an encoder that writes one to four bytes by code
 * point size serve the loop.
 */
#include "lib/stoutkit/windows/utf16.hpp"

namespace stoutkit { namespace windows {

namespace {

bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Byte count by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four.
// For example, 0x20AC gives 0xE0|2, 0x80|0x02 and 0x80|0x2C, that is E2 82 AC.
void append_utf8(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

}  // namespace

std::string utf16_to_utf8(const std::u16string& text)
{
    std::string out;
    // The unit count is a lower bound on the output size; ASCII-only text needs exactly that many
    // bytes.
    out.reserve(text.size());
    for (std::u16string::size_type i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (is_low_surrogate(unit)) {
            continue;
        }
        if (!is_high_surrogate(unit)) {
            append_utf8(out, unit);
            continue;
        }
        // A high surrogate in the last position has no partner, so the output ends there.
        if (i + 1 == text.size()) {
            break;
        }
        // The following unit is consumed whether or not it is a low surrogate, so an unpaired high
        // surrogate also drops the unit after it.
        const char16_t next = text[++i];
        if (is_low_surrogate(next)) {
            // For example, D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (next - 0xDC00));
        }
    }
    return out;
}

}}  // namespace stoutkit::windows
