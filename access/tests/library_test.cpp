#include "access/tarvik_access.hpp"

#include "access/tests/fixtures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Library, Version)
{
    EXPECT_EQ(tarvik_access::version(), "2.4.6");
}

TEST(Library, ExceptionHierarchy)
{
    using namespace tarvik_access;
    static_assert(std::is_base_of_v<std::runtime_error, runtime_error>);
    static_assert(std::is_base_of_v<runtime_error, data_error>);
    static_assert(std::is_base_of_v<runtime_error, file_error>);
    static_assert(std::is_base_of_v<runtime_error, http_error>);
    static_assert(std::is_base_of_v<http_error, api_error>);
    static_assert(std::is_base_of_v<runtime_error, file_not_found_exception>);
    static_assert(std::is_base_of_v<runtime_error, token_not_found_exception>);
    static_assert(!std::is_base_of_v<file_error, file_not_found_exception>);
    static_assert(!std::is_base_of_v<file_error, token_not_found_exception>);

    // Thrown inside the library, caught here by its exact type. The message ends with the
    // closing backtick, no period.
    const boost::filesystem::path missing = "/nonexistent/tarvik-access/token";
    EXPECT_THROW_EXACT(tarvik_access::read_token(missing), token_not_found_exception,
                       "No authentication token exists at path /nonexistent/tarvik-access/token. "
                       "Please log in with `tarvik access login`");
    EXPECT_THROW(tarvik_access::validate_token_contents("a b"), runtime_error);
}

// Runs a command and returns its exit status and output.
std::pair<int, std::string> run(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, output};
    }
    std::array<char, 4096> buffer{};
    size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        output.append(buffer.data(), count);
    }
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The defaults are built while the library loads, so the environment must be in place
// before this process starts: the test runs itself again with the environment set.
TEST(Library, DefaultConfigBuiltAtLoad)
{
    if (const char* expected = std::getenv("TARVIK_ACCESS_EXPECTED_CERTIFICATE")) {
        const auto& defaults = tarvik_access::config::default_config;
        EXPECT_EQ(defaults.token_file, std::string(std::getenv("HOME")) + "/.quorvale/token");
        EXPECT_EQ(defaults.certificate_file, expected);
        EXPECT_EQ(defaults.service_url, "");
        if (*expected == '\0') {
            EXPECT_THROW_EXACT(tarvik_access::config::get_default_certificate_file(),
                               tarvik_access::runtime_error,
                               "Unable to determine the %PROGRAMDATA% directory.");
        }
        return;
    }

    std::array<char, 4096> self{};
    ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    const struct {
        std::string programdata;
        std::string certificate;
    } cases[] = {
        {"", ""},
        {"/srv/data", "/srv/data/Quorvale/tarvik/etc/ssl/certs/ca.pem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("PROGRAMDATA=" + c.programdata);
        std::ostringstream command;
        command << "env PROGRAMDATA='" << c.programdata << "' HOME=/home/probe"
                << " TARVIK_ACCESS_EXPECTED_CERTIFICATE='" << c.certificate << "' "
                << std::string(self.data(), static_cast<size_t>(length))
                << " --gtest_filter=Library.DefaultConfigBuiltAtLoad 2>&1";
        auto [status, output] = run(command.str());
        EXPECT_EQ(status, 0) << output;
    }
}

// Demangled names made readable: "std::string" for the string type, no ABI tags.
std::string readable(std::string name)
{
    const std::string string_type =
        "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    for (const auto& [from, to] : {std::pair<std::string, std::string>{string_type, "std::string"},
                                   {"[abi:cxx11]", ""}}) {
        for (auto at = name.find(from); at != std::string::npos; at = name.find(from, at)) {
            name.replace(at, from.size(), to);
            at += to.size();
        }
    }
    return name;
}

// The dynamic interface holds exactly the library's entries, and the type information of
// its exception classes, so that they can be caught by type.
TEST(Library, ExportsExactlyItsInterface)
{
    std::set<std::string> expected = {
        "tarvik_access::version()",
        "tarvik_access::fix_utf8_paths_on_windows()",
        "tarvik_access::read_token(boost::filesystem::path const&)",
        "tarvik_access::save_token(std::string const&, boost::filesystem::path const&)",
        "tarvik_access::delete_token(boost::filesystem::path const&)",
        "tarvik_access::validate_token_contents(std::string const&)",
        "tarvik_access::file::read_file(boost::filesystem::path const&)",
        "tarvik_access::request_token(std::string const&, std::string const&, "
        "std::string const&, std::string const&)",
        "tarvik_access::request_token(std::string const&, std::string const&, "
        "std::string const&, std::string const&, std::string const&)",
        "tarvik_access::config::parse_config(std::string const&)",
        "tarvik_access::config::config_from_file(std::string const&)",
        "tarvik_access::config::config_from_json(stoutkit::json_container::JsonContainer const&)",
        "tarvik_access::config::is_valid_as_config(stoutkit::json_container::JsonContainer const&)",
        "tarvik_access::config::invalid_config_keys(stoutkit::json_container::JsonContainer const&)",
        "tarvik_access::config::get_quorvale_root()",
        "tarvik_access::config::get_default_token_file()",
        "tarvik_access::config::get_global_config_file()",
        "tarvik_access::config::get_default_config_file()",
        "tarvik_access::config::get_default_certificate_file()",
        "tarvik_access::config::get_deprecated_default_config_file()",
        "tarvik_access::config::config::merge(tarvik_access::config::config const&)",
        "tarvik_access::config::config::operator=(tarvik_access::config::config const&)",
        "tarvik_access::config::config::pretty_print() const",
        "tarvik_access::config::config::empty() const",
        "tarvik_access::config::default_config",
        "tarvik_access::util::base64_decode(std::string const&)",
    };
    ASSERT_EQ(expected.size(), 26u);
    for (const char* exception : {"runtime_error", "data_error", "file_error", "http_error",
                                  "api_error", "file_not_found_exception",
                                  "token_not_found_exception"}) {
        for (const char* prefix : {"typeinfo for ", "typeinfo name for ", "vtable for "}) {
            expected.insert(std::string(prefix) + "tarvik_access::" + exception);
        }
    }

    auto [status, output] = run(std::string(TARVIK_NM) + " -DC --defined-only '" +
                                TARVIK_ACCESS_LIBRARY + "' 2>&1");
    ASSERT_EQ(status, 0) << output;

    // Lines are "<address> <type> <name>"; constructor and destructor variants repeat a name.
    std::set<std::string> exported;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address;
        std::string type;
        std::string name;
        fields >> address >> type;
        std::getline(fields >> std::ws, name);
        exported.insert(readable(name));
    }

    std::string missing;
    std::string extra;
    for (const auto& name : expected) {
        if (exported.count(name) == 0) {
            missing += "\n  " + name;
        }
    }
    for (const auto& name : exported) {
        if (expected.count(name) == 0) {
            extra += "\n  " + name;
        }
    }
    EXPECT_EQ(missing, "") << "not exported";
    EXPECT_EQ(extra, "") << "exported but not part of the interface";
}

}  // namespace
