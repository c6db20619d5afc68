// The start-up picture: its trigger, the unpacking of runs and the stored picture.
#include "plan/picture.hpp"

#include "plan/num.hpp"
#include "plan/picture_data.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using DeployerClient::Plan::PICTURE_ALPHABET;
using DeployerClient::Plan::PICTURE_NUMBER;
using DeployerClient::Plan::picture_requested;
using DeployerClient::Plan::print_picture;
using DeployerClient::Plan::unpack_picture;

const std::string TEST_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// Packs (alphabet index, run length) pairs, first run least significant.
Num pack(const std::vector<std::pair<int, int>>& runs)
{
    Num n;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        // Each run becomes one digit in base 1184, which is 32 * 37. The digit is index * 37 +
        // length, so the length stays in 0..36 and the index in 0..31. Walking the runs backwards
        // and multiplying before adding leaves the first run in the lowest digit. For example, {3,
        // 2} alone gives 3 * 37 + 2 = 113.
        n.mul_word(1184);
        n.add_word(static_cast<uint64_t>(run->first * 37 + run->second), 0);
    }
    return n;
}

// Unpacks against TEST_ALPHABET rather than the stored alphabet, so each expected string can be
// written straight from the alphabet indexes.
std::string unpacked(const Num& packed)
{
    std::ostringstream out;
    unpack_picture(out, packed, TEST_ALPHABET);
    return out.str();
}

// The cases require exactly five argv entries and a program name of at least four characters. Each
// of the four arguments must equal the last four characters of that name, compared
// case-sensitively, so "Plan" or "plans" fails.
TEST(PictureTrigger, FourEqualArgumentsMatchingTheProgramName)
{
    struct Case {
        const char* name;
        std::vector<const char*> argv;
        bool expected;
    } const cases[] = {
        {"installed path", {"/usr/bin/tarvik-plan", "plan", "plan", "plan", "plan"}, true},
        {"bare name", {"tarvik-plan", "plan", "plan", "plan", "plan"}, true},
        {"path of four characters", {"plan", "plan", "plan", "plan", "plan"}, true},
        {"any program name", {"./x-job", "-job", "-job", "-job", "-job"}, true},
        {"path of three characters", {"lan", "lan", "lan", "lan", "lan"}, false},
        {"path of three characters, empty arguments", {"abc", "", "", "", ""}, false},
        {"one argument differs", {"tarvik-plan", "plan", "plan", "plan", "plans"}, false},
        {"first argument differs", {"tarvik-plan", "Plan", "plan", "plan", "plan"}, false},
        {"not the program name", {"tarvik-plan", "lan", "lan", "lan", "lan"}, false},
        {"an ordinary run", {"tarvik-plan", "run", "myplan", "a=1", "b=2"}, false},
        {"three arguments", {"tarvik-plan", "plan", "plan", "plan"}, false},
        {"five arguments", {"tarvik-plan", "plan", "plan", "plan", "plan", "plan"}, false},
        {"no arguments", {"tarvik-plan"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(picture_requested(static_cast<int>(c.argv.size()), c.argv.data()), c.expected);
    }
}

TEST(PictureUnpacking, RunsFromTheLeastSignificantDigit)
{
    // Digits 37 * 3 + 2, then 0: two copies of character 3, then nothing.
    EXPECT_EQ(unpacked(Num(37 * 3 + 2)), "DD");
    // "35" in base 36 is 3 * 36 + 5 = 113, the same single digit as the line above, so a number
    // read from text unpacks the same way.
    EXPECT_EQ(unpacked(Num("35", 36, nullptr)), "DD");

    // A zero number holds no runs and writes nothing.
    EXPECT_EQ(unpacked(Num()), "");
    // The runs come out in order: B once, C three times, '5' (index 31) twice, then A once.
    EXPECT_EQ(unpacked(pack({{1, 1}, {2, 3}, {31, 2}, {0, 1}})), "BCCC55A");
    // Empty runs of any character write nothing; the longest run is 36.
    EXPECT_EQ(unpacked(pack({{7, 0}, {4, 36}, {7, 0}, {5, 1}})), std::string(36, 'E') + "F");
}

TEST(PictureUnpacking, ExactlyThreeHundredFiftyThreeRuns)
{
    // These are 352 runs, all empty except the first, so only the first run and the runs appended
    // below can write anything.
    std::vector<std::pair<int, int>> runs(352, {0, 0});
    runs.front() = {3, 2};
    runs.push_back({1, 1});  // the 353rd run is still written
    EXPECT_EQ(unpacked(pack(runs)), "DDB");
    // The extra run is not empty, so the unchanged output shows that unpacking stops after 353
    // runs, however many digits the number still holds.
    runs.push_back({2, 1});  // a 354th is not
    EXPECT_EQ(unpacked(pack(runs)), "DDB");
}

TEST(StoredPicture, UnpacksToThePictureText)
{
    const char* source_dir = std::getenv("TARVIK_SOURCE_DIR");
    ASSERT_NE(source_dir, nullptr);
    // The file is opened in binary so its bytes, line endings included, are compared unchanged.
    // The test needs TARVIK_SOURCE_DIR to point at the source tree.
    std::ifstream file(std::string(source_dir) + "/plan/picture.txt", std::ios::binary);
    ASSERT_TRUE(file) << "plan/picture.txt";
    const std::string expected{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    // An empty file would let an empty picture pass.
    ASSERT_FALSE(expected.empty());

    std::ostringstream out;
    print_picture(out);
    EXPECT_EQ(out.str(), expected);
}

TEST(StoredPicture, ShapeOfTheConstants)
{
    const std::string number = PICTURE_NUMBER;
    // The stored number is 696 base-36 digits, made only of digits and lowercase letters.
    EXPECT_EQ(number.size(), 696u);
    EXPECT_EQ(number.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);

    const std::string alphabet = PICTURE_ALPHABET;
    // The alphabet has exactly 32 distinct characters, one for each index a base-1184 digit can
    // carry. Newline and space must be among them, and the rest must be printable ASCII.
    EXPECT_EQ(alphabet.size(), 32u);
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 32u);
    EXPECT_NE(alphabet.find('\n'), std::string::npos);
    EXPECT_NE(alphabet.find(' '), std::string::npos);
    for (char c : alphabet) {
        EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << static_cast<int>(c);
    }
}

}  // namespace
