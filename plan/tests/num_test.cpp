// The big integer checked against the compiler's 128-bit arithmetic.
#include "plan/num.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The compiler's unsigned 128-bit type is the reference for magnitudes; __extension__ keeps
// pedantic builds from warning about this non-standard type.
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

// 2^64, one more than UINT64_MAX, the smallest value that needs a second word in a Num.
const u128 WORD = u128{1} << 64;
// Shifting the all-ones unsigned value right by one clears the top bit and gives 2^127 - 1 without
// any signed overflow.
const i128 I128_MAX = static_cast<i128>(~u128{0} >> 1);

// Negates in unsigned arithmetic, so even the most negative i128 gives its magnitude 2^127 without
// signed overflow.
u128 magnitude(i128 v)
{
    return v < 0 ? u128{0} - static_cast<u128>(v) : static_cast<u128>(v);
}

// Writes digits least significant first, then reverses them; the do-while gives "0" for zero.
// Example: 26 in base 16 gives 'a' (26 % 16 = 10), then '1' (26 / 16 = 1), and "a1" reversed is
// "1a". Bases up to 36 use the lowercase letters.
std::string to_text(u128 v, unsigned base)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    do {
        text += digits[static_cast<unsigned>(v % base)];
        v /= base;
    } while (v != 0);
    std::reverse(text.begin(), text.end());
    return text;
}

// A leading minus and then the magnitude, the signed form that the Num parser reads.
std::string to_text(i128 v, unsigned base)
{
    return (v < 0 ? "-" : "") + to_text(magnitude(v), base);
}

std::string show(i128 v)
{
    return to_text(v, 10);
}

// Every Num built from a 128-bit value goes through hexadecimal text and the Num parser, so these
// helpers rely on the parsing that NumParsing checks.
Num num(i128 v)
{
    return Num(to_text(v, 16).c_str(), 16, nullptr);
}

Num num(u128 v)
{
    return Num(to_text(v, 16).c_str(), 16, nullptr);
}

// The magnitude of a number of at most two words.
u128 magnitude_of(const Num& n)
{
    // Flags the test without stopping it when the number has more than two words; only the two
    // lowest words are then read.
    EXPECT_LE(n.size(), 2u);
    u128 m = 0;
    // Counts down from the top word so that each shift moves the words already read up by 64 bits.
    // Example: words {9, 5} give (5 << 64) | 9.
    for (uint64_t i = std::min<uint64_t>(n.size(), 2); i-- > 0;) {
        m = (m << 64) | n[i];
    }
    return m;
}

i128 value_of(const Num& n)
{
    const u128 m = magnitude_of(n);
    // The sign is applied afterwards, so a magnitude above 2^127 - 1 has no i128 value and fails
    // the test.
    EXPECT_LE(m, static_cast<u128>(I128_MAX));
    const i128 v = static_cast<i128>(m);
    // The sign comes from comparing with zero, so a negative zero reads back as plain 0.
    return Num::cmp(n, Num()) < 0 ? -v : v;
}

// Signed values around the word and int boundaries, kept inside -(2^127 - 1)
// to 2^127 - 1 so that every 128-bit quotient exists.
std::vector<i128> signed_values()
{
    const i128 w = static_cast<i128>(WORD);
    const std::vector<i128> base{0,
                                 1,
                                 2,
                                 3,
                                 7,
                                 36,
                                 37,
                                 1184,
                                 INT_MAX,
                                 static_cast<i128>(INT_MAX) + 1,
                                 0xffffffff,
                                 0x100000000,
                                 0x123456789abcdef,
                                 static_cast<i128>(UINT64_MAX >> 1),
                                 static_cast<i128>(UINT64_MAX >> 1) + 1,
                                 static_cast<i128>(UINT64_MAX),
                                 w,
                                 w + 1,
                                 w * 3 + 12345,
                                 (w << 20) - 1,
                                 (static_cast<i128>(0x0fedcba987654321) << 64) | 0x1122334455667788,
                                 I128_MAX - 1,
                                 I128_MAX};
    std::vector<i128> values;
    for (i128 v : base) {
        values.push_back(v);
        // Zero goes in once, since its negation is the same value; every other value is also added
        // negated.
        if (v != 0) {
            values.push_back(-v);
        }
    }
    return values;
}

