#include "access/tarvik_access.hpp"

#include <gtest/gtest.h>

#include <string>

using tarvik_access::util::base64_decode;

namespace {

TEST(Base64Decode, DecodesBothAlphabetsWithOrWithoutPadding)
{
    using namespace std::string_literals;
    const struct {
        std::string encoded;
        std::string decoded;
    } cases[] = {
        {"", ""},
        {"YWJj", "abc"},
        {"YWI", "ab"},
        {"YWI=", "ab"},
        {"YQ", "a"},
        {"YQ==", "a"},
        {"Y", ""},
        {"YWJjZA", "abcd"},
        {"aGVsbG8gd29ybGQ=", "hello world"},
        // URL-safe and standard alphabet give the same bytes.
        {"-_8", "\xFB\xFF"},
        {"+/8", "\xFB\xFF"},
        {"-_-_", "\xFB\xFF\xBF"},
        {"+/+/", "\xFB\xFF\xBF"},
        // Zero bytes are data: nothing is cut at them.
        {"AAAA", "\0\0\0"s},
        {"AA==", "\0"s},
        {"YQBi", "a\0b"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(base64_decode(c.encoded), c.decoded);
    }
}

TEST(Base64Decode, CharactersOutsideTheAlphabetsAreReadSafely)
{
    // No value for these: the group they stand in is spoiled, but the length is that of
    // the text and nothing is read outside the table.
    for (const std::string encoded : {"YW\x80j", "YW{j", "YW\x7Fj", "\xFF\xFF\xFF\xFF", "YW j"}) {
        SCOPED_TRACE(encoded);
        EXPECT_EQ(base64_decode(encoded).size(), 3u);
    }
    EXPECT_EQ(base64_decode("\xFF\xFF\xFF\xFF"), "\xFF\xFF\xFF");
}

}  // namespace
