#pragma once

// Shared pieces of the access library's tests: the exact exception check, environment
// variables and a temporary home folder that are put back afterwards.

#include "lib/stoutkit/util/testing/scoped_env.hpp"
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <iterator>
#include <utility>

#include <sys/stat.h>

namespace access_test {

// Sets (or, with std::nullopt, unsets) an environment variable for its lifetime.
using stoutkit::util::testing::scoped_env;

// A fresh temporary folder, removed with everything in it at the end.
class temp_dir {
public:
    temp_dir()
        : path_(boost::filesystem::temp_directory_path() /
                boost::filesystem::unique_path("tarvik-access-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path_);
    }
    ~temp_dir()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const boost::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    boost::filesystem::path path_;
};

inline void write_text(const boost::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path.string(), std::ios::binary);
    out << text;
}

inline std::string read_text(const boost::filesystem::path& path)
{
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The permission bits of a path, from stat.
inline unsigned mode_of(const boost::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.string().c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

}  // namespace access_test
