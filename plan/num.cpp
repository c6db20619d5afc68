/*
 * Implements Num: a sign plus a magnitude held as 64-bit words, least significant first. After
 * every change, truncate removes high zero words. Parsing builds the magnitude digit by digit with
 * mul_word and add_word. Division is binary long division built from shifts, cmp_abs and
 * sub_unsigned_overwrite, and div, mod and the operators all go through div_mod. The word helpers
 * report carries and borrows as 0 or 1 and compute the high half of a product from 32-bit halves.
 */
#include "plan/num.hpp"

#include "lib/stoutkit/locale/locale.hpp"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

using stoutkit::locale::format;
using stoutkit::locale::tr;

namespace {

// Shared by both operator[] overloads for their out-of-range message.
[[noreturn]] void throw_past_end(uint64_t index, uint64_t size)
{
    throw std::out_of_range(format("Word {1} is past the end of a number of {2} words.",
                                   std::to_string(index), std::to_string(size)));
}

}  // namespace

Num::Num() = default;

Num::Num(int value) : neg(value < 0)
{
    if (value != 0) {
        // Through 64 bits, so that negating the smallest int cannot overflow.
        const int64_t wide = value;
        words.push_back(static_cast<uint64_t>(wide < 0 ? -wide : wide));
    }
}

// Example: "-1z!" in base 36 sets neg, then digits 1 and 35 give 1*36+35 = 71; '!' stops the loop,
// and *end points at it.
Num::Num(const char* text, uint64_t base, char** end)
{
    if (text == nullptr) {
        throw std::invalid_argument(tr("There is no text to read a number from."));
    }
    const char* p = text;
    // Only '-' is taken as a sign. A '+' is not a digit, so it stops parsing at once and the
    // result is zero.
    if (*p == '-') {
        neg = true;
        ++p;
    }
    for (; *p != '\0'; ++p) {
        const uint64_t digit = char_to_word(*p);
        // A non-digit gives word_mask(), which is above any base, so it ends the loop the same way
        // as a digit too large for the base.
        if (digit >= base) {
            break;
        }
        // One Horner step: value = value * base + digit.
        mul_word(base);
        add_word(digit, 0);
    }
    if (end != nullptr) {
        // The caller's text: handing back a position in it, as strtol does.
        *end = const_cast<char*>(p);
    }
}

// Each of these runs a full div_mod and keeps only one of its two results.
Num Num::operator/(const Num& other) const
{
    return div(*this, other);
}

Num Num::operator%(const Num& other) const
{
    return mod(*this, other);
}

Num& Num::operator/=(const Num& other)
{
    Num remainder;
    // The call is safe with *this as both dividend and quotient, because div_mod takes a's sign
    // and value before it clears the quotient.
    div_mod(*this, other, *this, remainder);
    return *this;
}

bool Num::operator<(const Num& other) const
{
    return cmp(*this, other) < 0;
}

bool Num::operator>(const Num& other) const
{
    return cmp(*this, other) > 0;
}

Num& Num::operator<<=(uint64_t bits)
{
    if (bits == 0 || words.empty()) {
        return *this;
    }
    // Example: one word 0x8000000000000001 shifted by 1 gives word_shift 0, bit_shift 1 and size
    // 2. Word 1 gets 1 (the carried top bit) and word 0 gets 2.
    const uint64_t word_shift = bits / word_bits();
    const uint64_t bit_shift = bits % word_bits();
    const uint64_t old_size = size();
    // The extra word is added only when the bits spill over; if nothing lands in it, truncate
    // removes it.
    resize(old_size + word_shift + (bit_shift != 0 ? 1 : 0));
    // From the top down, so that every source word is read before it is
    // overwritten. A shift by bit_shift == 0 would need the other half shifted
    // by 64, which C++ leaves undefined: whole words are copied instead.
    for (uint64_t i = size(); i-- > word_shift;) {
        const uint64_t src = i - word_shift;
        if (bit_shift == 0) {
            words[i] = words[src];
            continue;
        }
        // A source at or past old_size lies in the newly grown area, so it contributes nothing.
        const uint64_t high = src < old_size ? words[src] << bit_shift : 0;
        const uint64_t low =
            src >= 1 && src - 1 < old_size ? words[src - 1] >> (word_bits() - bit_shift) : 0;
        words[i] = high | low;
    }
    // The vacated low words may still hold old magnitude words, so they must be cleared.
    for (uint64_t i = 0; i < word_shift; ++i) {
        words[i] = 0;
    }
    truncate();
    return *this;
}

