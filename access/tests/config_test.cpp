#include "access/tarvik_access.hpp"

#include "access/tests/fixtures.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace config = tarvik_access::config;
using stoutkit::json_container::data_parse_error;
using stoutkit::json_container::data_type_error;
using stoutkit::json_container::JsonContainer;

namespace {

const std::string no_programdata = "Unable to determine the %PROGRAMDATA% directory.";

// A temporary home and ProgramData folder.
class AccessConfig : public ::testing::Test {
protected:
    std::string home() const { return dir_ / "home"; }
    std::string programdata() const { return dir_ / "programdata"; }
    std::string certificate() const
    {
        return programdata() + "/Quorvale/tarvik/etc/ssl/certs/ca.pem";
    }

    access_test::temp_dir dir_;
    access_test::scoped_env home_{"HOME", home()};
    access_test::scoped_env programdata_{"PROGRAMDATA", programdata()};
};

void expect_config(const config::config& actual, const config::config& expected)
{
    EXPECT_EQ(actual.token_file, expected.token_file);
    EXPECT_EQ(actual.certificate_file, expected.certificate_file);
    EXPECT_EQ(actual.service_url, expected.service_url);
}

TEST_F(AccessConfig, DefaultLocations)
{
    EXPECT_EQ(config::get_quorvale_root(), programdata() + "/Quorvale");
    EXPECT_EQ(config::get_default_token_file(), home() + "/.quorvale/token");
    EXPECT_EQ(config::get_default_config_file(),
              home() + "/.quorvale/client-tools/tarvik-access.conf");
    EXPECT_EQ(config::get_deprecated_default_config_file(),
              home() + "/.quorvale/tarvik-access.conf");
    EXPECT_EQ(config::get_global_config_file(),
              programdata() + "/Quorvale/client-tools/tarvik-access.conf");
    EXPECT_EQ(config::get_default_certificate_file(), certificate());
}

TEST_F(AccessConfig, EmptyHomeGivesPathsFromTheRoot)
{
    access_test::scoped_env empty_home("HOME", std::string());
    EXPECT_EQ(config::get_default_token_file(), "/.quorvale/token");
}

TEST_F(AccessConfig, UnknownProgramDataFolder)
{
    access_test::scoped_env unknown("PROGRAMDATA", std::string());
    EXPECT_THROW_EXACT(config::get_quorvale_root(), tarvik_access::runtime_error, no_programdata);
    EXPECT_THROW_EXACT(config::get_global_config_file(), tarvik_access::runtime_error,
                       no_programdata);
    EXPECT_THROW_EXACT(config::get_default_certificate_file(), tarvik_access::runtime_error,
                       no_programdata);
    // The certificate default is needed even when the file is given.
    EXPECT_THROW_EXACT(config::parse_config(R"({"certificate-file": "/ca.pem"})"),
                       tarvik_access::runtime_error, no_programdata);
    EXPECT_EQ(config::get_default_token_file(), home() + "/.quorvale/token");
}

TEST_F(AccessConfig, ConfigFromJson)
{
    const std::string token = home() + "/.quorvale/token";
    const struct {
        std::string json;
        config::config expected;
    } cases[] = {
        {"{}", {token, certificate(), ""}},
        {R"({"token-file": "~/tok", "certificate-file": "~", "service-url": "~/x"})",
         {home() + "/tok", home(), "~/x"}},
        {R"({"token-file": "~user/tok", "certificate-file": "/etc/ca.pem"})",
         {"~user/tok", "/etc/ca.pem", ""}},
        {R"({"token-file": null, "certificate-file": null, "service-url": null})", {"", "", ""}},
        {R"({"service-url": "https://rbac:4433/", "unknown": 1})",
         {token, certificate(), "https://rbac:4433/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        expect_config(config::parse_config(c.json), c.expected);
        expect_config(config::config_from_json(JsonContainer(c.json)), c.expected);
    }
    EXPECT_FALSE(config::parse_config("{}").empty());
}

TEST_F(AccessConfig, ConfigFromJsonErrors)
{
    EXPECT_THROW_EXACT(config::parse_config("[]"), data_type_error, "not an object");
    EXPECT_THROW_EXACT(config::parse_config(R"("text")"), data_type_error, "not an object");
    EXPECT_THROW_EXACT(config::parse_config(R"({"service-url": 1})"), data_type_error,
                       "not a string");
    EXPECT_THROW_EXACT(config::parse_config(R"({"token-file": {}})"), data_type_error,
                       "not a string");
    EXPECT_THROW_EXACT(config::parse_config("{"), data_parse_error, "invalid json");
}

TEST_F(AccessConfig, ConfigFromFile)
{
    const std::string file = dir_ / "tarvik-access.conf";
    access_test::write_text(file, "{\"service-url\": \"https://rbac\"}\r\n");
    expect_config(config::config_from_file(file),
                  {home() + "/.quorvale/token", certificate(), "https://rbac"});

    const std::string missing = dir_ / "missing.conf";
    EXPECT_THROW_EXACT(config::config_from_file(missing), tarvik_access::file_error,
                       "Unable to open file '" + missing + "' for reading: No such file or directory");
    access_test::write_text(file, "service-url: x");
    EXPECT_THROW_EXACT(config::config_from_file(file), data_parse_error, "invalid json");
}

TEST(AccessConfigKeys, InvalidKeysInByteOrder)
{
    const JsonContainer keys(R"({"zeta": 1, "token-file": "x", "Alpha": 2, "service-url": ""})");
    EXPECT_EQ(config::invalid_config_keys(keys), (std::set<std::string>{"Alpha", "zeta"}));
    EXPECT_FALSE(config::is_valid_as_config(keys));

    const JsonContainer valid(R"({"token-file": "x", "certificate-file": "y", "service-url": ""})");
    EXPECT_TRUE(config::invalid_config_keys(valid).empty());
    EXPECT_TRUE(config::is_valid_as_config(valid));

    // A root array has no keys: valid as far as keys go, though no configuration is built
    // from it.
    const JsonContainer array("[1, 2]");
    EXPECT_TRUE(config::invalid_config_keys(array).empty());
    EXPECT_TRUE(config::is_valid_as_config(array));
}

TEST(AccessConfigValue, MergeAssignEmptyAndPrettyPrint)
{
    const config::config base("/t", "/c", "https://a");
    const struct {
        config::config other;
        config::config expected;
    } cases[] = {
        {{"", "", ""}, {"/t", "/c", "https://a"}},
        {{"", "", "https://b"}, {"/t", "/c", "https://b"}},
        {{"/t2", "/c2", ""}, {"/t2", "/c2", "https://a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.other.pretty_print());
        config::config merged(base);
        expect_config(merged.merge(c.other), c.expected);
    }

    config::config assigned;
    EXPECT_TRUE(assigned.empty());
    assigned = base;
    expect_config(assigned, base);
    EXPECT_FALSE(config::config("", "", "x").empty());

    EXPECT_EQ(config::config("/t", "", "https://a/b").pretty_print(),
              "token-file: /t\ncertificate-file: \nservice-url: https://a/b");
}

}  // namespace
