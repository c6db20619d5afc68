#pragma once

#include <stdexcept>
#include <string>

namespace stoutkit { namespace windows { namespace file_util {

// The machine-wide data folder could not be determined.
class unknown_folder_exception : public std::runtime_error {
public:
    explicit unknown_folder_exception(const std::string& message) : std::runtime_error(message) {}
};

// The machine-wide ProgramData folder: $PROGRAMDATA when it is set, the folder fixed at build
// time when it is not. Throws unknown_folder_exception "error finding FOLDERID_ProgramData:
// <system error>" when PROGRAMDATA is set but empty or not an absolute path.
std::string get_programdata_dir();

}}}  // namespace stoutkit::windows::file_util
