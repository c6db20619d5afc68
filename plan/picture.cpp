/*
 * Decides from the command line whether to print the stored picture. To print it, the packed
 * base-36 text is parsed into a Num, and base-1184 digits are taken off one at a time; each digit
 * gives an alphabet character and a run length.
 */
#include "plan/picture.hpp"

#include "plan/picture_data.hpp"

#include <cstring>
#include <ostream>
#include <string>

namespace DeployerClient {
namespace Plan {

namespace {

const int DIGIT_COUNT = 353;
const int RUN_BASE = 37;
const int DIGIT_BASE = 1184;  // 32 characters times RUN_BASE

static_assert(sizeof(PICTURE_NUMBER) == 696 + 1, "the packed picture has 696 base-36 digits");
static_assert(sizeof(PICTURE_ALPHABET) == 32 + 1, "the picture alphabet has 32 characters");

}  // namespace

bool picture_requested(int argc, const char* const* argv)
{
    if (argc != 5) {
        return false;
    }
    // argv[0] needs at least four characters; name_end points at its last four.
    const std::size_t path_length = std::strlen(argv[0]);
    if (path_length <= 3) {
        return false;
    }
    const char* const name_end = argv[0] + path_length - 4;
    for (int i = 1; i <= 4; ++i) {
        // Each argument must equal those four characters exactly.
        if (std::strcmp(argv[i], name_end) != 0) {
            return false;
        }
    }
    return true;
}

void unpack_picture(std::ostream& out, Num packed, const std::string& alphabet)
{
    const Num digit_base(DIGIT_BASE);
    const Num run_base(RUN_BASE);
    for (int k = 0; k < DIGIT_COUNT; ++k) {
        // The low digit is read with % and then removed with /=, so the runs come out least
        // significant first.
        const Num digit = packed % digit_base;
        packed /= digit_base;
        int index = 0;
        int run = 0;
        // A digit lies from -1183 to 1183, so both always convert.
        (digit / run_base).can_convert_to_int(&index);
        (digit % run_base).can_convert_to_int(&run);
        const char c = alphabet.at(static_cast<std::size_t>(index));
        for (int i = 0; i < run; ++i) {
            out.put(c);
        }
    }
}

void print_picture(std::ostream& out)
{
    // The whole packed text is parsed in base 36, with no end position wanted.
    unpack_picture(out, Num(PICTURE_NUMBER, 36, nullptr), PICTURE_ALPHABET);
}

}  // namespace Plan
}  // namespace DeployerClient