Num& Num::operator>>=(uint64_t bits)
{
    if (bits == 0) {
        return *this;
    }
    const uint64_t word_shift = bits / word_bits();
    const uint64_t bit_shift = bits % word_bits();
    // When every word is shifted out the value becomes zero with no words, and the sign is left as
    // it was.
    if (word_shift >= size()) {
        words.clear();
        return *this;
    }
    const uint64_t new_size = size() - word_shift;
    // From the bottom up, so that every source word is read before it is
    // overwritten.
    for (uint64_t i = 0; i < new_size; ++i) {
        const uint64_t src = i + word_shift;
        if (bit_shift == 0) {
            words[i] = words[src];
            continue;
        }
        const uint64_t low = words[src] >> bit_shift;
        // The bits moving into word i come from the word above its source, if there is one.
        const uint64_t high =
            src + 1 < size() ? words[src + 1] << (word_bits() - bit_shift) : 0;
        words[i] = low | high;
    }
    resize(new_size);
    truncate();
    return *this;
}

// Comparing with the int limits as Nums handles a magnitude of any length. Within that range the
// magnitude fits in one word, so words[0] is enough.
bool Num::can_convert_to_int(int* out) const
{
    // These are built once, on the first call.
    static const Num smallest(std::numeric_limits<int>::min());
    static const Num largest(std::numeric_limits<int>::max());
    if (*this < smallest || *this > largest) {
        return false;
    }
    // At most 2^31 here, so the negation cannot overflow in 64 bits.
    const int64_t magnitude = words.empty() ? 0 : static_cast<int64_t>(words[0]);
    *out = static_cast<int>(neg ? -magnitude : magnitude);
    return true;
}

uint64_t Num::size() const
{
    return words.size();
}

uint64_t Num::bitlength() const
{
    if (words.empty()) {
        return 0;
    }
    // Example: words {5, 1} give 64*1 + 1 = 65 bits.
    return word_bits() * (size() - 1) + word_bitlength(words.back());
}

uint64_t& Num::operator[](uint64_t index)
{
    if (index >= size()) {
        throw_past_end(index, size());
    }
    return words[index];
}

const uint64_t& Num::operator[](uint64_t index) const
{
    if (index >= size()) {
        throw_past_end(index, size());
    }
    return words[index];
}

int Num::cmp(const Num& a, const Num& b)
{
    // This check comes first so that a negative zero and a positive zero compare equal; the sign
    // rule below would order them.
    if (a.words.empty() && b.words.empty()) {
        return 0;
    }
    if (!a.neg && !b.neg) {
        return cmp_abs(a, b);
    }
    if (a.neg && b.neg) {
        return -cmp_abs(a, b);
    }
    return a.neg ? -1 : 1;
}

int Num::cmp_abs(const Num& a, const Num& b)
{
    // Correct only under the no-high-zero-word invariant: a magnitude with more words is then
    // larger.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (uint64_t i = a.size(); i-- > 0;) {
        if (a.words[i] != b.words[i]) {
            return a.words[i] < b.words[i] ? -1 : 1;
        }
    }
    return 0;
}

// Binary long division. b is shifted to line up with a's top bit; then, for each of the shift + 1
// positions from high to low, b is subtracted when it fits (setting that quotient bit) and shifted
// right by one. Example: 13 / 3 gives shift 4 - 2 = 2 and b = 12; 13 - 12 = 1 sets bit 2, and
// neither 6 nor 3 fits; the quotient is 4 and the remainder 1.
void Num::div_mod(const Num& a, Num b, Num& quotient, Num& remainder)
{
    if (b.words.empty()) {
        throw std::domain_error(tr("Division by zero."));
    }
    // Either result may be `a` itself: take what is needed of it first.
    const bool a_neg = a.neg;
    // a is copied into remainder before quotient is cleared, which is what lets a be passed as
    // either result.
    remainder = a;
    quotient = Num();
    // When |a| < |b|, the quotient stays zero and the remainder is a.
    if (cmp_abs(remainder, b) >= 0) {
        const uint64_t shift = remainder.bitlength() - b.bitlength();
        // b was passed by value, so shifting it leaves the caller's divisor unchanged.
        b <<= shift;
        for (uint64_t i = shift + 1; i-- > 0;) {
            if (cmp_abs(remainder, b) >= 0) {
                sub_unsigned_overwrite(remainder, b);
                quotient.set_bit(i);
            }
            b >>= 1;
        }
    }
    // Shifts keep the sign, so b.neg is still the divisor's sign. The result is truncating
    // division: -7 / 2 gives -3 with remainder -1, and a zero quotient may carry a negative sign.
    quotient.neg = a_neg != b.neg;
    remainder.neg = a_neg;
}

Num Num::div(const Num& a, const Num& b)
{
    Num quotient;
    Num remainder;
    div_mod(a, b, quotient, remainder);
    return quotient;
}

Num Num::mod(const Num& a, const Num& b)
{
    Num quotient;
    Num remainder;
    div_mod(a, b, quotient, remainder);
    return remainder;
}

