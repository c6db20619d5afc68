#pragma once

#include <string>

// Environment variables, read and written as UTF-8 text. Nothing here throws except
// get_int for a number outside the int range.
namespace stoutkit { namespace util { namespace environment {

// True and `value` replaced when the variable exists (also when it is empty);
// false and `value` untouched otherwise.
bool get(const std::string& name, std::string& value);

// Sets or overwrites the variable; true on success.
bool set(const std::string& name, const std::string& value);

// Removes the variable; true when the system reports success.
bool clear(const std::string& name);

// The variable read as a base-10 int from its start (leading white space and a sign
// allowed, trailing characters ignored); `default_value` when it does not exist or does
// not begin with a number. Throws std::out_of_range for a number outside the int range.
int get_int(const std::string& name, int default_value);

}}}  // namespace stoutkit::util::environment
