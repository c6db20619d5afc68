/*
 * Tests Configuration against a fresh ProgramData folder and home directory made for each test,
 * with PROGRAMDATA and HOME pointed at them. The tests cover the built-in defaults, the order in
 * which the global file and then the user file are merged, and each key merge_config reads. They
 * also check the exact standard error and exit code 1 for each content error, the job type and
 * flag helpers, printer factory selection, and parse_cli. Death tests compare standard error with
 * exactly(), so any change to a message must match it byte for byte.
 */
#include "lib/src/configuration.hpp"

#include "cli/mustangler.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace {

namespace fs = boost::filesystem;

// Whole-text match of a death test's standard error.
std::string exactly(const std::string& text)
{
    // Builds a regex anchored at both ends in which every regex metacharacter is escaped, so the
    // text matches only itself. For example, "a.b" becomes "^a\.b$".
    std::string pattern = "^";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

// A fresh ProgramData folder and home directory for each test.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A unique name under the temp directory, so tests never share or inherit each other's
        // files.
        root_ = fs::temp_directory_path() / fs::unique_path("vandrel-config-%%%%-%%%%");
        fs::create_directories(root_ / "programdata");
        fs::create_directories(root_ / "home");
        // Both variables are saved before being overwritten so TearDown can restore them.
        save("PROGRAMDATA");
        save("HOME");
        setenv("PROGRAMDATA", (root_ / "programdata").c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
    }

    void TearDown() override
    {
        // Variables that were unset before the test are unset again rather than set to an empty
        // value.
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        fs::remove_all(root_);
    }

    void save(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        // nullopt records that the variable was absent, as opposed to set to an empty string.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::string programdata() const { return (root_ / "programdata").string(); }
    std::string home() const { return (root_ / "home").string(); }
    std::string global_file() const
    {
        // The global file sits under PROGRAMDATA, and the user file under HOME.
        return programdata() + "/Quorvale/client-tools/vandrel.conf";
    }
    std::string user_file() const { return home() + "/.quorvale/client-tools/vandrel.conf"; }

    static void write(const std::string& path, const std::string& text)
    {
        // Makes any missing parent folders, so a test can write a config file without creating
        // them first.
        fs::create_directories(fs::path(path).parent_path());
        // Binary mode writes the text byte for byte.
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ConfigurationTest, DefaultsWithoutFiles)
{
    Configuration config;
    // Captures standard error to show that a run with no files writes nothing there.
    testing::internal::CaptureStderr();
    config.parse_config();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // With no files, cacert is derived from PROGRAMDATA and token_file from HOME.
    EXPECT_EQ(config.cacert, programdata() + "/Quorvale/tarvik/etc/ssl/certs/ca.pem");
    EXPECT_EQ(config.token_file, home() + "/.quorvale/token");
    EXPECT_EQ(config.service_url, "https://localhost:8143");
    EXPECT_EQ(config.environment, "");
    EXPECT_EQ(config.job_type, 0);
    EXPECT_FALSE(config.noop);
    EXPECT_FALSE(config.no_noop);
    EXPECT_TRUE(config.enforce_environment);
    EXPECT_FALSE(config.verbose);
    EXPECT_TRUE(config.color);
    EXPECT_FALSE(config.script_mode);
    EXPECT_FALSE(config.all);
    EXPECT_EQ(config.concurrency, 0);
    EXPECT_EQ(config.lines, 0);
    EXPECT_TRUE(config.flags_set.empty());
    EXPECT_EQ(config.job_printer_factory_index, 0u);
    EXPECT_EQ(Configuration::global_conf_path(), global_file());
    // The global path comes back expanded, but the user path keeps its literal "~".
    EXPECT_EQ(Configuration::user_conf_path(), "~/.quorvale/client-tools/vandrel.conf");
}

TEST_F(ConfigurationTest, UserFileOverridesGlobalFile)
{
    write(global_file(), R"({"options":{"service-url":"https://global:8143","environment":"prod",
                                        "concurrency":4,"color":false}})");
    // The user file uses the "url" key and still overrides the global "service-url". Keys the user
    // file leaves out (environment, color) keep the global values.
    write(user_file(), R"({"options":{"url":"https://user:8143","concurrency":2}})");
    Configuration config;
    config.parse_config();
    EXPECT_EQ(config.service_url, "https://user:8143");
    EXPECT_EQ(config.environment, "prod");
    EXPECT_EQ(config.concurrency, 2);
    EXPECT_FALSE(config.color);
}

TEST_F(ConfigurationTest, EveryKeyIsMerged)
{
    Configuration config;
    // Every key merge_config reads, plus "description" and an unknown key, both of which are
    // accepted without error.
    config.merge_config(stoutkit::json_container::JsonContainer(R"({"options":{
        "cacert":"~/certs/ca.pem","token-file":"~/tok","url":"https://a:1","noop":true,
        "environment":"dev","verbose":true,"color":false,"script-mode":true,"concurrency":7,
        "description":"ignored","unknown":[1]}})"));
    // A leading "~" is expanded against HOME.
    EXPECT_EQ(config.cacert, home() + "/certs/ca.pem");
    EXPECT_EQ(config.token_file, home() + "/tok");
    EXPECT_EQ(config.service_url, "https://a:1");
    EXPECT_TRUE(config.noop);
    EXPECT_EQ(config.environment, "dev");
    EXPECT_TRUE(config.verbose);
    EXPECT_FALSE(config.color);
    EXPECT_TRUE(config.script_mode);
    EXPECT_EQ(config.concurrency, 7);
    // "description" in a file does not set config.description.
    EXPECT_EQ(config.description, "");

    // Absent keys keep what an earlier file set.
    config.merge_config(stoutkit::json_container::JsonContainer(R"({"options":{}})"));
    EXPECT_EQ(config.environment, "dev");
    EXPECT_EQ(config.concurrency, 7);
}