// Subtracts with borrow across b's words, then lets the borrow run through a's higher words until
// it stops. Because |a| >= |b|, the borrow stops inside a.
void Num::sub_unsigned_overwrite(Num& a, const Num& b)
{
    uint64_t borrow = 0;
    uint64_t i = 0;
    for (; i < b.size(); ++i) {
        // At most one of the two subtractions can borrow.
        borrow = sub_carry(a.words[i], borrow) + sub_carry(a.words[i], b.words[i]);
    }
    for (; borrow != 0 && i < a.size(); ++i) {
        borrow = sub_carry(a.words[i], borrow);
    }
    a.truncate();
}

void Num::add_word(uint64_t w, uint64_t index)
{
    if (index >= words.max_size()) {
        // index + 1 words could not be held (and index + 1 might wrap to 0).
        throw std::length_error(tr("A number cannot have that many words."));
    }
    // Growing fills with zero words, so the addition at `index` starts from 0.
    if (size() < index + 1) {
        resize(index + 1);
    }
    uint64_t carry = add_carry(words[index], w);
    for (uint64_t i = index + 1; carry != 0 && i < size(); ++i) {
        carry = add_carry(words[i], carry);
    }
    // A carry past the top word becomes a new top word holding 1.
    if (carry != 0) {
        push_back(carry);
    }
    truncate();
}

// Each word's product splits into its low 64 bits, kept in place, and its high 64 bits, which with
// the incoming carry form the next carry. Example: one word 2^63 times 4 gives low 0 and high 2,
// so the result is words {0, 2}.
void Num::mul_word(uint64_t w)
{
    uint64_t carry = 0;
    for (uint64_t& word : words) {
        uint64_t low = word * w;
        const uint64_t carry_out = add_carry(low, carry);
        // The high half is at most 2^64 - 2, so adding one carry cannot wrap.
        carry = carry_out + word_mul_hi(word, w);
        word = low;
    }
    if (carry != 0) {
        push_back(carry);
    }
    // Multiplying by 0 zeroes every word; truncate then leaves zero with no words.
    truncate();
}

void Num::set_bit(uint64_t i)
{
    const uint64_t index = i / word_bits();
    // A bit above the current magnitude first grows the words with zeros.
    if (size() < index + 1) {
        resize(index + 1);
    }
    words[index] |= uint64_t{1} << (i % word_bits());
    truncate();
}

void Num::set_neg(bool negative)
{
    neg = negative;
}

uint64_t Num::add_carry(uint64_t& w, uint64_t v)
{
    w += v;
    // Unsigned addition wraps, and the sum is smaller than v exactly when it wrapped.
    return w < v ? 1 : 0;
}

uint64_t Num::sub_carry(uint64_t& w, uint64_t v)
{
    const uint64_t before = w;
    w -= v;
    // The subtraction borrowed exactly when the result is larger than the starting value; with v =
    // 0 that never happens.
    return w > before ? 1 : 0;
}

// Long multiplication on 32-bit halves. t collects the high half of a_lo*b_lo plus a_hi*b_lo; the
// middle sum adds a_lo*b_hi to t's low half, and the high parts of both join a_hi*b_hi. Example: a
// = b = 2^32 gives only a_hi*b_hi = 1, the high word of 2^64.
uint64_t Num::word_mul_hi(uint64_t a, uint64_t b)
{
    const uint64_t a_lo = a & word_half_mask();
    const uint64_t a_hi = a >> 32;
    const uint64_t b_lo = b & word_half_mask();
    const uint64_t b_hi = b >> 32;
    // No sum below can wrap: each stays under 2^64 - 2^32 + 1.
    const uint64_t t = ((a_lo * b_lo) >> 32) + a_hi * b_lo;
    return (t >> 32) + ((a_lo * b_hi + (t & word_half_mask())) >> 32) + a_hi * b_hi;
}

uint64_t Num::word_bitlength(uint64_t w)
{
    uint64_t length = 0;
    // Counts right shifts until w is empty: 5 (binary 101) takes three.
    for (; w != 0; w >>= 1) {
        ++length;
    }
    return length;
}

uint64_t Num::char_to_word(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<uint64_t>(c - '0');
    }
    // Upper and lower case letters give the same values. The caller compares the result with the
    // base, so 'z' (35) ends parsing in any base up to 35.
    if (c >= 'a' && c <= 'z') {
        return static_cast<uint64_t>(c - 'a') + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<uint64_t>(c - 'A') + 10;
    }
    // A value no base can reach.
    return word_mask();
}

void Num::resize(uint64_t n)
{
    words.resize(n);
}

void Num::push_back(uint64_t w)
{
    words.push_back(w);
}

void Num::pop_back()
{
    words.pop_back();
}

void Num::truncate()
{
    // Restores the invariant that the top word is nonzero; a value that becomes zero ends with no
    // words.
    while (!words.empty() && words.back() == 0) {
        pop_back();
    }
}
