#pragma once

#include <string>

namespace stoutkit { namespace windows {

// The system's text for an error code followed by the code: "No such file or directory (2)".
// A code without text gives "unknown error (<code>)", the code as unsigned decimal.
std::string system_error(unsigned long code);

// The same for the calling thread's last error; call it right after the failing call.
std::string system_error();

}}  // namespace stoutkit::windows