TEST_F(ConfigurationTest, ContentErrorsEndTheProgram)
{
    struct Case {
        const char* text;
        std::string message;  // after the path
    };
    // Each text with the message expected after it. "{}" stands for the file's path. 2.5 is
    // refused as a non-integer, and 3000000000 is outside the integer range, which gives "not an
    // integer".
    const Case cases[] = {
        {R"({"options":{"url":"https://a","service-url":"https://b"}})",
         "Error in config file {}:\nboth the url and service-url options are set. Please use "
         "only service-url\n"},
        {R"({"options":{"no-noop":false}})",
         "Error in config file {}:\nno-noop is specified. Please remove it.\n"},
        {R"([1,2])", "Error parsing config file at {}: missing key 'options'\n"},
        {R"({"settings":{}})", "Error parsing config file at {}: missing key 'options'\n"},
        {R"({"options":"url"})", "Error parsing config file at {}: options is not a JSON object\n"},
        {R"({"options":null})", "Error parsing config file at {}: options is not a JSON object\n"},
        {R"({"options":{"concurrency":2.5}})",
         "Error parsing config file at {}: concurrency is type Object; expected type Integer\n"},
        {R"({"options":{"concurrency":3000000000}})",
         "Error parsing config file at {}: not an integer\n"},
        {R"({"options":{"noop":null}})",
         "Error parsing config file at {}: noop is type Object; expected type Boolean\n"},
        {R"({"options":{"environment":5}})",
         "Error parsing config file at {}: environment is type Integer; expected type String\n"},
        {R"({"options":{"color":"no"}})",
         "Error parsing config file at {}: color is type String; expected type Boolean\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = home() + "/c.conf";
        write(path, c.text);
        std::string message = c.message;
        // Puts the real path where the "{}" placeholder is.
        message.replace(message.find("{}"), 2, path);
        Configuration config;
        // Every content error ends the process with code 1 and exactly this message on standard
        // error.
        EXPECT_EXIT(config.add_config_file(path), testing::ExitedWithCode(1), exactly(message));
    }
}

TEST_F(ConfigurationTest, UserFileIsNamedAsWritten)
{
    write(user_file(), R"({"options":{"noop":1}})");
    Configuration config;
    // The message names the user file as written, with "~", not as the expanded path.
    EXPECT_EXIT(config.parse_config(), testing::ExitedWithCode(1),
                exactly("Error parsing config file at ~/.quorvale/client-tools/vandrel.conf: "
                        "noop is type Integer; expected type Boolean\n"));
}

TEST_F(ConfigurationTest, FilesThatCannotBeReadAreSkipped)
{
    // A directory in place of the global file and a missing extra file are both skipped silently,
    // so the default service URL stays.
    fs::create_directories(global_file());  // a directory where the file should be
    Configuration config;
    config.add_config_file(home() + "/missing.conf");
    config.parse_config();
    EXPECT_EQ(config.service_url, "https://localhost:8143");
}

TEST_F(ConfigurationTest, FileThatIsNotJsonIsLeftToTheCaller)
{
    write(global_file(), "{\"options\": {");
    Configuration config;
    // Text that is not JSON is not turned into an exit: the parse error reaches the caller.
    EXPECT_THROW(config.parse_config(), stoutkit::json_container::data_parse_error);
}

TEST_F(ConfigurationTest, MissingProgramDataEndsTheProgram)
{
    // An empty PROGRAMDATA counts as missing. The root lookup throws, and constructing a
    // Configuration exits with that message and a newline.
    setenv("PROGRAMDATA", "", 1);
    EXPECT_THROW_EXACT(get_quorvale_root(), std::runtime_error,
                       "Unable to determine the %PROGRAMDATA% directory.");
    EXPECT_EXIT(Configuration(), testing::ExitedWithCode(1),
                exactly("Unable to determine the %PROGRAMDATA% directory.\n"));
}

TEST_F(ConfigurationTest, JobType)
{
    Configuration config;
    // Only "tarvik" and "task" are accepted, mapping to 1 and 2. The empty text resets the type to
    // 0.
    const std::pair<const char*, int> cases[] = {{"tarvik", 1}, {"task", 2}, {"", 0}};
    for (const auto& [text, type] : cases) {
        EXPECT_EQ(config.set_job_type(text).job_type, type) << text;
    }
    // The match is exact and case-sensitive, so a capital letter or a trailing space is refused.
    for (const char* text : {"deploy", "Task", "tarvik "}) {
        SCOPED_TRACE(text);
        EXPECT_THROW_EXACT(config.set_job_type(text), Mustangler::flag_validation_error,
                           "Validation Error: --job-type must be either tarvik or task");
    }
    // The last accepted value "" set the type to 0, and the refused texts leave it there.
    EXPECT_EQ(config.job_type, 0);
}

TEST_F(ConfigurationTest, FlagsSet)
{
    Configuration config;
    EXPECT_FALSE(config.is_flag_set("concurrency"));
    config.set_flag("concurrency");
    config.set_flag("concurrency");
    EXPECT_TRUE(config.is_flag_set("concurrency"));
    EXPECT_FALSE(config.is_flag_set("noop"));
    // set_flag appends every call, so duplicates stay in the list. is_flag_set only asks whether a
    // name is present.
    EXPECT_EQ(config.flags_set, (std::vector<std::string>{"concurrency", "concurrency"}));
}

TEST_F(ConfigurationTest, PrinterFactorySelection)
{
    const std::vector<std::pair<std::string, std::shared_ptr<int>>> factories{
        {"human", std::make_shared<int>(10)}, {"json", std::make_shared<int>(11)}};
    Configuration config;
    // The index is the position of the name in the factory list. "json" is at 1.
    config.select_job_printer_factory("json", factories);
    EXPECT_EQ(config.job_printer_factory_index, 1u);
    EXPECT_EQ(*config.get_job_printer_factory(factories), 11);
    config.select_job_printer_factory("", factories);
    // An empty name selects the first factory.
    EXPECT_EQ(*config.get_job_printer_factory(factories), 10);
    // The error lists the factory names in list order.
    EXPECT_THROW_EXACT(config.select_job_printer_factory("xml", factories),
                       Mustangler::flag_validation_error,
                       "Validation Error: --format must be one of: human, json");
}

TEST_F(ConfigurationTest, ParseCliReturnsTheParserResultAndCopiesNothing)
{
    Mustangler::Mustangler cli;
    cli.defineGlobalFlag<std::string>("service-url", "", "", nullptr);
    Configuration config;
    const char* help[] = {"tarvik-job", "--help", nullptr};
    // --help makes parse_cli return 1.
    EXPECT_EQ(config.parse_cli(2, help, cli), 1);
    Mustangler::Mustangler cli2;
    cli2.defineGlobalFlag<std::string>("service-url", "", "", nullptr);
    const char* url[] = {"tarvik-job", "--service-url", "https://x", nullptr};
    EXPECT_EQ(config.parse_cli(3, url, cli2), 0);
    // A successful parse returns 0, but the flag's value is not copied into service_url.
    EXPECT_EQ(config.service_url, "https://localhost:8143");
}

}  // namespace
}  // namespace DeployerClient