TEST(NumWords, CarriesAndBorrows)
{
    struct Case {
        uint64_t w, v, sum, carry, difference, borrow;
    } const cases[] = {
        {0, 0, 0, 0, 0, 0},
        {5, 3, 8, 0, 2, 0},
        {3, 5, 8, 0, UINT64_MAX - 1, 1},
        {UINT64_MAX, 1, 0, 1, UINT64_MAX - 1, 0},
        {UINT64_MAX, UINT64_MAX, UINT64_MAX - 1, 1, 0, 0},
        {0, 1, 1, 0, UINT64_MAX, 1},
        {1ull << 63, 1ull << 63, 0, 1, 0, 0},
    };
    // The word is reset before the subtraction because add_carry changed it in place. Example: 3 -
    // 5 wraps to UINT64_MAX - 1 with a borrow of 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " and " << c.v);
        uint64_t w = c.w;
        EXPECT_EQ(Num::add_carry(w, c.v), c.carry);
        EXPECT_EQ(w, c.sum);
        w = c.w;
        EXPECT_EQ(Num::sub_carry(w, c.v), c.borrow);
        EXPECT_EQ(w, c.difference);
    }
}

TEST(NumWords, HighHalfOfTheProduct)
{
    std::vector<uint64_t> words{0,          1,          2,          0xffffffff, 0x100000000,
                                0xfffffffff, 1ull << 63, UINT64_MAX, UINT64_MAX - 1,
                                0x123456789abcdef0, 0xfedcba9876543210};
    // The fixed seed keeps all 211 words, and so any failure, the same on every run; every pair is
    // checked against the high 64 bits of the 128-bit product.
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 200; ++i) {
        words.push_back(random());
    }
    for (uint64_t a : words) {
        for (uint64_t b : words) {
            const uint64_t expected = static_cast<uint64_t>((u128{a} * b) >> 64);
            ASSERT_EQ(Num::word_mul_hi(a, b), expected) << a << " * " << b;
        }
    }
}

TEST(NumWords, BitLengthAndDigits)
{
    const std::pair<uint64_t, uint64_t> lengths[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {0xffffffff, 32}, {0x100000000, 33},
        {1ull << 63, 64}, {UINT64_MAX, 64}};
    // The bit length is the position of the highest set bit plus one, and 0 for a zero word.
    for (const auto& [w, length] : lengths) {
        EXPECT_EQ(Num::word_bitlength(w), length) << w;
    }

    const std::pair<char, uint64_t> digits[] = {
        {'0', 0},   {'9', 9},   {'a', 10},  {'z', 35},  {'A', 10},  {'Z', 35},  {'q', 26},
        {'/', UINT64_MAX}, {':', UINT64_MAX}, {'@', UINT64_MAX}, {'[', UINT64_MAX},
        {'`', UINT64_MAX}, {'{', UINT64_MAX}, {'-', UINT64_MAX}, {' ', UINT64_MAX},
        {'\0', UINT64_MAX}, {'\xff', UINT64_MAX}, {'\x80', UINT64_MAX}};
    // Digits and letters of either case map to 0 to 35; any other character, including the ASCII
    // neighbours of those ranges and bytes above 0x7f, maps to UINT64_MAX.
    for (const auto& [c, word] : digits) {
        EXPECT_EQ(Num::char_to_word(c), word) << static_cast<int>(c);
    }
    EXPECT_EQ(Num::word_bits(), 64u);
    EXPECT_EQ(Num::word_mask(), UINT64_MAX);
    EXPECT_EQ(Num::word_half_mask(), 0xffffffffu);
}

