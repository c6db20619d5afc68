// A second translation unit of the test program: the framework's output stream must be the
// same object here as in the unit that binds it.
#include "cli/mustangler.hpp"

#include <string>

namespace second_unit {

const void* outputObject() { return &Mustangler::std::cout; }

void printVersion(const std::string& text) {
    Mustangler::Mustangler parser;
    parser.setVersionString(text, "");
    parser.version();
}

}  // namespace second_unit
