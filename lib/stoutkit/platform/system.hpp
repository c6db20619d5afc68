#pragma once

// Process facts that a Windows program asks the system for: the thread's last error and its
// text, the machine-wide ProgramData folder and the name of the home directory variable.

#include <string>

namespace stoutkit { namespace platform {

// The calling thread's last error (errno). Read it right after the failing call.
unsigned long last_error();
void set_last_error(unsigned long code);

// The C library's text for an error code ("No such file or directory" for 2), without a
// trailing line end. False and `text` untouched when the library has no text for the code.
bool error_text(unsigned long code, std::string& text);

// The C library's text for an errno value, or "unknown error (<value>)" when it has none.
std::string errno_text(int error_number);

// The machine-wide ProgramData folder: the PROGRAMDATA environment variable when it is set,
// the folder fixed at build time when it is not. A set but empty value (ENOENT) or one that
// is not an absolute path (EINVAL) is refused: false, the code in `error` and as the last
// error, `path` untouched.
bool programdata_folder(std::string& path, unsigned long& error);

// The environment variable that names the user's home directory.
constexpr char home_variable[] = "HOME";

}}  // namespace stoutkit::platform
