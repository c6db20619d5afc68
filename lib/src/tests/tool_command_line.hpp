#pragma once

// For the command-line tests of the programs: one command line taken through a tool's
// start-up up to its action (the command line defined by the tool's initMG and parsed, the
// configuration files read, the options copied by its setOptsFromCLI), in a fresh home
// and ProgramData folder, with the framework's output captured.
//
//     TEST_F(ToolCommandLineTest, ...)
//     {
//         ToolStartup startup(Plan::initMG, Plan::setOptsFromCLI, {"run", "myplan"});
//         EXPECT_EQ(startup.code, std::nullopt);   // the action would run
//         EXPECT_EQ(startup.cfg.description, "");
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
#include <vector>

namespace DeployerClient { namespace testing {

// Program::prepare for `words` (the arguments after the program name), every framework
// error while parsing caught as the task and plan tools catch them. `code` is the exit code
// when the program would end before its action, `err` what it wrote on standard error.
struct ToolStartup {
    ToolStartup(const Program::Definition& initMG, const Program::Definition& setOptsFromCLI,
                std::vector<std::string> words)
    {
        initMG(cli, cfg);
        words.insert(words.begin(), "tarvik-tool");
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        code = Program::prepare(static_cast<int>(words.size()), argv.data(), cli, cfg,
                                Program::ParseErrors::All, setOptsFromCLI, err);
    }

    Mustangler::Mustangler cli;
    Configuration cfg;
    std::ostringstream err;
    std::optional<int> code;
};

// A fresh home and ProgramData folder for the configuration files, and the framework's
// output (help, version, its own messages) captured; all restored afterwards.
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
    ~ToolCommandLineTest() override
    {
        Mustangler::std::cout.bind(std::cout);
        boost::filesystem::remove_all(root_);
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
};

}}  // namespace DeployerClient::testing
