/*
 * Maps Windows-style process queries onto the C library. The last error is errno, and its text
 * comes from strerrordesc_np. The ProgramData folder comes from the environment, with a build-time
 * fallback. programdata_folder reports a refusal both through its `error` parameter and through
 * set_last_error, so a caller can read either one.
 */
#include "lib/stoutkit/platform/system.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifndef TARVIK_PROGRAMDATA_DEFAULT
#error "TARVIK_PROGRAMDATA_DEFAULT must name the build-time ProgramData folder"
#endif

namespace stoutkit { namespace platform {

unsigned long last_error()
{
    return static_cast<unsigned long>(errno);
}

void set_last_error(unsigned long code)
{
    // errno is an int, so a code above INT_MAX is stored as INT_MAX instead of being narrowed to
    // some other int; 4294967295, for example, becomes INT_MAX.
    errno = code > static_cast<unsigned long>(INT_MAX) ? INT_MAX : static_cast<int>(code);
}

bool error_text(unsigned long code, std::string& text)
{
    // A code that does not fit an int gets no text, which keeps the cast below from changing its
    // value; 4294967295 returns false here.
    if (code > static_cast<unsigned long>(INT_MAX)) {
        return false;
    }
    // strerrordesc_np gives the plain sentence, never "Unknown error N", and does not touch errno.
    const char* description = ::strerrordesc_np(static_cast<int>(code));
    // Null means the library has no description for the code (4000 in the tests), so `text` stays
    // as it was.
    if (description == nullptr) {
        return false;
    }
    text = description;
    return true;
}

std::string errno_text(int error_number)
{
    std::string text;
    if (!error_text(static_cast<unsigned long>(error_number), text)) {
        text = "unknown error (" + std::to_string(error_number) + ")";
    }
    return text;
}

bool programdata_folder(std::string& path, unsigned long& error)
{
    const char* value = std::getenv("PROGRAMDATA");
    // Only an unset variable falls back to the build-time folder; a set but empty value is an
    // error.
    if (value == nullptr) {
        path = TARVIK_PROGRAMDATA_DEFAULT;
        return true;
    }
    if (*value == '\0') {
        error = ENOENT;
    } else if (*value != '/') {
        error = EINVAL;
    } else {
        path = value;
        return true;
    }
    // The same code goes into errno, so callers reading last_error() see the refusal too.
    set_last_error(error);
    return false;
}

}}  // namespace stoutkit::platform
