/*
 * File and path helpers built on Boost.Filesystem and Boost.Nowide streams. read and each_line
 * both go through open_for_reading, which opens in binary mode and refuses directories. As a
 * result, read returns the bytes unchanged, and each_line removes a carriage return only when it
 * stands before a line feed. atomic_write_to_file writes a uniquely named temporary file in the
 * target's directory and renames it over the target. It retries failed attempts after doubling
 * waits and removes the temporary file after each failure. get_home_path and tilde_expand read the
 * home variable through the environment helper and log a warning when it is unset.
 */
#include "lib/stoutkit/file_util/file_util.hpp"

#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/logging/logging.hpp"
#include "lib/stoutkit/platform/system.hpp"
#include "lib/stoutkit/util/environment.hpp"

#include <boost/filesystem/path.hpp>
#include <boost/io/quoted.hpp>
#include <boost/nowide/fstream.hpp>
#include <boost/system/error_code.hpp>

#include <cerrno>
#include <chrono>
#include <exception>
#include <sstream>
#include <thread>

namespace stoutkit { namespace file_util {

namespace {

// Category name passed with every log record written here.
constexpr char log_namespace[] = "stoutkit.file_util";
// Total number of attempts, the first included; the failure of the last one is rethrown.
constexpr int write_attempts = 5;

// Opens for reading in binary mode. A directory counts as not opened: it holds no text.
bool open_for_reading(const std::string& path, boost::nowide::ifstream& in)
{
    in.open(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    // The directory check runs only after a successful open. An error from the check itself makes
    // is_directory return false, which counts as not a directory.
    boost::system::error_code ec;
    return !boost::filesystem::is_directory(boost::filesystem::path(path), ec);
}

// Pairs the message with an errno value in the generic category, so the exception's text ends with
// that code's description (for EFBIG, "File too large").
boost::filesystem::filesystem_error write_error(const std::string& message, int code)
{
    return boost::filesystem::filesystem_error(message,
                                               boost::system::error_code(code, boost::system::generic_category()));
}

}  // namespace

bool read(const std::string& path, std::string& destination)
{
    boost::nowide::ifstream in;
    if (!open_for_reading(path, in)) {
        return false;
    }
    std::ostringstream buffer;
    // Streaming the whole buffer reads everything up to the end of the file, NUL bytes included.
    buffer << in.rdbuf();
    // The destination is assigned only here, after a successful open, so a failure leaves it
    // unchanged.
    destination = buffer.str();
    return true;
}

std::string read(const std::string& path)
{
    std::string text;
    // A file that cannot be opened and an empty file both give "", so callers that must tell these
    // cases apart use the two-argument form.
    if (!read(path, text)) {
        return {};
    }
    return text;
}

bool each_line(const std::string& path, std::function<bool(std::string&)> callback)
{
    boost::nowide::ifstream in;
    if (!open_for_reading(path, in)) {
        return false;
    }
    std::string line;
    // getline drops the line feed, and it still delivers a last line that has none. In that case
    // eof() is already true, so the last line's trailing CR is kept: "no end\r" stays unchanged,
    // while "one\r\n" gives "one".
    while (std::getline(in, line)) {
        // Read in binary, so a CR LF line end leaves its CR; a CR without LF is text.
        if (!in.eof() && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!callback(line)) {
            break;
        }
    }
    // True means only that the file was opened; it is also returned when the callback stopped
    // early.
    return true;
}

std::string shell_quote(std::string text)
{
    std::ostringstream quoted;
    // boost::io::quoted escapes only the delimiter and the escape character itself, so $,
    // backquotes and single quotes pass through unchanged.
    quoted << boost::io::quoted(text, '\\', '"');
    return quoted.str();
}

std::string get_home_path()
{
    std::string home;
    // get reports a variable that is set to an empty value as set, so an empty home gives ""
    // without the warning.
    if (util::environment::get(platform::home_variable, home)) {
        return home;
    }
    STOUTKIT_LOG_WARNING(log_namespace, "{1} has not been set", std::string(platform::home_variable));
    return {};
}

std::string tilde_expand(std::string path)
{
    // Only a leading "~" that stands alone or is followed by "/" is replaced. With the home
    // variable unset, "~/x" becomes "/x" and "~" becomes "".
    if (!path.empty() && path[0] == '~' && (path.size() == 1 || path[1] == '/')) {
        return get_home_path() + path.substr(1);
    }
    return path;
}

bool file_readable(const std::string& path)
{
    try {
        // The empty path is tested first, so it gets its own warning instead of a filesystem
        // error.
        if (path.empty()) {
            STOUTKIT_LOG_WARNING(log_namespace, "file path is an empty string");
            return false;
        }
        boost::system::error_code ec;
        // status follows symbolic links, so a link to a regular file passes, and a dangling link
        // fails with the error of its missing target.
        const auto status = boost::filesystem::status(boost::filesystem::path(path), ec);
        if (ec || !boost::filesystem::exists(status) || boost::filesystem::is_directory(status)) {
            STOUTKIT_LOG_DEBUG(log_namespace, "Error reading file: {1}", ec.message());
            return false;
        }
        // Opening is the last test, and the only one that checks that the file can actually be
        // read.
        boost::nowide::ifstream in(path, std::ios::in | std::ios::binary);
        return in.is_open();
    } catch (const std::exception&) {
        return false;
    }
}

void atomic_write_to_file(const std::string& text, const std::string& path,
                          boost::optional<boost::filesystem::perms> permissions, std::ios_base::openmode mode)
{
    const boost::filesystem::path target(path);
    boost::filesystem::path directory = target.parent_path();
    // A bare file name has an empty parent, so the temporary file goes in the current directory.
    // Keeping it beside the target keeps both on one file system, where rename replaces the target
    // in one step.
    if (directory.empty()) {
        directory = ".";
    }

    for (int attempt = 1;; ++attempt) {
        // Each attempt takes a new random name; unique_path replaces every % with a random hex
        // digit.
        const boost::filesystem::path temporary =
            directory / (target.filename().string() + "." +
                         boost::filesystem::unique_path("%%%%-%%%%-%%%%-%%%%").string() + ".tmp");
        try {
            boost::nowide::ofstream out(temporary.string(), mode | std::ios::out);
            if (!out.is_open()) {
                throw write_error(locale::format("failed to open {1}", path), EIO);
            }
            if (permissions) {
                // Permissions are set on the temporary file before any text is written, so the
                // renamed file never has other permissions.
                boost::filesystem::permissions(temporary, *permissions);
            }
            // A short write (a full disk) must never be renamed over the target.
            errno = 0;
            out << text;
            // close flushes the stream's buffer, and a failed write may show only at that point,
            // so fail() is checked after closing.
            out.close();
            if (out.fail()) {
                // errno was cleared before writing, so a failure that sets no errno maps to EIO
                // instead of an older value.
                const int error = errno != 0 ? errno : EIO;
                throw write_error(locale::format("failed to write {1}", path), error);
            }
            // rename replaces an existing file; when the target is a directory it throws, and the
            // handler below deals with that.
            boost::filesystem::rename(temporary, target);
            return;
        } catch (...) {
            boost::system::error_code ignored;
            // The error_code form never throws, so the cleanup cannot hide the original exception.
            boost::filesystem::remove(temporary, ignored);
            if (attempt == write_attempts) {
                throw;
            }
            // The wait doubles on each attempt: attempt 1 waits 50 << 0 = 50 ms and attempt 3
            // waits 50 << 2 = 200 ms.
            const int wait_ms = 50 << (attempt - 1);
            STOUTKIT_LOG_DEBUG(log_namespace, "atomic write of '{1}' failed (attempt {2}/{3}); retrying in {4} ms",
                               path, attempt, write_attempts, wait_ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        }
    }
}

void atomic_write_to_file(const std::string& text, const std::string& path, std::ios_base::openmode mode)
{
    // boost::none leaves the temporary file with the permissions it was created with.
    atomic_write_to_file(text, path, boost::none, mode);
}

}}  // namespace stoutkit::file_util