TEST(NumConstruction, FromInt)
{
    // Zero has no words, whether default-built or built from 0, while each nonzero int below takes
    // exactly one word.
    EXPECT_EQ(Num().size(), 0u);
    EXPECT_EQ(Num(0).size(), 0u);
    const int ints[] = {1, -1, 42, -42, INT_MAX, INT_MIN, INT_MIN + 1};
    for (int i : ints) {
        SCOPED_TRACE(i);
        const Num n(i);
        ASSERT_EQ(n.size(), 1u);
        EXPECT_EQ(value_of(n), i);
    }
    // INT_MIN is kept as its magnitude 2^31 in the word, with the sign held apart.
    EXPECT_EQ(Num(INT_MIN)[0], 0x80000000u);
}

TEST(NumParsing, DigitsSignAndEnd)
{
    struct Case {
        const char* text;
        uint64_t base;
        i128 value;
        std::size_t used;
    } const cases[] = {
        {"ff", 16, 255, 2},
        {"FF", 16, 255, 2},
        {"12x", 10, 12, 2},
        {"-7", 10, -7, 2},
        {"-12x3", 10, -12, 3},
        {"", 10, 0, 0},
        {"-", 10, 0, 1},
        {"+5", 10, 0, 0},
        {" 5", 10, 0, 0},
        {"0009", 10, 9, 4},
        {"102", 2, 2, 2},
        {"777", 8, 511, 3},
        {"778", 8, 63, 2},
        {"zZ", 36, 35 * 36 + 35, 2},
        {"19a", 10, 19, 2},
        {"000", 1, 0, 3},
        {"1", 1, 0, 0},
        {"7", 0, 0, 0},
        {"18446744073709551616", 10, static_cast<i128>(WORD), 20},
        {"-170141183460469231731687303715884105727", 10, -I128_MAX, 40},
    };
    // Parsing stops at the first character that is not a digit of the base, and end points there.
    // A leading '-' counts as used even with no digit after it, while '+' or a blank ends reading
    // at once. Example: "778" in base 8 reads 7 * 8 + 7 = 63 and stops at '8', after two
    // characters. Base 1 reads only zeroes, and base 0 reads nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in base " << c.base);
        char* end = nullptr;
        const Num n(c.text, c.base, &end);
        EXPECT_EQ(show(value_of(n)), show(c.value));
        EXPECT_EQ(end, c.text + c.used);
    }
    // Without an end pointer the value is the same.
    EXPECT_EQ(value_of(Num("12x", 10, nullptr)), 12);
}

TEST(NumParsing, RoundTripInSeveralBases)
{
    // Each signed value written in six bases must parse back to itself and use the whole text, so
    // that end rests on the terminating zero.
    for (i128 v : signed_values()) {
        for (unsigned base : {2u, 3u, 8u, 10u, 16u, 36u}) {
            const std::string text = to_text(v, base);
            SCOPED_TRACE(text + " in base " + std::to_string(base));
            char* end = nullptr;
            const Num n(text.c_str(), base, &end);
            EXPECT_EQ(show(value_of(n)), show(v));
            EXPECT_EQ(*end, '\0');
        }
    }
}

TEST(NumParsing, NoTextThrows)
{
    // A null text throws invalid_argument with this message.
    EXPECT_THROW_EXACT(Num(nullptr, 10, nullptr), std::invalid_argument,
                       "There is no text to read a number from.");
}

TEST(NumComparison, AgainstSignedValues)
{
    const auto values = signed_values();
    for (i128 a : values) {
        for (i128 b : values) {
            SCOPED_TRACE(show(a) + " against " + show(b));
            const Num x = num(a);
            const Num y = num(b);
            // cmp must give exactly -1, 0 or 1 in the signed order, while cmp_abs compares only
            // the magnitudes.
            EXPECT_EQ(Num::cmp(x, y), a < b ? -1 : (a > b ? 1 : 0));
            EXPECT_EQ(x < y, a < b);
            EXPECT_EQ(x > y, a > b);
            const u128 ma = magnitude(a);
            const u128 mb = magnitude(b);
            EXPECT_EQ(Num::cmp_abs(x, y), ma < mb ? -1 : (ma > mb ? 1 : 0));
        }
    }
}

