#pragma once

// For the listing tests of the task and plan tools: the local vandrel service, a token
// file and a configuration that points at both, colour off. Each test loads its scenario.
//
//     int list(std::string& out)
//     {
//         return capture(out, [&](std::ostream& stream) { return show(cfg_, stream); });
//     }

#include "lib/src/configuration.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"
#include "tests/support/local_service.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstddef>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace DeployerClient { namespace testing {

class CatalogServiceTest : public ::testing::Test {
protected:
    // One request as the service logged it.
    struct Request {
        std::string method;
        std::string path;
        std::string query;
        int conn;
    };

    CatalogServiceTest() : service_({"vandrel"}) {}

    void SetUp() override
    {
        dir_ = boost::filesystem::temp_directory_path() /
               boost::filesystem::unique_path("tarvik-catalog-%%%%-%%%%");
        boost::filesystem::create_directories(dir_);
        const auto token_file = (dir_ / "token").string();
        std::ofstream(token_file, std::ios::binary) << "catalog-token\n";
        cfg_.service_url = service_.url();
        cfg_.cacert = service_.ca_file();
        cfg_.token_file = token_file;
        cfg_.color = false;
    }

    void TearDown() override { boost::filesystem::remove_all(dir_); }

    // Runs `print` with a fresh stream and returns its result; `out` receives what it wrote.
    template <typename Print>
    static int capture(std::string& out, Print print)
    {
        std::ostringstream stream;
        const int code = print(stream);
        out = stream.str();
        return code;
    }

    // `n` blanks: the padding of a listing's columns.
    static std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

    std::vector<Request> requests() const
    {
        std::vector<Request> parsed;
        for (const auto& line : service_.request_log()) {
            const stoutkit::json_container::JsonContainer entry(line);
            parsed.push_back({entry.get<std::string>("method"), entry.get<std::string>("path"),
                              entry.get<std::string>("query"), entry.get<int>("conn")});
        }
        return parsed;
    }

    tarvik::test::LocalService service_;
    Configuration cfg_;
    boost::filesystem::path dir_;
};

}}  // namespace DeployerClient::testing
