#include "access/file.hpp"

#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/platform/system.hpp"

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;
using stoutkit::locale::format;

namespace tarvik_access {

namespace {

// A chain of symbolic links longer than this is taken for a cycle (the system's own bound).
constexpr int max_link_hops = 40;

std::string open_error(const std::string& name, int error_number)
{
    return format("Unable to open file '{1}' for reading: {2}", name,
                  system_error_text(error_number));
}

// Follows symbolic links the way the system does: a relative target is taken relative to
// the directory of the link that holds it.
fs::path resolve_links(const fs::path& path)
{
    fs::path current = path;
    for (int hops = 0; fs::is_symlink(current); ++hops) {
        if (hops == max_link_hops) {
            throw file_error(open_error(path.string(), ELOOP));
        }
        fs::path target = fs::read_symlink(current);
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

// Text-mode reading: a carriage return right before a line feed is dropped.
std::string drop_carriage_returns(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        result.push_back(text[i]);
    }
    return result;
}

class descriptor {
public:
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now; returns the close's result (errno holds its error).
    int close()
    {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Writes all bytes; false with errno set on failure.
bool write_all(int fd, const std::string& contents)
{
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

std::string system_error_text(int error_number)
{
    return stoutkit::platform::errno_text(error_number);
}

namespace file {

std::string read_file(const fs::path& path)
{
    const std::string name = resolve_links(path).string();

    descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        throw file_error(open_error(name, error));
    }
    // A directory opens for reading here; it is no file to read.
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw file_error(open_error(name, EISDIR));
    }

    std::string contents;
    std::vector<char> buffer(16 * 1024);
    for (;;) {
        ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count > 0) {
            contents.append(buffer.data(), static_cast<size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            const int error = errno;
            throw file_error(format("An I/O error occurred while reading file '{1}': {2}", name,
                                    system_error_text(error)));
        }
    }
    return drop_carriage_returns(contents);
}

void throw_temp_file_error(const std::string& action, const std::string& file_name,
                           int error_number)
{
    throw file_error(format("Unable to {1} temporary file '{2}' due to the following error: {3}.",
                            action, file_name, system_error_text(error_number)));
}

void write_file_securely(const std::string& contents, const fs::path& target)
{
    const std::string target_name = target.string();
    std::vector<char> name_buffer(target_name.begin(), target_name.end());
    for (char x : {'X', 'X', 'X', 'X', 'X', 'X', '\0'}) {
        name_buffer.push_back(x);
    }

    // mkstemp creates the file exclusively, readable and writable by the owner only. It is
    // written through this descriptor: reopening it by name would race with whoever could
    // replace the name in between.
    descriptor file(::mkstemp(name_buffer.data()));
    const int create_error = errno;
    const std::string temp_name(name_buffer.data());
    if (file.get() < 0) {
        throw_temp_file_error("open", temp_name, create_error);
    }

    // Every failure from here on removes the temporary file; the error number is taken
    // right after the failing call, before that cleanup.
    auto fail = [&temp_name](const char* action, const std::string& name, int error) {
        ::unlink(temp_name.c_str());
        throw_temp_file_error(action, name, error);
    };

    // The data reaches the disk before the rename, so a crash leaves the old token or the
    // whole new one, never an empty or partial file in its place.
    if (!write_all(file.get(), contents) || ::fsync(file.get()) != 0) {
        const int error = errno;
        file.close();
        fail("write", temp_name, error);
    }
    if (file.close() != 0) {
        const int error = errno;
        fail("write", temp_name, error);
    }
    if (std::rename(temp_name.c_str(), target_name.c_str()) != 0) {
        const int error = errno;
        fail("overwrite", target_name, error);
    }

    // Make the rename itself durable. File systems that cannot sync a directory say EINVAL.
    fs::path directory = target.parent_path();
    if (directory.empty()) {
        directory = ".";
    }
    descriptor parent(::open(directory.string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0 || (::fsync(parent.get()) != 0 && errno != EINVAL)) {
        const int error = errno;
        throw_temp_file_error("overwrite", target_name, error);
    }
}

void delete_file(const fs::path& path)
{
    const std::string message =
        stoutkit::locale::tr("Cannot delete path '{1}' due to the following error: {2}.");
    const std::string name = path.string();

    if (fs::is_directory(path)) {
        throw file_error(format(message, name,
                                stoutkit::locale::tr("The path points to a directory")));
    }
    if (!fs::exists(path) && !fs::is_symlink(path)) {
        throw file_not_found_exception(path);
    }
    try {
        // Removing a path that has vanished in the meantime is no error.
        fs::remove(path);
    } catch (const fs::filesystem_error& error) {
        throw file_error(format(message, name, error.code().message()));
    } catch (const std::exception& error) {
        throw file_error(format(message, name, std::string(error.what())));
    }
}

}  // namespace file

}  // namespace tarvik_access
