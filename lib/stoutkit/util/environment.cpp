/*
 * Wraps the environment calls behind boolean results, reading and setting values through
 * Boost.Nowide so they are UTF-8 text. get_int builds on get and parses the value with std::stoi.
 */
#include "lib/stoutkit/util/environment.hpp"

#include <boost/nowide/cstdlib.hpp>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace stoutkit { namespace util { namespace environment {

bool get(const std::string& name, std::string& value)
{
    const char* found = boost::nowide::getenv(name.c_str());
    if (!found) {
        return false;
    }
    value = found;
    return true;
}

bool set(const std::string& name, const std::string& value)
{
    return boost::nowide::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool clear(const std::string& name)
{
    // A name the system cannot take (empty, or holding '=') cannot be removed.
    if (name.empty() || name.find('=') != std::string::npos) {
        return false;
    }
    return ::unsetenv(name.c_str()) == 0;
}

int get_int(const std::string& name, int default_value)
{
    std::string value;
    if (!get(name, value)) {
        return default_value;
    }
    try {
        // stoi skips leading white space and stops at the first non-digit, so "12abc" gives 12;
        // std::out_of_range is not caught and reaches the caller.
        return std::stoi(value);
    } catch (const std::invalid_argument&) {
        return default_value;
    }
}

}}}  // namespace stoutkit::util::environment