TEST(NumComparison, ZeroesAndSigns)
{
    // A zero read from "-0" equals zero and lies between -1 and 1; set_neg on a nonzero value
    // changes the sign that cmp sees.
    const Num negative_zero("-0", 10, nullptr);
    EXPECT_EQ(Num::cmp(Num(-5), Num()), -1);
    EXPECT_EQ(Num::cmp(Num(), Num(-5)), 1);
    EXPECT_EQ(Num::cmp(negative_zero, Num()), 0);
    EXPECT_EQ(Num::cmp(Num(), negative_zero), 0);
    EXPECT_EQ(Num::cmp(negative_zero, Num(1)), -1);
    EXPECT_EQ(Num::cmp(negative_zero, Num(-1)), 1);
    Num n(7);
    n.set_neg(true);
    EXPECT_EQ(Num::cmp(n, Num(-7)), 0);
    n.set_neg(false);
    EXPECT_EQ(Num::cmp(n, Num(7)), 0);
}

TEST(NumDivision, AgainstSignedValues)
{
    const auto values = signed_values();
    for (i128 a : values) {
        for (i128 b : values) {
            if (b == 0) {
                continue;
            }
            SCOPED_TRACE(show(a) + " by " + show(b));
            const Num x = num(a);
            const Num y = num(b);
            // Quotient and remainder must match C++'s truncating division through the operators,
            // div_mod, div and mod alike.
            EXPECT_EQ(show(value_of(x / y)), show(a / b));
            EXPECT_EQ(show(value_of(x % y)), show(a % b));
            Num q;
            Num r;
            Num::div_mod(x, y, q, r);
            EXPECT_EQ(show(value_of(q)), show(a / b));
            EXPECT_EQ(show(value_of(r)), show(a % b));
            EXPECT_EQ(show(value_of(Num::div(x, y))), show(a / b));
            EXPECT_EQ(show(value_of(Num::mod(x, y))), show(a % b));
        }
    }
}

