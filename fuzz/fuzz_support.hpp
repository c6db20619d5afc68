#pragma once

// Small pieces shared by the fuzz harnesses: checks, input splitting, a null stream.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace tarvik_fuzz {

// Ends the process with a message when a property a harness checks does not hold; both
// libFuzzer and the replay main then report the input as a fault.
#define TARVIK_FUZZ_CHECK(condition)                                                          \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                     \
        }                                                                                     \
    } while (false)

// The input as text.
inline std::string text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The input cut at NUL bytes into at most `limit` pieces (the last one keeps the rest,
// NUL bytes included): "a\0b" gives "a" and "b", "a\0" gives "a" and "", the empty input
// gives nothing.
inline std::vector<std::string> split(const uint8_t* data, size_t size, size_t limit)
{
    std::vector<std::string> pieces;
    if (size == 0 || limit == 0) {
        return pieces;
    }
    const std::string all = text(data, size);
    size_t start = 0;
    while (pieces.size() + 1 < limit) {
        const size_t end = all.find('\0', start);
        if (end == std::string::npos) {
            break;
        }
        pieces.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(all.substr(start));
    return pieces;
}

// A stream that accepts everything and keeps nothing.
class null_buffer : public std::streambuf {
protected:
    std::streambuf::int_type overflow(std::streambuf::int_type c) override
    {
        return std::streambuf::traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class null_stream : public std::ostream {
public:
    null_stream() : std::ostream(&buffer_) {}

private:
    null_buffer buffer_;
};

}  // namespace tarvik_fuzz
