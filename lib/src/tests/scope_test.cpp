/*
 * Tests for Scope, which reads the run action's --nodes, --query and --node-group flags into a
 * JSON scope with exactly one target; set_body then puts that scope into a request body. Nodes are
 * split into a list of names, a query that is JSON stays JSON and other query text becomes a
 * string, and a node group is passed as given. No target, or more than one, throws
 * flag_validation_error and leaves the scope empty.
 */
#include "lib/src/scope.hpp"

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/tests/tool_command_line.hpp"
#include "lib/stoutkit/util/testing/scoped_env.hpp"

#include "tests/support/expect_throw.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace {

using stoutkit::json_container::JsonContainer;

// A run action with the three target flags, parsed from the given words.
struct ParsedRun {
    // Puts "run" in front of the words, so the flags are parsed as the run action's.
    explicit ParsedRun(std::vector<std::string> words)
    {
        cli.defineAction("run", 0, false, "", "", nullptr);
        // "nodes n" defines --nodes with the short name -n; query likewise gets -q.
        cli.defineActionFlag<std::string>("run", "nodes n", "", "", nullptr);
        cli.defineActionFlag<std::string>("run", "node-group", "", "", nullptr);
        cli.defineActionFlag<std::string>("run", "query q", "", "", nullptr);
        words.insert(words.begin(), "run");
        testing::ArgumentVector args("tarvik-job", std::move(words));
        // Kept so each test can assert that the parse itself succeeded before testing Scope.
        result = cli.parse(args.argc(), args.argv());
    }

    Mustangler::Mustangler cli;
    int result = -1;
};

// The configuration's defaults need a ProgramData folder; the test's own is put back after.
class ScopeTest : public ::testing::Test {
protected:
    // Sets PROGRAMDATA to /tmp for the test's lifetime.
    stoutkit::util::testing::scoped_env programdata_{"PROGRAMDATA", std::string("/tmp")};
};

TEST_F(ScopeTest, SingleTargets)
{
    struct Case {
        std::vector<std::string> words;
        std::string scope;
    };
    const Case cases[] = {
        {{"--nodes", "web1,web2  db1"}, R"({"nodes":["web1","web2","db1"]})"},
        {{"-n", ",web1,"}, R"({"nodes":["web1"]})"},
        {{"--nodes", "web1"}, R"({"nodes":["web1"]})"},
        {{"--nodes", " web1\tweb2\n"}, R"({"nodes":["web1","web2"]})"},
        {{"--nodes", " , ,"}, R"({"nodes":[]})"},
        {{"--query", R"(["from","nodes",["=","certname","web1"]])"},
         R"({"query":["from","nodes",["=","certname","web1"]]})"},
        {{"-q", R"(nodes { certname ~ "web" })"}, R"({"query":"nodes { certname ~ \"web\" }"})"},
        {{"--query", "42"}, R"({"query":42})"},
        {{"--node-group", "00000000-0000-4000-8000-000000000000"},
         R"({"node_group":"00000000-0000-4000-8000-000000000000"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.back());
        ParsedRun run(c.words);
        ASSERT_EQ(run.result, 0);
        Configuration config;
        Scope scope;
        scope.set_scope(run.cli, config);
        EXPECT_EQ(scope.get_scope().toString(), c.scope);

        // set_body replaces the old scope in place; the other keys keep their values and their
        // order.
        JsonContainer body(R"({"environment":"","scope":{"nodes":["old"]},"concurrency":2})");
        scope.set_body(body);
        EXPECT_EQ(body.toString(),
                  R"({"environment":"","scope":)" + c.scope + R"(,"concurrency":2})");
    }
}

TEST_F(ScopeTest, NoneOrSeveralTargets)
{
    const std::string advice =
        "Specify a single target with --nodes, --query, or --node-group.";
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    const Case cases[] = {
        {{}, "Validation Error: Found no targets. " + advice},
        {{"--nodes", "web1, web2", "--node-group", "it's"},
         "Validation Error: Found multiple targets `--nodes web1, web2 --node-group "
         "'it'\\''s'`. " + advice},
        {{"--node-group", "g", "--query", "nodes {}", "--nodes", "a"},
         "Validation Error: Found multiple targets `--nodes a --query 'nodes {}' "
         "--node-group 'g'`. " + advice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ParsedRun run(c.words);
        ASSERT_EQ(run.result, 0);
        Configuration config;
        Scope scope;
        EXPECT_THROW_EXACT(scope.set_scope(run.cli, config), Mustangler::flag_validation_error,
                           c.message);
        // A failed set_scope leaves the scope empty.
        EXPECT_EQ(scope.get_scope().toString(), "{}");
    }
}

TEST_F(ScopeTest, NodesFromFile)
{
    const auto file = boost::filesystem::temp_directory_path() /
                      boost::filesystem::unique_path("targets-%%%%-%%%%.txt");
    // Binary mode keeps the "\r\n" and the empty line, so the test shows both are handled.
    std::ofstream(file.string(), std::ios::binary) << "web1\r\nweb2\n\ndb1\n";
    // An "@" before the path makes --nodes read one name per line from the file.
    ParsedRun run({"--nodes", "@" + file.string()});
    Configuration config;
    Scope scope;
    scope.set_scope(run.cli, config);
    boost::filesystem::remove(file);
    EXPECT_EQ(scope.get_scope().toString(), R"({"nodes":["web1","web2","db1"]})");

    // The same path after its removal: reading the missing file throws a validation error.
    ParsedRun missing({"--nodes", "@" + file.string()});
    EXPECT_THROW(scope.set_scope(missing.cli, config), Mustangler::flag_validation_error);
}

TEST_F(ScopeTest, UndefinedTargetFlag)
{
    Mustangler::Mustangler cli;
    // Only --nodes is defined, so set_scope's read of the query or node-group flag throws
    // undefined_flag_error, not a validation error.
    cli.defineAction("run", 0, false, "", "", nullptr);
    cli.defineActionFlag<std::string>("run", "nodes", "", "", nullptr);
    const char* argv[] = {"tarvik-task", "run", "--nodes", "a", nullptr};
    ASSERT_EQ(cli.parse(4, argv), 0);
    Configuration config;
    Scope scope;
    EXPECT_THROW(scope.set_scope(cli, config), Mustangler::undefined_flag_error);
}

}  // namespace
}  // namespace DeployerClient