TEST(NumDivision, SignsOfQuotientAndRemainder)
{
    struct Case {
        int a, b;
        i128 quotient;
        int remainder;
    } const cases[] = {
        {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {7, 2, 3, 1},
        {6, 3, 2, 0},    {2, 7, 0, 2},   {-2, 7, 0, -2},  {INT_MIN, -1, static_cast<i128>(1) << 31, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " by " << c.b);
        // Division truncates toward zero, and the remainder takes the dividend's sign. Example: -7
        // / 2 gives -3 remainder -1, since -3 * 2 - 1 = -7. INT_MIN / -1 gives 2^31, which fits in
        // a Num.
        EXPECT_EQ(show(value_of(Num(c.a) / Num(c.b))), show(c.quotient));
        EXPECT_EQ(value_of(Num(c.a) % Num(c.b)), c.remainder);
    }
}

TEST(NumDivision, ResultsMayBeTheDividend)
{
    Num n(-100);
    n /= Num(7);
    EXPECT_EQ(value_of(n), -14);
    // An operand may also be the result: n /= n gives 1, and div_mod may write either of its
    // outputs into the dividend.
    n /= n;
    EXPECT_EQ(value_of(n), 1);

    Num a(100);
    Num r;
    Num::div_mod(a, Num(7), r, a);  // quotient into r, remainder into a
    EXPECT_EQ(value_of(r), 14);
    EXPECT_EQ(value_of(a), 2);
    Num b(100);
    Num::div_mod(b, Num(7), b, r);
    EXPECT_EQ(value_of(b), 14);
    EXPECT_EQ(value_of(r), 2);
}

TEST(NumDivision, ByZeroThrows)
{
    // A zero read from "-0" must throw just like the other zeroes.
    const Num zeroes[] = {Num(), Num(0), Num("-0", 10, nullptr)};
    for (const Num& zero : zeroes) {
        Num n(5);
        Num q;
        Num r;
        EXPECT_THROW_EXACT(n / zero, std::domain_error, "Division by zero.");
        EXPECT_THROW_EXACT(n % zero, std::domain_error, "Division by zero.");
        EXPECT_THROW_EXACT(n /= zero, std::domain_error, "Division by zero.");
        EXPECT_THROW_EXACT(Num::div_mod(n, zero, q, r), std::domain_error, "Division by zero.");
        EXPECT_THROW_EXACT(Num() / zero, std::domain_error, "Division by zero.");
        // After every throw n still holds 5: a failed division leaves its operand as it was.
        EXPECT_EQ(value_of(n), 5);
    }
}

// A number far wider than 128 bits, written back in decimal through divisions by
// 10^30 (a two-word divisor), must give its text again.
TEST(NumDivision, ManyWordsBackToDecimal)
{
    std::string digits;
    std::mt19937_64 random(7);
    // The first digit is 1 to 9, so the text has no leading zero and the number really has 300
    // digits.
    digits += static_cast<char>('1' + random() % 9);
    for (int i = 0; i < 299; ++i) {
        digits += static_cast<char>('0' + random() % 10);
    }
    for (const std::string sign : {"", "-"}) {
        const std::string text = sign + digits;
        SCOPED_TRACE(text);
        Num n(text.c_str(), 10, nullptr);
        // 300 decimal digits are about 997 bits, which takes 16 words.
        EXPECT_GT(n.size(), 15u);
        const Num chunk(("1" + std::string(30, '0')).c_str(), 10, nullptr);
        ASSERT_EQ(chunk.size(), 2u);
        std::string back;
        while (n.size() != 0) {
            // The remainder carries the dividend's sign, which magnitude drops, so the negative
            // text gives the same digits.
            const std::string part = to_text(magnitude(value_of(n % chunk)), 10);
            n /= chunk;
            // Every chunk but the highest is padded to 30 digits with leading zeros; the highest
            // keeps its own length because the text has none.
            back = (n.size() != 0 ? std::string(30 - part.size(), '0') : "") + part + back;
        }
        EXPECT_EQ(sign + back, text);
    }
}

TEST(NumShifts, AgainstUnsignedValues)
{
    const u128 values[] = {0, 1, 3, 0xff, 0xffffffff, UINT64_MAX, WORD, WORD + 1, ~u128{0} >> 1,
                           ~u128{0}, (u128{0x8000000000000001} << 64) | 0x8000000000000001};
    const uint64_t counts[] = {0, 1, 7, 31, 32, 63, 64, 65, 100, 127, 128, 129, 1000};
    for (u128 v : values) {
        for (uint64_t n : counts) {
            SCOPED_TRACE(to_text(v, 16) + " shifted by " + std::to_string(n));
            Num right = num(v);
            right >>= n;
            // A 128-bit shift by 128 or more is undefined in C++, so zero is written out as the
            // expected value for those counts.
            EXPECT_EQ(to_text(magnitude_of(right), 16), to_text(n >= 128 ? 0 : v >> n, 16));

            // Left shifts while the result fits in 128 bits; then back again.
            const uint64_t length = num(v).bitlength();
            // Left shifts are compared only while the result fits the 128-bit reference; the round
            // trip below runs for every count, since a Num can grow past 128 bits.
            if (length + n <= 128) {
                Num left = num(v);
                left <<= n;
                EXPECT_EQ(to_text(magnitude_of(left), 16), to_text(n >= 128 ? 0 : v << n, 16));
                EXPECT_EQ(left.bitlength(), v == 0 ? 0 : length + n);
            }
            Num there_and_back = num(v);
            there_and_back <<= n;
            there_and_back >>= n;
            EXPECT_EQ(Num::cmp(there_and_back, num(v)), 0);
        }
    }
}

TEST(NumShifts, WordBoundariesAndSign)
{
    Num n(1);
    n <<= 64;
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0], 0u);
    EXPECT_EQ(n[1], 1u);
    n >>= 64;
    // Shifting right drops the emptied top word, so the size falls back to one.
    EXPECT_EQ(n.size(), 1u);
    EXPECT_EQ(value_of(n), 1);
    n <<= 64;
    n >>= 128;
    EXPECT_EQ(n.size(), 0u);

    Num m(-3);
    m <<= 130;
    EXPECT_EQ(m.size(), 3u);
    // The magnitude 3 moves up two words and 2 bits, which leaves 3 << 2 = 12 in word 2.
    EXPECT_EQ(m[2], 12u);
    m >>= 129;
    // Shifting back by 129 leaves 3 << 1 = 6, and the sign stays negative.
    EXPECT_EQ(value_of(m), -6);
    // Even a count of UINT64_MAX just empties the number.
    m >>= UINT64_MAX;
    EXPECT_EQ(m.size(), 0u);

    Num zero;
    zero <<= 1000;
    EXPECT_EQ(zero.size(), 0u);
}

