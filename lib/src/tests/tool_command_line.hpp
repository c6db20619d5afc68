#pragma once

// For the command-line tests of the programs: argument vectors built from words, a command
// line defined by a tool's initMG and parsed, and one command line taken through a tool's
// start-up up to its action (the command line defined by the tool's initMG and parsed, the
// configuration files read, the options copied by its setOptsFromCLI), in a fresh home
// and ProgramData folder, with the framework's output captured.
//
//     class PlanCommandLineTest : public testing::ToolCommandLineTest {
//     protected:
//         PlanCommandLineTest() : ToolCommandLineTest(Plan::initMG, Plan::setOptsFromCLI) {}
//     };
//
//     TEST_F(PlanCommandLineTest, ...)
//     {
//         const auto started = startup({"run", "myplan"});
//         EXPECT_EQ(started.code, std::nullopt);   // the action would run
//         EXPECT_EQ(started.cfg.description, "");
//         EXPECT_EQ(output(), "");                  // the framework's output
//     }

#include "cli/mustangler.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/program.hpp"
#include "lib/stoutkit/util/testing/scoped_env.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient { namespace testing {

// The argument vector of a command line: `program`, then `words`, then the null pointer
// that ends it. Its pointers point into the words it holds, so it is never copied.
class ArgumentVector {
public:
    ArgumentVector(std::string program, std::vector<std::string> words) : words_(std::move(words))
    {
        words_.insert(words_.begin(), std::move(program));
        for (auto& word : words_) {
            pointers_.push_back(word.data());
        }
        pointers_.push_back(nullptr);
    }
    ArgumentVector(const ArgumentVector&) = delete;
    ArgumentVector& operator=(const ArgumentVector&) = delete;

    int argc() const { return static_cast<int>(words_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// The command line `initMG` defines, parsed from `words` (the arguments after the program
// name) by the parser alone: no configuration file is read and no option copied. `code`
// is the parser's result. The framework's output goes to `framework` while the object
// lives; its destructor gives the output back to the stream it went to before.
struct ParsedCommandLine {
    ParsedCommandLine(const Program::Definition& initMG, std::vector<std::string> words)
        : previous_(Mustangler::std::cout.stream()), args_("tarvik-tool", std::move(words))
    {
        Mustangler::std::cout.bind(framework);
        initMG(cli, cfg);
        code = cli.parse(args_.argc(), args_.argv());
    }
    ~ParsedCommandLine() { Mustangler::std::cout.bind(previous_); }

    ParsedCommandLine(const ParsedCommandLine&) = delete;
    ParsedCommandLine& operator=(const ParsedCommandLine&) = delete;

    Mustangler::Mustangler cli;
    Configuration cfg;
    std::ostringstream framework;
    int code = -1;

private:
    std::ostream& previous_;
    ArgumentVector args_;
};

// Program::prepare for `words` (the arguments after the program name), every framework
// error while parsing caught as the task and plan tools catch them. `code` is the exit code
// when the program would end before its action, `err` what it wrote on standard error.
struct ToolStartup {
    ToolStartup(const Program::Definition& initMG, const Program::Definition& setOptsFromCLI,
                std::vector<std::string> words)
    {
        initMG(cli, cfg);
        ArgumentVector args("tarvik-tool", std::move(words));
        code = Program::prepare(args.argc(), args.argv(), cli, cfg, Program::ParseErrors::All,
                                setOptsFromCLI, err);
    }

    Mustangler::Mustangler cli;
    Configuration cfg;
    std::ostringstream err;
    std::optional<int> code;
};

// A fresh home and ProgramData folder for the configuration files, and the framework's
// output (help, version, its own messages) captured; all restored afterwards. Built with a
// tool's initMG and setOptsFromCLI, `startup(words)` takes a command line through that
// tool's start-up.
class ToolCommandLineTest : public ::testing::Test {
protected:
    ToolCommandLineTest()
        : root_(boost::filesystem::temp_directory_path() /
                boost::filesystem::unique_path("tarvik-cli-%%%%-%%%%")),
          programdata_("PROGRAMDATA", (root_ / "programdata").string()),
          home_("HOME", (root_ / "home").string())
    {
        boost::filesystem::create_directories(root_ / "programdata");
        boost::filesystem::create_directories(root_ / "home");
        Mustangler::std::cout.bind(out_);
    }
    ToolCommandLineTest(Program::Definition initMG, Program::Definition setOptsFromCLI)
        : ToolCommandLineTest()
    {
        initMG_ = std::move(initMG);
        setOptsFromCLI_ = std::move(setOptsFromCLI);
    }
    ~ToolCommandLineTest() override
    {
        Mustangler::std::cout.bind(std::cout);
        boost::filesystem::remove_all(root_);
    }

    // The tool's start-up for `words` (the arguments after the program name).
    ToolStartup startup(std::vector<std::string> words) const
    {
        return ToolStartup(initMG_, setOptsFromCLI_, std::move(words));
    }

    // Writes the user's configuration file.
    void writeUserConfig(const std::string& text)
    {
        const auto path = root_ / "home" / ".quorvale" / "client-tools" / "vandrel.conf";
        boost::filesystem::create_directories(path.parent_path());
        std::ofstream(path.string(), std::ios::binary) << text;
    }

    // The framework's output since the last call.
    std::string output()
    {
        std::string text = out_.str();
        out_.str("");
        return text;
    }

    boost::filesystem::path root_;
    stoutkit::util::testing::scoped_env programdata_;
    stoutkit::util::testing::scoped_env home_;
    std::ostringstream out_;

private:
    Program::Definition initMG_;
    Program::Definition setOptsFromCLI_;
};

}}  // namespace DeployerClient::testing
