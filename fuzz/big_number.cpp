// The plan tool's big integer Num: parsing text in a base, comparison, division, remainder
// and shifts, checked against 128-bit arithmetic wherever the values fit in it. The first
// byte chooses the base (0 to 40) and the second a shift; the rest, cut at the first NUL
// byte, is the dividend's and the divisor's text.

#include "fuzz/fuzz_support.hpp"

#include "plan/num.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

// Values below 2^125 in magnitude: every quotient and remainder of two of them fits too.
const uint128 LIMIT = uint128{1} << 125;

struct Reference {
    bool fits = true;        // the magnitude stayed below LIMIT
    int128 value = 0;
    size_t used = 0;         // characters read, the sign included
};

uint64_t digit(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<uint64_t>(c - '0');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<uint64_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<uint64_t>(c - 'A' + 10);
    }
    return ~uint64_t{0};
}

Reference parse(const std::string& text, uint64_t base)
{
    Reference ref;
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        i = 1;
    }
    uint128 magnitude = 0;
    for (; i < text.size() && digit(text[i]) < base; ++i) {
        // Checked before the step, which could otherwise wrap around.
        if (ref.fits && magnitude > (LIMIT - 1 - digit(text[i])) / base) {
            ref.fits = false;
        }
        if (ref.fits) {
            magnitude = magnitude * base + digit(text[i]);
        }
    }
    ref.used = i;
    ref.value = negative ? -static_cast<int128>(magnitude) : static_cast<int128>(magnitude);
    return ref;
}

// The value of a Num whose magnitude is below LIMIT.
bool value(const Num& n, int128& out)
{
    const bool negative = Num::cmp(n, 0) < 0;
    if (n.size() > 2 || n.bitlength() > 125) {
        return false;
    }
    uint128 magnitude = 0;
    for (uint64_t i = n.size(); i-- > 0;) {
        magnitude = (magnitude << 64) | n[i];
    }
    out = negative ? -static_cast<int128>(magnitude) : static_cast<int128>(magnitude);
    return true;
}

int sign(int128 v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const uint64_t base = data[0] % 41;
    const uint64_t shift = data[1];
    const auto texts = tarvik_fuzz::split(data + 2, size - 2, 2);
    std::string a_text = texts.empty() ? std::string() : texts[0];
    std::string b_text = texts.size() < 2 ? std::string("1") : texts[1];
    // The constructor reads a C string.
    a_text = a_text.substr(0, a_text.find('\0'));
    b_text = b_text.substr(0, b_text.find('\0'));

    char* a_end = nullptr;
    char* b_end = nullptr;
    const Num a(a_text.c_str(), base, &a_end);
    const Num b(b_text.c_str(), base, &b_end);
    const Reference a_ref = parse(a_text, base);
    const Reference b_ref = parse(b_text, base);
    TARVIK_FUZZ_CHECK(a_end == a_text.c_str() + a_ref.used);
    TARVIK_FUZZ_CHECK(b_end == b_text.c_str() + b_ref.used);
    const bool a_negative = !a_text.empty() && a_text[0] == '-';

    // Shifting left and back gives the same number.
    Num shifted = a;
    shifted <<= shift;
    TARVIK_FUZZ_CHECK(shifted.bitlength() == (a.bitlength() == 0 ? 0 : a.bitlength() + shift));
    shifted >>= shift;
    TARVIK_FUZZ_CHECK(Num::cmp(shifted, a) == 0);

    const bool b_zero = b.size() == 0;
    Num quotient;
    Num remainder;
    if (b_zero) {
        try {
            Num::div_mod(a, b, quotient, remainder);
            TARVIK_FUZZ_CHECK(false && "a zero divisor was accepted");
        } catch (const std::domain_error&) {
        }
    } else {
        Num::div_mod(a, b, quotient, remainder);
        // |remainder| < |divisor|; the remainder is zero or has the dividend's sign.
        TARVIK_FUZZ_CHECK(Num::cmp_abs(remainder, b) < 0);
        TARVIK_FUZZ_CHECK(remainder.size() == 0 || Num::cmp(remainder, 0) == (a_negative ? -1 : 1));
        TARVIK_FUZZ_CHECK(Num::cmp(a / b, quotient) == 0 && Num::cmp(a % b, remainder) == 0);
    }

    if (!a_ref.fits || !b_ref.fits) {
        TARVIK_FUZZ_CHECK(a_ref.fits || a.bitlength() >= 125);
        TARVIK_FUZZ_CHECK(b_ref.fits || b.bitlength() >= 125);
        return 0;
    }
    int128 a_value = 0;
    int128 b_value = 0;
    TARVIK_FUZZ_CHECK(value(a, a_value) && a_value == a_ref.value);
    TARVIK_FUZZ_CHECK(value(b, b_value) && b_value == b_ref.value);
    TARVIK_FUZZ_CHECK(Num::cmp(a, b) == sign(a_value - b_value));
    TARVIK_FUZZ_CHECK((a < b) == (a_value < b_value) && (a > b) == (a_value > b_value));

    int small = 0;
    const bool converts = a.can_convert_to_int(&small);
    TARVIK_FUZZ_CHECK(converts == (a_value >= INT32_MIN && a_value <= INT32_MAX));
    TARVIK_FUZZ_CHECK(!converts || small == a_value);

    if (!b_zero) {
        int128 q = 0;
        int128 r = 0;
        TARVIK_FUZZ_CHECK(value(quotient, q) && q == a_value / b_value);
        TARVIK_FUZZ_CHECK(value(remainder, r) && r == a_value % b_value);
    }
    return 0;
}
