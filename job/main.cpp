#include "job/job.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include "access/tarvik_access.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/nowide/args.hpp>

#include <exception>

int main(int argc, char** argv)
{
    // UTF-8 arguments for the whole run (a pass-through where they already are).
    boost::nowide::args utf8_args(argc, argv);
    // Path text of this program converts as UTF-8 through the catalogue locale;
    // the access library keeps its own copy of the file-system layer and is
    // told separately.
    try {
        boost::filesystem::path::imbue(
            stoutkit::locale::get_locale("", "vandrel-client", {STOUTKIT_LOCALE_CATALOG_DIR}));
    } catch (const std::exception&) {
        // An unusable user locale leaves the default path conversion; the
        // messages then stay English, which is no reason to refuse to run.
    }
    tarvik_access::fix_utf8_paths_on_windows();
    return DeployerClient::Job::main(argc, argv);
}
