#include "access/tarvik_access.hpp"

#include <cstdint>

namespace tarvik_access { namespace util {

namespace {

// Value of each character code below 128 in the standard and the URL-safe alphabet
// alike; -1 marks a character without value. "=" counts as six zero bits.
const int8_t b64_vals[128] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 62, -1, 62, -1, 63,
    52, 53, 54, 55, 56, 57, 58, 59, 60, 61, -1, -1, -1,  0, -1, -1,
    -1,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14,
    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, -1, -1, -1, -1, 63,
    -1, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, -1, -1, -1, -1, -1,
};

// The bits a character adds at a shift. A character without value (also any byte of 128
// or more, which has no entry) sets every bit from the shift up, as a sign-extended -1
// would; the arithmetic stays unsigned, so this is defined.
uint32_t bits(char c, unsigned shift)
{
    auto code = static_cast<unsigned char>(c);
    int value = code < 128 ? b64_vals[code] : -1;
    return static_cast<uint32_t>(value) << shift;
}

}  // namespace

std::string base64_decode(const std::string& encoded)
{
    // Trailing padding carries no data: the output holds exactly the encoded bytes, zero
    // bytes included.
    auto length = encoded.find_last_not_of('=');
    length = length == std::string::npos ? 0 : length + 1;

    const size_t groups = length / 4;
    const size_t rest = length % 4;
    std::string decoded;
    decoded.reserve(groups * 3 + 2);

    for (size_t k = 0; k < groups; ++k) {
        const char* c = encoded.data() + 4 * k;
        uint32_t value = bits(c[0], 18) | bits(c[1], 12) | bits(c[2], 6) | bits(c[3], 0);
        decoded.push_back(static_cast<char>((value >> 16) & 0xFF));
        decoded.push_back(static_cast<char>((value >> 8) & 0xFF));
        decoded.push_back(static_cast<char>(value & 0xFF));
    }

    // Two leftover characters make one byte, three make two; a single one makes none.
    if (rest >= 2) {
        const char* c = encoded.data() + 4 * groups;
        uint32_t value = bits(c[0], 18) | bits(c[1], 12) | (rest == 3 ? bits(c[2], 6) : 0);
        decoded.push_back(static_cast<char>((value >> 16) & 0xFF));
        if (rest == 3) {
            decoded.push_back(static_cast<char>((value >> 8) & 0xFF));
        }
    }
    return decoded;
}

}}  // namespace tarvik_access::util
