#pragma once

// Num: a small arbitrary-precision signed integer, a sign and a magnitude in
// 64-bit words. It parses text in bases up to 36, divides, takes remainders,
// compares and shifts; that is all the plan tool needs of it.
//
// Invariant: the most significant word is never zero (zero has no words). Zero
// may carry either sign; it compares equal to zero either way.

#include <cstdint>
#include <vector>

class Num {
public:
    // Zero, not negative.
    Num();
    // The value's sign and magnitude; the smallest int gives the magnitude 2^31.
    // Implicit, so that ints mix with numbers in arithmetic and comparisons.
    Num(int value);
    // Parses `text` in `base`: an optional leading "-", then digits ("0"-"9", then
    // "a"-"z" or "A"-"Z" for 10-35) up to the first character that is not a digit
    // of the base. When `end` is not null it receives the position of that
    // character (the terminating NUL when the whole text was used). A text without
    // digits gives zero. Throws std::invalid_argument for a null text.
    Num(const char* text, uint64_t base, char** end);

    // Truncating division (the quotient rounds toward zero) and its remainder,
    // which has the dividend's sign and a smaller magnitude than the divisor.
    // A zero divisor throws std::domain_error.
    Num operator/(const Num& other) const;
    Num operator%(const Num& other) const;
    Num& operator/=(const Num& other);

    bool operator<(const Num& other) const;
    bool operator>(const Num& other) const;

    // Shift the magnitude; the sign stays. A left shift beyond what memory can
    // hold throws std::length_error or std::bad_alloc.
    Num& operator<<=(uint64_t bits);
    Num& operator>>=(uint64_t bits);

    // True, with the value in `*out`, when the value lies from -2^31 to 2^31 - 1;
    // false otherwise, leaving `*out` untouched.
    bool can_convert_to_int(int* out) const;

    // Number of words of the magnitude.
    uint64_t size() const;
    // Number of significant bits of the magnitude; 0 for zero.
    uint64_t bitlength() const;
    // One word of the magnitude, least significant first. An index past the end
    // throws std::out_of_range.
    uint64_t& operator[](uint64_t index);
    const uint64_t& operator[](uint64_t index) const;

    // -1, 0 or 1 as a is less than, equal to or greater than b.
    static int cmp(const Num& a, const Num& b);
    // The same for the magnitudes.
    static int cmp_abs(const Num& a, const Num& b);
    // quotient = a / b, remainder = a % b (see operator/). Either result may be
    // the object passed as `a`. A zero divisor throws std::domain_error.
    static void div_mod(const Num& a, Num b, Num& quotient, Num& remainder);
    static Num div(const Num& a, const Num& b);
    static Num mod(const Num& a, const Num& b);

    // Magnitude operations.
    // Adds w at word `index` (growing as needed) and carries upward. An index
    // beyond what memory can hold throws std::length_error or std::bad_alloc.
    void add_word(uint64_t w, uint64_t index);
    // Multiplies the magnitude by w.
    void mul_word(uint64_t w);
    // Sets bit i of the magnitude.
    void set_bit(uint64_t i);
    void set_neg(bool negative);

    // Word operations.
    static constexpr uint64_t word_bits() { return 64; }
    static constexpr uint64_t word_mask() { return ~uint64_t{0}; }
    static constexpr uint64_t word_half_mask() { return 0xffffffffu; }
    // w = w + v modulo 2^64; 1 when the sum wrapped, else 0.
    static uint64_t add_carry(uint64_t& w, uint64_t v);
    // w = w - v modulo 2^64; 1 when it borrowed, else 0.
    static uint64_t sub_carry(uint64_t& w, uint64_t v);
    // The high 64 bits of the 128-bit product a * b.
    static uint64_t word_mul_hi(uint64_t a, uint64_t b);
    // Position of the highest set bit plus one; 0 for 0.
    static uint64_t word_bitlength(uint64_t w);
    // The digit value of c (0-35), or word_mask() for a character that is no
    // digit in any base.
    static uint64_t char_to_word(char c);

private:
    // a's magnitude minus b's, in place; requires |a| >= |b|.
    static void sub_unsigned_overwrite(Num& a, const Num& b);

    void resize(uint64_t n);
    void push_back(uint64_t w);
    void pop_back();
    // Removes most significant zero words.
    void truncate();

    std::vector<uint64_t> words;
    bool neg = false;
};
