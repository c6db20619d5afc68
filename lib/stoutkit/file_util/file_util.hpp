#pragma once

// Small functions for files and paths. Paths are UTF-8 text. Failures are logged under
// "stoutkit.file_util" (nothing is written unless logging is set up).

#include <boost/filesystem/operations.hpp>
#include <boost/optional/optional.hpp>

#include <functional>
#include <ios>
#include <string>

namespace stoutkit { namespace file_util {

// Reads the whole file, bytes unchanged (carriage returns are kept). False, and `destination`
// untouched, when the file cannot be opened (also when it is a directory).
bool read(const std::string& path, std::string& destination);

// The whole file, or "" when it cannot be opened (an empty file gives "" too).
std::string read(const std::string& path);

// Calls `callback` with each line of the file, without its line feed and without one
// carriage return directly before it, until the end of the file or until the callback
// returns false. False when the file cannot be opened (also when it is a directory).
bool each_line(const std::string& path, std::function<bool(std::string&)> callback);

// The text between double quotes, with a backslash before every backslash and double quote.
std::string shell_quote(std::string text);

// The user's home directory ($HOME, also when it is set to ""). Unset: logs the warning
// "HOME has not been set" and returns "".
std::string get_home_path();

// "~" and "~/..." with the home directory in place of the "~"; any other path unchanged
// ("~user", "~\\x", "").
std::string tilde_expand(std::string path);

// Whether the path names something other than a directory that can be opened for reading.
// Never throws.
bool file_readable(const std::string& path);

// Replaces the file at `path` by one holding exactly `text`: writes a temporary file beside it
// ("<name>.<random>.tmp", opened with `mode` plus output, given `permissions` when set) and
// renames it over the target. A failed attempt (open, permissions, write, close or rename)
// removes its temporary file and is retried after 50, 100, 200 and 400 ms; after the fifth
// failure its exception is thrown (a boost::filesystem::filesystem_error "failed to open
// <path>" or "failed to write <path>", or the one Boost.Filesystem raised). The target is only
// ever replaced by a completely written file.
void atomic_write_to_file(const std::string& text, const std::string& path,
                          boost::optional<boost::filesystem::perms> permissions,
                          std::ios_base::openmode mode);

// The same without setting permissions.
void atomic_write_to_file(const std::string& text, const std::string& path, std::ios_base::openmode mode);

}}  // namespace stoutkit::file_util
