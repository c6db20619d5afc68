/*
 * Formats an error code as the system's text followed by the code in parentheses. When the
 * platform has no text for the code, it gives "unknown error" with the code instead.
 */
#include "lib/stoutkit/windows/system_error.hpp"

#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/platform/system.hpp"

namespace stoutkit { namespace windows {

std::string system_error(unsigned long code)
{
    std::string text;
    if (!platform::error_text(code, text)) {
        return locale::format("unknown error ({1})", code);
    }
    return locale::format("{1} ({2})", text, code);
}

std::string system_error()
{
    // The last error is read first, before any formatting call runs.
    return system_error(platform::last_error());
}

}}  // namespace stoutkit::windows
