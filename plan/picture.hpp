#pragma once

// The start-up picture of tarvik-plan: a text picture stored as one packed
// number, printed when the command line asks for it.

#include "plan/num.hpp"

#include <ostream>
#include <string>

namespace DeployerClient {
namespace Plan {

// True when the command line asks for the picture: exactly four arguments, a
// program path longer than 3 characters, and the four arguments and the last
// four characters of the program path all the same text (on Linux,
// "tarvik-plan plan plan plan plan"). argv holds argc texts.
bool picture_requested(int argc, const char* const* argv);

// Writes the runs packed in `packed` to `out`, as they are unpacked: 353 times
// the least significant base-1184 digit d is taken off, giving the character
// alphabet[d / 37] written d % 37 times (possibly none). `alphabet` has 32
// characters; an index outside it (only a negative `packed` can give one)
// throws std::out_of_range.
void unpack_picture(std::ostream& out, Num packed, const std::string& alphabet);

// Writes the stored picture to `out` (the program passes the narrow standard
// output stream).
void print_picture(std::ostream& out);

}  // namespace Plan
}  // namespace DeployerClient
