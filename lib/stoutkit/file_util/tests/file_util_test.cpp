/*
 * Tests of the file helpers, each run in a fresh temporary directory that is removed afterwards,
 * with HOME kept by a fixture member. They check byte-exact reading, line splitting around CR LF,
 * shell quoting, and tilde expansion with HOME set, empty and unset. They also check readability
 * of files, links, devices and directories. Last come the atomic writer's retries, waits, log
 * records, cleanup of temporary files, and its refusal to put a short file in place of the target.
 * Log records are checked by sending them to an in-memory stream through capture_log.
 */
#include "lib/stoutkit/file_util/file_util.hpp"

#include "lib/stoutkit/logging/logging.hpp"
#include "lib/stoutkit/util/testing/scoped_env.hpp"

#include <boost/filesystem.hpp>
#include <boost/log/core/core.hpp>
#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace stoutkit { namespace file_util {

namespace {

namespace fs = boost::filesystem;

// A fresh directory per test, HOME saved and the logging state put back afterwards.
class file_util_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random part of the name keeps test runs from sharing a directory.
        dir_ = fs::temp_directory_path() / fs::unique_path("file_util_test-%%%%-%%%%-%%%%");
        fs::create_directories(dir_);
    }

    void TearDown() override
    {
        // Logging is turned off and its sinks removed, so no record is ever sent to this fixture's
        // log_ stream after the fixture is gone.
        logging::set_level(logging::log_level::none);
        boost::log::core::get()->remove_all_sinks();
        boost::system::error_code ignored;
        // The error_code form means a failed cleanup does not fail the test.
        fs::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::string write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    // The names are sorted so that tests can compare directory contents whatever order the
    // directory gives; this is how they show that no temporary file is left.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Log records from now on go to `log_` (level debug).
    void capture_log()
    {
        logging::setup_logging(log_, "", "", false);
        logging::set_level(logging::log_level::debug);
    }

    fs::path dir_;
    std::ostringstream log_;

private:
    stoutkit::util::testing::scoped_env home_{"HOME"};
};

}  // namespace

TEST_F(file_util_test, read_keeps_bytes_and_tells_failure)
{
    // The explicit length keeps the text going past its embedded NUL byte.
    const std::string text("one\r\ntwo\n\0three\r", 15);
    const std::string file = write("f", text);
    EXPECT_EQ(read(file), text);

    std::string destination = "previous";
    EXPECT_TRUE(read(write("empty", ""), destination));
    EXPECT_EQ(destination, "");

    // Three ways to fail: a missing file, a directory, and a path below a regular file.
    for (const std::string& unreadable : {path("missing"), dir_.string(), file + "/below"}) {
        SCOPED_TRACE(unreadable);
        destination = "previous";
        EXPECT_FALSE(read(unreadable, destination));
        // A failed read must leave the destination exactly as it was.
        EXPECT_EQ(destination, "previous");
        EXPECT_EQ(read(unreadable), "");
    }
}

