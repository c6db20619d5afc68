// File download against the local HTTPS test service (tests/service/, routes of generic.py).

#include "lib/stoutkit/curl/client.hpp"

#include "tests/support/local_service.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace stoutkit::curl;
using tarvik::test::LocalService;
namespace fs = std::filesystem;

// Each test gets a fresh temporary directory holding only target.bin, and a client restricted to
// HTTPS that trusts the service's CA; the destructor deletes the directory.
class DownloadTest : public ::testing::Test
{
protected:
    DownloadTest()
    {
        std::string pattern = (fs::temp_directory_path() / "curl-download-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the string's own buffer and creates that directory, so
        // dir names a new, unique folder.
        dir = mkdtemp(pattern.data());
        target = (fs::path(dir) / "target.bin").string();
        http.set_ca_cert(service.ca_file());
        http.set_supported_protocols(CURLPROTO_HTTPS);
    }
    ~DownloadTest() override { fs::remove_all(dir); }

    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The target is truncated, then written, so a test starts from known contents.
    void write_target(const std::string& text) const { std::ofstream(target, std::ios::binary) << text; }

    // Every file in the folder: the target alone, never a leftover temporary file.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::string url(const std::string& path) const { return service.url() + path; }

    LocalService service{{"generic"}};
    client http;
    std::string dir;
    std::string target;
};

TEST_F(DownloadTest, SuccessReplacesTheTarget)
{
    write_target("old contents");
    // Owner read and write only; the stat check below expects exactly mode 0600 on the replaced
    // file.
    http.download_file(request(url("/bytes/70000")), target, boost::filesystem::perms::owner_read |
                                                                   boost::filesystem::perms::owner_write);
    std::string body = contents(target);
    ASSERT_EQ(70000u, body.size());
    // The first 20 bytes show the route's 16-character pattern starting over.
    EXPECT_EQ("0123456789abcdef0123", body.substr(0, 20));
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, files());
    struct stat info {};
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
}

TEST_F(DownloadTest, ErrorStatusGoesToTheResponseWhenOneIsPassed)
{
    write_target("old contents");
    response res;
    // With a response object passed, the 404 body goes into the response and the target keeps its
    // old contents.
    http.download_file(request(url("/reply?status=404&body=missing&header=X-A:1")), target, res);
    EXPECT_EQ(404, res.status_code());
    EXPECT_EQ("missing", res.body());
    ASSERT_NE(nullptr, res.header("X-A"));
    EXPECT_EQ("old contents", contents(target));
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, files());

    // Without a response the error body is the download.
    http.download_file(request(url("/reply?status=404&body=missing")), target);
    EXPECT_EQ("missing", contents(target));

    // A redirect is not followed: its own reply is the outcome.
    response redirect;
    // The target receives the 302 reply's own body, "redirecting", rather than the 10 bytes at the
    // redirect target.
    http.download_file(request(url("/redirect?to=/bytes/10")), target, redirect);
    EXPECT_EQ(302, redirect.status_code());
    EXPECT_EQ("redirecting", contents(target));
    EXPECT_EQ(std::vector<std::string>{"target.bin"}, files());
}

TEST_F(DownloadTest, FailuresLeaveTheTargetAndNoTemporaryFile)
{
    write_target("old contents");
    struct Case {
        std::string url;
        std::string prefix;
    };
    const Case cases[] = {
        {url("/broken?length=100&sent=4"), "File download server side error: transfer closed with 96 bytes remaining to read"},
        {"https://127.0.0.1:1/", "File download server side error: Failed to connect to 127.0.0.1 port 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        tarvik_test::expect_throw_exact<http_file_download_exception>(
            [&] { http.download_file(request(c.url), target); }, ::testing::StartsWith(c.prefix),
            [&](const http_file_download_exception& e) { EXPECT_EQ(target, e.file_path()); });
        EXPECT_EQ("old contents", contents(target));
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, files());
    }

    // The parent folder does not exist, so the temporary file cannot be created; the exception
    // reports the requested path, not a temporary one.
    std::string unwritable = dir + "/missing/target.bin";
    tarvik_test::expect_throw_exact<http_file_operation_exception>(
        [&] { http.download_file(request(url("/bytes/10")), unwritable); },
        "File operation error: failed to open temporary file for writing",
        [&](const http_file_operation_exception& e) { EXPECT_EQ(unwritable, e.file_path()); });

    // The client goes on working after the failures.
    http.download_file(request(url("/bytes/5")), target);
    EXPECT_EQ("01234", contents(target));
}

TEST_F(DownloadTest, ShortWriteNeverReplacesTheTarget)
{
    write_target("old contents");
    // The file-size limit makes the write fail: at once for a large body, and only when the
    // stream is flushed at its close for a body that fits in the stream's buffer.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &original));
    // Only the soft limit drops to 100 bytes; the hard limit stays, so the original limits can be
    // restored afterwards.
    rlimit limit{100, original.rlim_max};
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    for (const char* path : {"/bytes/100000", "/bytes/1000"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW_EXACT(http.download_file(request(url(path)), target),
                           http_file_operation_exception,
                           "File operation error: failed to write to the temporary file during download");
        EXPECT_EQ("old contents", contents(target));
        EXPECT_EQ(std::vector<std::string>{"target.bin"}, files());
    }
    // Restores the original limits so that later tests in the same process can write large files.
    setrlimit(RLIMIT_FSIZE, &original);
}

}  // namespace