TEST(NumConversion, ToInt)
{
    struct Case {
        i128 value;
        bool fits;
    } const cases[] = {
        {0, true},
        {1, true},
        {-1, true},
        {INT_MAX, true},
        {INT_MIN, true},
        {static_cast<i128>(INT_MAX) + 1, false},
        {static_cast<i128>(INT_MIN) - 1, false},
        {0xffffffff, false},
        {-0xffffffffll, false},
        {0x100000001, false},
        {static_cast<i128>(WORD), false},
        {-static_cast<i128>(WORD) - 5, false},
        {I128_MAX, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(show(c.value));
        int out = 12345;
        EXPECT_EQ(num(c.value).can_convert_to_int(&out), c.fits);
        // When the value does not fit in an int, the call returns false and leaves out untouched
        // at 12345; 0xffffffff fits in 32 bits but not in an int.
        EXPECT_EQ(out, c.fits ? static_cast<int>(c.value) : 12345);
    }
    int out = 1;
    EXPECT_TRUE(Num("-0", 10, nullptr).can_convert_to_int(&out));
    EXPECT_EQ(out, 0);
}

TEST(NumWordAccess, SizeBitLengthAndIndex)
{
    const Num n = num((u128{5} << 64) | 9);
    EXPECT_EQ(n.size(), 2u);
    // The top word adds its own bit length to 64 for each word below it: 5 takes 3 bits, so 64 + 3
    // = 67.
    EXPECT_EQ(n.bitlength(), 67u);
    EXPECT_EQ(n[0], 9u);
    EXPECT_EQ(n[1], 5u);
    EXPECT_EQ(Num().bitlength(), 0u);
    // The sign is not counted: -1 has a bit length of 1.
    EXPECT_EQ(Num(-1).bitlength(), 1u);

    Num m(3);
    // operator[] also gives a writable word.
    m[0] = 8;
    EXPECT_EQ(value_of(m), 8);

    // An index past the end throws out_of_range naming the index and the word count, also for
    // zero, which has no words.
    EXPECT_THROW_EXACT(n[2], std::out_of_range, "Word 2 is past the end of a number of 2 words.");
    EXPECT_THROW_EXACT(m[UINT64_MAX], std::out_of_range,
                       "Word 18446744073709551615 is past the end of a number of 1 words.");
    const Num zero;
    EXPECT_THROW_EXACT(zero[0], std::out_of_range, "Word 0 is past the end of a number of 0 words.");
}

TEST(NumMagnitude, AddMultiplyAndSetBits)
{
    Num n = num(~u128{0});
    // add_word adds at the given word position and carries upward: 2^128 - 1 plus 1 carries
    // through both words into a third.
    n.add_word(1, 0);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0], 0u);
    EXPECT_EQ(n[1], 0u);
    EXPECT_EQ(n[2], 1u);

    Num far;
    // Adding at position 3 to zero fills the words below with zeroes; adding 0 at position 9 does
    // not grow the number.
    far.add_word(7, 3);
    ASSERT_EQ(far.size(), 4u);
    EXPECT_EQ(far[3], 7u);
    far.add_word(0, 9);
    EXPECT_EQ(far.size(), 4u);

    Num carries = num(u128{UINT64_MAX});
    carries.add_word(UINT64_MAX, 0);
    EXPECT_EQ(to_text(magnitude_of(carries), 16), to_text(u128{UINT64_MAX} * 2, 16));

    // A position of UINT64_MAX throws length_error instead of growing the number.
    EXPECT_THROW_EXACT(far.add_word(1, UINT64_MAX), std::length_error,
                       "A number cannot have that many words.");

    const u128 factors[] = {0, 1, 2, 0xffffffff, UINT64_MAX, WORD + 12345};
    const uint64_t multipliers[] = {0, 1, 2, 10, 1184, 0xffffffff, UINT64_MAX};
    for (u128 v : factors) {
        for (uint64_t w : multipliers) {
            SCOPED_TRACE(to_text(v, 16) + " times " + std::to_string(w));
            Num product = num(v);
            product.mul_word(w);
            if (v == 0 || w == 0) {
                EXPECT_EQ(product.size(), 0u);
                continue;
            }
            // The 128-bit reference is used only when v * w cannot overflow it; dividing back by w
            // checks the other products too, even those past 128 bits.
            if (v <= ~u128{0} / w) {
                EXPECT_EQ(to_text(magnitude_of(product), 16), to_text(v * w, 16));
            }
            const Num factor = num(u128{w});
            EXPECT_EQ(Num::cmp(product / factor, num(v)), 0);
            EXPECT_EQ((product % factor).size(), 0u);
        }
    }
    // (2^64 + 12345) * (2^64 - 1) = 2^128 + 12343 * 2^64 + (2^64 - 12345)
    Num wide = num(WORD + 12345);
    wide.mul_word(UINT64_MAX);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[2], 1u);
    EXPECT_EQ(wide[1], 12343u);
    EXPECT_EQ(wide[0], UINT64_MAX - 12344);

    Num bits;
    bits.set_bit(0);
    bits.set_bit(64);
    bits.set_bit(127);
    EXPECT_EQ(to_text(magnitude_of(bits), 16), to_text((u128{1} << 127) | WORD | 1, 16));
    // Setting a bit that is already set changes nothing, so the bit length stays 128.
    bits.set_bit(0);
    EXPECT_EQ(bits.bitlength(), 128u);
}

