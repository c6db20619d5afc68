#pragma once

// The token file's building blocks: reading, secure writing and deletion of files, and
// the preparation of the token's directory. Internal to the library.

#include "access/tarvik_access.hpp"

#include <boost/filesystem/path.hpp>

#include <string>

namespace tarvik_access {

// The system's text for a C library error number.
std::string system_error_text(int error_number);

namespace file {

// Writes the contents to a new owner-only temporary file beside the target, flushes it to
// disk and renames it onto the target, then flushes the directory. Throws file_error; the
// temporary file never stays behind and the target is untouched on failure.
void write_file_securely(const std::string& contents, const boost::filesystem::path& target);

// Throws file_error "Unable to <action> temporary file '<file name>' due to the following
// error: <text of error_number>."
[[noreturn]] void throw_temp_file_error(const std::string& action, const std::string& file_name,
                                        int error_number);

// Removes a file, or a symbolic link whose target is missing. Throws
// file_not_found_exception when nothing is there, file_error for a directory or a failed
// removal.
void delete_file(const boost::filesystem::path& path);

}  // namespace file

// Makes sure the file's directory ("." when it has none) exists and is owner-only (0700).
// Returns that directory. Throws file_error.
boost::filesystem::path setup_parent_directory(const boost::filesystem::path& file);
void make_directories(const boost::filesystem::path& directory);
void secure_permissions(const boost::filesystem::path& directory);

}  // namespace tarvik_access
