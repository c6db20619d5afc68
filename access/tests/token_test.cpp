#include "access/tarvik_access.hpp"

#include "access/tests/fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = boost::filesystem;
using access_test::mode_of;
using access_test::read_text;
using access_test::write_text;

namespace {

const std::string malformed = "Malformed token: token does not match expected formats";

std::string not_found(const fs::path& path)
{
    return "No authentication token exists at path " + path.string() +
           ". Please log in with `tarvik access login`";
}

// The names in a folder, to see that a save leaves no temporary file behind.
std::vector<std::string> names_in(const fs::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class TokenFile : public ::testing::Test {
protected:
    void SetUp() override { tarvik_access::fix_utf8_paths_on_windows(); }

    access_test::temp_dir dir_;
    access_test::scoped_env home_{"HOME", dir_.path().string()};
};

TEST(ValidateTokenContents, AcceptsTheTwoShapesOnly)
{
    const struct {
        std::string token;
        bool valid;
    } cases[] = {
        {"a", true},
        {"Az09_-", true},
        {"abcd.efgh.ijkl", true},
        {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl_-", true},
        {"abcd.efg.ijkl", false},
        {"abcd.efgh", false},
        {"abcd..efgh.ijkl", false},
        {".abcd", false},
        {"", false},
        {"ab=", false},
        {"a+b", false},
        {"a/b", false},
        {"a b", false},
        {"ab\n", false},
        {"abcd.efgh.ijkl\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("token: '" + c.token + "'");
        if (c.valid) {
            EXPECT_NO_THROW(tarvik_access::validate_token_contents(c.token));
        } else {
            EXPECT_THROW_EXACT(tarvik_access::validate_token_contents(c.token),
                               tarvik_access::data_error, malformed);
        }
    }
}

TEST_F(TokenFile, ReadsTheTokenWithoutSurroundingWhiteSpace)
{
    const struct {
        std::string contents;
        std::string token;
    } cases[] = {
        {"  abc\r\n", "abc"},
        {"abc", "abc"},
        {"\t\v\f a b \n", "a b"},
        {" \t\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("contents: '" + c.contents + "'");
        write_text(dir_.path() / "token", c.contents);
        EXPECT_EQ(tarvik_access::read_token(dir_.path() / "token"), c.token);
    }
}

TEST_F(TokenFile, SaveCreatesOwnerOnlyDirectoryAndFileAndLeavesNoTemporaryFile)
{
    const fs::path directory = dir_.path() / ".quorvale" / "sub";
    const fs::path token_file = directory / "token";

    tarvik_access::save_token("first.token.value", token_file);
    EXPECT_EQ(read_text(token_file), "first.token.value");
    EXPECT_EQ(mode_of(directory), 0700u);
    EXPECT_EQ(mode_of(token_file), 0600u);

    // A second save replaces the content; a directory opened up in between is closed again.
    fs::permissions(directory, fs::perms(0755));
    tarvik_access::save_token("", token_file);
    EXPECT_EQ(fs::file_size(token_file), 0u);
    EXPECT_EQ(mode_of(directory), 0700u);
    EXPECT_EQ(mode_of(token_file), 0600u);

    tarvik_access::save_token("abc", token_file);
    EXPECT_EQ(tarvik_access::read_token(token_file), "abc");
    EXPECT_EQ(names_in(directory), std::vector<std::string>{"token"});
}

TEST_F(TokenFile, SaveToANameWithoutDirectoryUsesTheCurrentDirectory)
{
    const fs::path working = dir_.path() / "work";
    fs::create_directory(working);
    fs::permissions(working, fs::perms(0755));
    const fs::path previous = fs::current_path();
    fs::current_path(working);

    tarvik_access::save_token("abc", "token");
    fs::current_path(previous);

    EXPECT_EQ(read_text(working / "token"), "abc");
    EXPECT_EQ(mode_of(working), 0700u);
}

TEST_F(TokenFile, NamesOutsideAsciiWork)
{
    const fs::path token_file = dir_.path() / "d\xC3\xA9j\xC3\xA0" / "t\xC3\xB6ken";
    tarvik_access::save_token("abc", token_file);
    EXPECT_EQ(tarvik_access::read_token(token_file), "abc");
}

TEST_F(TokenFile, FailedSavesReportTheCauseAndLeaveNoTemporaryFile)
{
    // The parent "directory" is a regular file.
    write_text(dir_.path() / "plain", "x");
    const fs::path below_file = dir_.path() / "plain" / "sub";
    EXPECT_THROW_EXACT(tarvik_access::save_token("abc", below_file / "token"),
                       tarvik_access::file_error,
                       "The directory " + below_file.string() +
                           " does not exist and it cannot be created due to the following "
                           "error: Not a directory.");

    // The rename cannot replace a directory; the message names the target.
    const fs::path occupied = dir_.path() / "occupied";
    fs::create_directories(occupied / "inside");
    EXPECT_THROW_EXACT(tarvik_access::save_token("abc", occupied), tarvik_access::file_error,
                       "Unable to overwrite temporary file '" + occupied.string() +
                           "' due to the following error: Is a directory.");

    // The temporary name is longer than a name may be; the message names the temporary file.
    const fs::path long_name = dir_.path() / std::string(252, 'n');
    EXPECT_THROW_EXACT(tarvik_access::save_token("abc", long_name), tarvik_access::file_error,
                       ::testing::MatchesRegex("Unable to open temporary file '" +
                                               long_name.string() +
                                               "[A-Za-z0-9]{6}' due to the following error: "
                                               "File name too long\\."));

    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"occupied", "plain"}));
}

TEST_F(TokenFile, MissingTokenAndDirectoryAsToken)
{
    const fs::path missing = dir_.path() / "missing";
    EXPECT_THROW_EXACT(tarvik_access::read_token(missing),
                       tarvik_access::token_not_found_exception, not_found(missing));
    EXPECT_THROW_EXACT(tarvik_access::delete_token(missing),
                       tarvik_access::token_not_found_exception, not_found(missing));

    const fs::path directory = dir_.path() / "folder";
    fs::create_directory(directory);
    EXPECT_THROW_EXACT(tarvik_access::read_token(directory), tarvik_access::file_error,
                       "Unable to read token: Unable to open file '" + directory.string() +
                           "' for reading: Is a directory");
    EXPECT_THROW_EXACT(tarvik_access::delete_token(directory), tarvik_access::file_error,
                       "Cannot delete token: Cannot delete path '" + directory.string() +
                           "' due to the following error: The path points to a directory.");
    EXPECT_TRUE(fs::is_directory(directory));
}

TEST_F(TokenFile, SymbolicLinks)
{
    // A relative link target is taken from the link's own folder, not the current one.
    fs::create_directories(dir_.path() / "a");
    fs::create_directories(dir_.path() / "b");
    write_text(dir_.path() / "b" / "token", "linked\n");
    const fs::path link = dir_.path() / "a" / "token";
    fs::create_symlink("../b/token", link);
    EXPECT_EQ(tarvik_access::read_token(link), "linked");

    // A chain of links is followed to its end.
    const fs::path second = dir_.path() / "second";
    fs::create_symlink("a/token", second);
    EXPECT_EQ(tarvik_access::read_token(second), "linked");

    // A link to nothing is no token, and is never deleted as one.
    const fs::path dangling = dir_.path() / "dangling";
    fs::create_symlink("nowhere", dangling);
    EXPECT_THROW_EXACT(tarvik_access::read_token(dangling),
                       tarvik_access::token_not_found_exception, not_found(dangling));
    for (const fs::path& path : {link, dangling}) {
        EXPECT_THROW_EXACT(tarvik_access::delete_token(path), tarvik_access::file_error,
                           "Cannot delete token at '" + path.string() +
                               "' because it is a symbolic link instead of a token file.");
        EXPECT_TRUE(fs::is_symlink(path));
    }
    EXPECT_TRUE(fs::exists(dir_.path() / "b" / "token"));

    // A cycle of links ends with an error instead of looping.
    fs::create_symlink("loop2", dir_.path() / "loop1");
    fs::create_symlink("loop1", dir_.path() / "loop2");
    EXPECT_THROW_EXACT(tarvik_access::file::read_file(dir_.path() / "loop1"),
                       tarvik_access::file_error,
                       "Unable to open file '" + (dir_.path() / "loop1").string() +
                           "' for reading: Too many levels of symbolic links");
}

TEST_F(TokenFile, DeleteRemovesTheFile)
{
    const fs::path token_file = dir_.path() / "token";
    write_text(token_file, "abc");
    tarvik_access::delete_token(token_file);
    EXPECT_FALSE(fs::exists(token_file));
}

TEST_F(TokenFile, ReadFileDropsCarriageReturnsBeforeLineFeedsOnly)
{
    const fs::path file = dir_.path() / "text";
    write_text(file, "a\r\nb\rc\r");
    EXPECT_EQ(tarvik_access::file::read_file(file), "a\nb\rc\r");

    const fs::path missing = dir_.path() / "missing";
    EXPECT_THROW_EXACT(tarvik_access::file::read_file(missing), tarvik_access::file_error,
                       "Unable to open file '" + missing.string() +
                           "' for reading: No such file or directory");
}

}  // namespace