// Random values of every width against the 128-bit results (fixed seed).
TEST(NumProperty, RandomValues)
{
    std::mt19937_64 random(1184);
    const auto draw = [&random]() {
        // Only the top 1 to 127 bits of a random 128-bit value are kept, so every value and its
        // negation fit in i128.
        const unsigned bits = 1 + static_cast<unsigned>(random() % 127);
        const u128 raw = (static_cast<u128>(random()) << 64) | random();
        const i128 v = static_cast<i128>(raw >> (128 - bits));
        return random() % 2 ? -v : v;
    };
    for (int i = 0; i < 3000; ++i) {
        const i128 a = draw();
        const i128 b = draw();
        SCOPED_TRACE(show(a) + " and " + show(b));
        // The first operand is parsed from text in a random base from 2 to 36.
        const unsigned base = 2 + static_cast<unsigned>(random() % 35);
        const Num x(to_text(a, base).c_str(), base, nullptr);
        const Num y = num(b);
        ASSERT_EQ(show(value_of(x)), show(a));
        EXPECT_EQ(Num::cmp(x, y), a < b ? -1 : (a > b ? 1 : 0));
        if (b != 0) {
            EXPECT_EQ(show(value_of(x / y)), show(a / b));
            EXPECT_EQ(show(value_of(x % y)), show(a % b));
        }
        // Counts from 0 to 129, so shifts of 128 bits and more are drawn as well.
        const uint64_t n = random() % 130;
        Num shifted = x;
        shifted >>= n;
        EXPECT_EQ(to_text(magnitude_of(shifted), 16), to_text(n >= 128 ? 0 : magnitude(a) >> n, 16));
        int out = 0;
        const bool fits = a >= INT_MIN && a <= INT_MAX;
        EXPECT_EQ(x.can_convert_to_int(&out), fits);
        if (fits) {
            EXPECT_EQ(out, static_cast<int>(a));
        }
    }
}

}  // namespace
