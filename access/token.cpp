/*
 * Reads, checks, saves and deletes a token kept in a file. read_token requires the path to exist,
 * reads it through the file layer and strips surrounding whitespace. validate_token_contents
 * accepts text that matches either of two patterns. save_token first prepares the parent
 * directory, creating it when missing and then restricting it to its owner, and only then writes
 * the file. delete_token refuses symbolic links. Filesystem and file-layer failures leave as
 * file_error with a formatted message, and a missing token leaves as token_not_found_exception.
 */
#include "access/file.hpp"
#include "access/tarvik_access.hpp"

#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/logging/logging.hpp"

#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;
using stoutkit::locale::format;

namespace tarvik_access {

namespace {

const char logger[] = "quorvale.tarvik-access";

void log_debug(const std::string& text, const fs::path& path)
{
    using stoutkit::logging::log_level;
    if (stoutkit::logging::is_enabled(log_level::debug)) {
        stoutkit::logging::log(logger, log_level::debug, 0, text, path.string());
    }
}

}  // namespace

std::string read_token(const fs::path& token_file)
{
    // Follows links: a link whose target is missing counts as no token.
    if (!fs::exists(token_file)) {
        throw token_not_found_exception(token_file);
    }
    log_debug("Reading token at path {1}", token_file);

    std::string contents;
    try {
        contents = file::read_file(token_file);
    } catch (const file_error& error) {
        throw file_error(
            format("Unable to read token: {2}", token_file.string(), std::string(error.what())));
    }
    // Surrounding whitespace is dropped, so a file holding "abc\n" yields "abc".
    return boost::algorithm::trim_copy(contents);
}

void validate_token_contents(const std::string& token)
{
    // Matching either pattern is enough; a token that matches neither falls through to data_error.
    if (boost::regex_match(token, JWT_EXPRESSION) || boost::regex_match(token, TOKEN_EXPRESSION)) {
        return;
    }
    throw data_error(format("Malformed token: token does not match expected formats"));
}

void make_directories(const fs::path& directory)
{
    try {
        fs::create_directories(directory);
    } catch (const fs::filesystem_error& error) {
        throw file_error(format(
            "The directory {1} does not exist and it cannot be created due to the following error: {2}.",
            directory.string(), error.code().message()));
    }
}

void secure_permissions(const fs::path& directory)
{
    try {
        // With no add or remove option the mode is replaced, leaving read, write and search for
        // the owner only and nothing for group or others.
        fs::permissions(directory, fs::owner_all);
    } catch (const fs::filesystem_error& error) {
        throw file_error(format(
            "Unable to secure exclusive owner permissions for {1} due to the following error: {2}.",
            directory.string(), error.code().message()));
    }
}

fs::path setup_parent_directory(const fs::path& file)
{
    fs::path directory = file.parent_path();
    // A bare name such as "token" has an empty parent, so the current directory is prepared
    // instead.
    if (directory.empty()) {
        directory = ".";
    }
    if (!fs::exists(directory)) {
        make_directories(directory);
    }
    // This runs even when the directory already existed, so an existing directory also loses group
    // and other access.
    secure_permissions(directory);
    return directory;
}

void save_token(const std::string& token, const fs::path& token_file)
{
    setup_parent_directory(token_file);
    file::write_file_securely(token, token_file);
}

void delete_token(const fs::path& token_file)
{
    log_debug("Deleting token at path {1}", token_file);

    // Deleting through a link would remove whatever it points to.
    if (fs::is_symlink(token_file)) {
        throw file_error(format(
            "Cannot delete token at '{1}' because it is a symbolic link instead of a token file.",
            token_file.string()));
    }
    try {
        file::delete_file(token_file);
    } catch (const file_not_found_exception&) {
        throw token_not_found_exception(token_file);
    } catch (const file_error& error) {
        throw file_error(format("Cannot delete token: {1}", std::string(error.what())));
    }
}

}  // namespace tarvik_access
