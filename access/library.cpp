/*
 * Gathers what needs no other part of the library: the version text, the switch of path text
 * conversion to the locale of the library's message catalogue, and the two not-found exceptions,
 * whose messages are worded in the library's own translation domain.
 */
#include "access/tarvik_access.hpp"

#include "lib/stoutkit/locale/locale.hpp"

#include <boost/filesystem/path.hpp>

namespace tarvik_access {

std::string version()
{
    return TARVIK_ACCESS_VERSION;
}

void fix_utf8_paths_on_windows()
{
    boost::filesystem::path::imbue(stoutkit::locale::get_locale(
        "", STOUTKIT_LOCALE_DOMAIN, {STOUTKIT_LOCALE_CATALOG_DIR}));
}

file_not_found_exception::file_not_found_exception(const boost::filesystem::path& path)
    : runtime_error(stoutkit::locale::format("No file exists at path {1}.", path.string()))
{
}

token_not_found_exception::token_not_found_exception(const boost::filesystem::path& path)
    : runtime_error(stoutkit::locale::format(
          "No authentication token exists at path {1}. Please log in with `tarvik access login`",
          path.string()))
{
}

}  // namespace tarvik_access
