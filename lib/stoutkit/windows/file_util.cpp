/*
 * Looks up the machine-wide ProgramData folder through the platform layer and turns a failure into
 * unknown_folder_exception, whose message carries the system's text and code for the error.
 */
#include "lib/stoutkit/windows/file_util.hpp"

#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/platform/system.hpp"
#include "lib/stoutkit/windows/system_error.hpp"

namespace stoutkit { namespace windows { namespace file_util {

std::string get_programdata_dir()
{
    std::string path;
    unsigned long error = 0;
    // On failure, `error` holds the code that system_error formats.
    if (!platform::programdata_folder(path, error)) {
        throw unknown_folder_exception(locale::_("error finding FOLDERID_ProgramData: {1}", system_error(error)));
    }
    return path;
}

}}}  // namespace stoutkit::windows::file_util