TEST_F(file_util_test, each_line_drops_a_carriage_return_before_a_line_feed)
{
    // Only a CR directly before an LF is dropped: "a\r\r\n" gives "a\r", a CR inside a line stays,
    // and a last line without LF keeps its CR. An empty file gives no lines, and "\n\n" gives two
    // empty lines.
    struct {
        const char* text;
        std::vector<std::string> lines;
    } const cases[] = {
        {"one\r\ntwo\n\r\nlast", {"one", "two", "", "last"}},
        {"a\r\r\nb\rc\n", {"a\r", "b\rc"}},
        {"no end\r", {"no end\r"}},
        {"", {}},
        {"\n\n", {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        EXPECT_TRUE(each_line(write("f", c.text), [&lines](std::string& line) {
            lines.push_back(line);
            return true;
        }));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(file_util_test, each_line_stops_when_the_callback_says_so)
{
    const std::string file = write("f", "1\n2\n3\n");
    int calls = 0;
    // The first call sees "1" with calls at 1 and returns true; the second has calls at 2 and
    // returns false, so the third line is never visited.
    EXPECT_TRUE(each_line(file, [&calls](std::string& line) { return ++calls < 2 && line == "1"; }));
    EXPECT_EQ(calls, 2);

    // Neither a missing file nor a directory may call the callback, so calls stays at 2.
    EXPECT_FALSE(each_line(path("missing"), [&calls](std::string&) { return ++calls > 0; }));
    EXPECT_FALSE(each_line(dir_.string(), [&calls](std::string&) { return ++calls > 0; }));
    EXPECT_EQ(calls, 2);
}

TEST_F(file_util_test, shell_quote)
{
    // Only backslashes and double quotes are escaped; shell characters such as $ and backquotes
    // come out unchanged.
    struct {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir\)", R"("C:\\dir\\")"},
        {"$HOME `x` 'y'", R"("$HOME `x` 'y'")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_quote(c.text), c.expected);
    }
}

TEST_F(file_util_test, tilde_expand)
{
    // An empty HOME and an unset one both turn "~/x" into "/x", and the unset one turns "~" into
    // "".
    struct {
        const char* home;  // nullptr: unset
        const char* path;
        const char* expected;
    } const cases[] = {
        {"/home/tester", "~", "/home/tester"},
        {"/home/tester", "~/.quorvale/token", "/home/tester/.quorvale/token"},
        {"/home/tester", "~/", "/home/tester/"},
        {"/home/tester", "~user/x", "~user/x"},
        {"/home/tester", "~\\x", "~\\x"},
        {"/home/tester", "", ""},
        {"/home/tester", "/a/~/b", "/a/~/b"},
        {"/home/tester", "x~", "x~"},
        {"", "~/x", "/x"},
        {nullptr, "~/x", "/x"},
        {nullptr, "~", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.home ? c.home : "(unset)") + " " + c.path);
        // Each case changes HOME directly; the fixture restores it after the test.
        if (c.home) {
            ::setenv("HOME", c.home, 1);
        } else {
            ::unsetenv("HOME");
        }
        EXPECT_EQ(tilde_expand(c.path), c.expected);
    }
}

TEST_F(file_util_test, home_path_warns_only_when_unset)
{
    capture_log();
    ::setenv("HOME", "", 1);
    EXPECT_EQ(get_home_path(), "");
    EXPECT_EQ(log_.str(), "");

    ::unsetenv("HOME");
    EXPECT_EQ(get_home_path(), "");
    // The level and category and the message are searched for separately, because each record
    // starts with a prefix that the test does not compare.
    EXPECT_NE(log_.str().find(" WARN  stoutkit.file_util:"), std::string::npos);
    EXPECT_NE(log_.str().find(" - HOME has not been set\n"), std::string::npos);
}

TEST_F(file_util_test, file_readable)
{
    const std::string file = write("f", "x");
    // The link to the file is followed and passes; the dangling link fails like a missing file.
    fs::create_symlink(file, dir_ / "link");
    fs::create_symlink(dir_ / "missing", dir_ / "dangling");
    struct {
        std::string path;
        bool expected;
    } const cases[] = {
        {file, true},
        {path("link"), true},
        {"/dev/null", true},
        {"", false},
        {dir_.string(), false},
        {path("missing"), false},
        {path("dangling"), false},
        {file + "/below", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_readable(c.path), c.expected);
    }
}

TEST_F(file_util_test, file_readable_logs_why_not)
{
    capture_log();
    // The empty path and the missing file each log their own reason.
    EXPECT_FALSE(file_readable(""));
    EXPECT_FALSE(file_readable(path("missing")));
    EXPECT_NE(log_.str().find(" - file path is an empty string\n"), std::string::npos);
    EXPECT_NE(log_.str().find(" - Error reading file: No such file or directory\n"), std::string::npos);
}

TEST_F(file_util_test, atomic_write_replaces_the_file)
{
    const std::string target = write("target", "old contents that are longer");
    // Binary mode keeps "\r\n", and a shorter text replaces a longer file completely.
    atomic_write_to_file("new\r\n", target, std::ios::binary);
    EXPECT_EQ(read(target), "new\r\n");

    const std::string fresh = path("fresh");
    atomic_write_to_file("secret", fresh, fs::perms::owner_read | fs::perms::owner_write, std::ios::binary);
    EXPECT_EQ(read(fresh), "secret");
    struct stat info;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    // Masking with 07777 drops the file type bits, leaving 0600 from owner_read plus owner_write.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Only the two targets are left: no temporary file remains after a successful write.
    EXPECT_EQ(entries(), (std::vector<std::string>{"fresh", "target"}));
}

TEST_F(file_util_test, atomic_write_in_the_current_directory)
{
    const fs::path previous = fs::current_path();
    // With a bare name the writer uses "." as its directory, so the current directory is moved
    // into the test directory for the write.
    fs::current_path(dir_);
    atomic_write_to_file("text", "plain-name", std::ios::binary);
    fs::current_path(previous);
    EXPECT_EQ(read(path("plain-name")), "text");
    EXPECT_EQ(entries(), (std::vector<std::string>{"plain-name"}));
}

TEST_F(file_util_test, atomic_write_that_cannot_open_retries_five_times)
{
    const std::string file = write("file", "x");
    capture_log();
    // Opening fails for two targets: one in a directory that does not exist, and one below a
    // regular file.
    for (const std::string& target : {path("missing/target"), file + "/target"}) {
        SCOPED_TRACE(target);
        log_.str("");
        const auto start = std::chrono::steady_clock::now();
        tarvik_test::expect_throw_exact<fs::filesystem_error>(
            [&] { atomic_write_to_file("text", target, std::ios::binary); },
            ::testing::StartsWith("failed to open " + target), [](const fs::filesystem_error& error) {
                EXPECT_EQ(error.code(),
                          boost::system::error_code(EIO, boost::system::generic_category()));
            });
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Four waits of 50 + 100 + 200 + 400 ms make at least 750 ms before the fifth failure is
        // thrown.
        EXPECT_GE(elapsed, std::chrono::milliseconds(750));
        EXPECT_LT(elapsed, std::chrono::milliseconds(5000));

        std::string expected;
        // Four retry records are expected; the fifth failure is thrown without a record.
        for (int attempt = 1, wait = 50; attempt < 5; ++attempt, wait *= 2) {
            expected += " - atomic write of '" + target + "' failed (attempt " + std::to_string(attempt) +
                        "/5); retrying in " + std::to_string(wait) + " ms\n";
        }
        std::string logged;
        std::istringstream lines(log_.str());
        for (std::string line; std::getline(lines, line);) {
            // Everything before " - ", the record prefix, is cut away so that only the messages
            // are compared.
            logged += line.substr(line.find(" - ")) + "\n";
        }
        EXPECT_EQ(logged, expected);
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"file"}));
}

TEST_F(file_util_test, atomic_write_that_cannot_rename_leaves_no_temporary_file)
{
    // The target is a non-empty directory, so each write succeeds and then the rename fails; every
    // attempt must remove its temporary file.
    fs::create_directory(dir_ / "target");
    fs::create_directory(dir_ / "target" / "inside");
    EXPECT_THROW(atomic_write_to_file("text", path("target"), std::ios::binary), fs::filesystem_error);
    EXPECT_EQ(entries(), (std::vector<std::string>{"target"}));
}

TEST_F(file_util_test, atomic_write_never_renames_a_short_file_over_the_target)
{
    // A file size limit makes writes fail the way a full disk does.
    const std::string target = write("target", "old");
    // With SIGXFSZ ignored, writing past the size limit fails with EFBIG instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    // A 16-byte limit against 4096 bytes of text makes the write fall short.
    limited.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    // "File too large" is the text of the errno captured after the failed write and close.
    EXPECT_THROW_EXACT(atomic_write_to_file(std::string(4096, 'x'), target, std::ios::binary),
                       fs::filesystem_error, "failed to write " + target + ": File too large");
    ::setrlimit(RLIMIT_FSIZE, &previous);

    // The target still holds its old text, and no temporary file is left.
    EXPECT_EQ(read(target), "old");
    EXPECT_EQ(entries(), (std::vector<std::string>{"target"}));
}

}}  // namespace stoutkit::file_util
