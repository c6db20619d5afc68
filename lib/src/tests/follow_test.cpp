/*
 * Tests Follow's helpers: the doubling wait between polls, the last-resort error handler, the wait
 * between passes, error reporting, and the stop request. Stop requests go to a local service
 * loaded with a scenario in which job "83" is running, using a token file in a temporary folder.
 * RecordingPrinter writes text to a string and keeps each error given to finishWithError, so a
 * test can check what the printer showed and what went to standard error separately.
 */
#include "lib/src/follow.hpp"

#include "lib/src/default_job_printer_base.hpp"
#include "tests/support/expect_throw.hpp"
#include "tests/support/local_service.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace DeployerClient {
namespace {

namespace fs = boost::filesystem;
using stoutkit::json_container::JsonContainer;

// A text printer on a string that records what finishWithError got.
class RecordingPrinter : public RunPrinterBase, public DefaultJobPrinterBase {
public:
    RecordingPrinter() : JobPrinterBase(text_), DefaultJobPrinterBase(false) {}

    // Keeps the compact JSON text of each error.
    void finishWithError(const JsonContainer& error) override { errors.push_back(error.toString()); }

    std::string text() const { return text_.str(); }

    std::vector<std::string> errors;

private:
    std::ostringstream text_;
};

TEST(Follow, TheDelayDoublesUpToOneSecond)
{
    // Starts at FIRST_DELAY_MS (100) and applies nextDelay six times.
    std::vector<int> delays{Follow::FIRST_DELAY_MS};
    while (delays.size() < 7) {
        delays.push_back(Follow::nextDelay(delays.back()));
    }
    EXPECT_EQ(delays, (std::vector<int>{100, 200, 400, 800, 1000, 1000, 1000}));

    // Below the cap the delay doubles, with 499 going to 998. A doubled value above 1000 is cut to
    // 1000. A delay already above 1000, such as 1500, comes back unchanged.
    const std::pair<int, int> cases[] = {{1, 2}, {499, 998}, {500, 1000}, {999, 1000},
                                         {1000, 1000}, {1500, 1500}};
    for (const auto& [delay, next] : cases) {
        EXPECT_EQ(Follow::nextDelay(delay), next) << delay;
    }
}

// A run's last-resort catch: the printer closes its output with the error, and the same
// exception goes on to the tool's handler.
TEST(Follow, AnUnhandledFailureClosesThePrinterAndIsThrownOn)
{
    RecordingPrinter printer;
    // Throwing and catching inside the lambda gives finishWithCurrentError a current exception to
    // inspect and rethrow.
    const auto finish = [&printer](auto&& thrown) {
        try {
            throw thrown;
        } catch (...) {
            Follow::finishWithCurrentError(printer);
        }
    };
    EXPECT_THROW_EXACT(finish(client_error("Request failed")), client_error, "Request failed");
    EXPECT_THROW_EXACT(finish(std::out_of_range("no such member")), std::out_of_range,
                       "no such member");
    EXPECT_THROW(finish(42), int);
    // The int is rethrown too, but only the two standard exceptions reach the printer, each as a
    // JSON string of its message.
    EXPECT_EQ(printer.errors, (std::vector<std::string>{R"("Request failed")", R"("no such member")"}));
}

TEST(Follow, TheWaitIsASpinnerUnlessInScriptMode)
{
    RecordingPrinter printer;
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    // In script mode each call waits at least the given time and writes nothing, so two calls of
    // 40 take at least 80 ms.
    Follow::waitBetweenPasses(printer, true, 40);
    Follow::waitBetweenPasses(out, true, 40);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
    EXPECT_EQ(printer.text(), "");
    EXPECT_EQ(out.str(), "");

    // Outside script mode, an argument of 4 writes four spinner frames, each followed by a
    // carriage return. The printer and stream overloads write the same text.
    Follow::waitBetweenPasses(printer, false, 4);
    Follow::waitBetweenPasses(out, false, 4);
    EXPECT_EQ(printer.text(), "/\r-\r\\\r|\r");
    EXPECT_EQ(out.str(), "/\r-\r\\\r|\r");
}

TEST(Follow, AFailedRequestClosesThePrinterThenGoesToStandardErrorInRed)
{
    RecordingPrinter printer;
    std::ostringstream err;
    const auto error = qv_error::create(JsonContainer(R"({"kind":"k","msg":"m"})"));
    // The return value 1 is the failure result. "{1}" in the template is filled with "kind: msg"
    // from the error.
    EXPECT_EQ(Follow::reportError(printer, Color(true), error, "Couldn't retrieve job status: {1}",
                                  err),
              1);
    // The printer is given the error's JSON but prints no text for it.
    EXPECT_EQ(printer.errors, std::vector<std::string>{R"({"kind":"k","msg":"m"})"});
    EXPECT_EQ(printer.text(), "");
    // Red through the console's attributes, so the text itself has no escape bytes.
    EXPECT_EQ(err.str(), "Couldn't retrieve job status: k: m\n");
}

// The stop request against the local service: a job "83" that is running.
class StopTest : public ::testing::Test {
protected:
    StopTest() : dir_(fs::temp_directory_path() / fs::unique_path("tarvik-follow-%%%%-%%%%"))
    {
        fs::create_directories(dir_);
        token_file_ = (dir_ / "token").string();
        // Written in binary mode, so the file holds exactly these bytes and the newline.
        std::ofstream(token_file_, std::ios::binary) << "0123456789abcdef\n";
    }
    ~StopTest() override { fs::remove_all(dir_); }

    void stopConfiguration(const std::string& stop_json)
    {
        // The stop reply is set per test by inserting stop_json into the scenario.
        service_.load_scenario(R"({"jobs":{"83":{"timeline":[{"state":"running"}]}},"stop":)" +
                               stop_json + "}");
    }

    bool stop(const std::string& url)
    {
        client api(url, service_.ca_file(), token_file_);
        // Uses the shared printer and error stream, so one test can check the output of several
        // calls together.
        return Follow::submitStop(api, "83", Color(false), printer_, TEXTS, err_);
    }

    const Follow::StopTexts TEXTS{"Completing {1} running task ...",
                                  "Completing {1} running tasks ...", "No pending tasks"};

    fs::path dir_;
    std::string token_file_;
    tarvik::test::LocalService service_{{"vandrel"}};
    RecordingPrinter printer_;
    std::ostringstream err_;
};

TEST_F(StopTest, AnAcceptedStopReportsTheRunningCountWithTheGivenTexts)
{
    struct Case {
        const char* stop;
        const char* line;
    };
    // The running count chooses the singular text, the plural text or the none text. A reply
    // without a count gives the none text.
    const Case cases[] = {
        {R"({"running":2})", "Completing 2 running tasks ..."},
        {R"({"running":1})", "Completing 1 running task ..."},
        {R"({"running":0})", "No pending tasks"},
        {R"({"reply":{}})", "No pending tasks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        stopConfiguration(c.stop);
        RecordingPrinter printer;
        client api(service_.url(), service_.ca_file(), token_file_);
        std::ostringstream err;
        EXPECT_TRUE(Follow::submitStop(api, "83", Color(false), printer, TEXTS, err));
        EXPECT_EQ(printer.text(), std::string("Stopping job 83 ...\n") + c.line + "\n");
        EXPECT_EQ(err.str(), "");
    }
    const auto log = service_.request_log();
    // One request per case. The first is checked for the stop path and the job in its body.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[0].find(R"("path": "/vandrel/v1/command/stop")"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(R"("body": "{\"job\":\"83\"}")"), std::string::npos) << log[0];
}

TEST_F(StopTest, ACountBelowZeroIsCompletingOnlyWhereTheTextsSaySo)
{
    Follow::StopTexts positive = TEXTS;
    // With completing_only_above_zero set, a count of -1 gives the none text. Without it, -1 takes
    // the plural text.
    positive.completing_only_above_zero = true;
    struct Case {
        const Follow::StopTexts* texts;
        const char* line;
    };
    const Case cases[] = {
        {&TEXTS, "Completing -1 running tasks ..."},
        {&positive, "No pending tasks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        stopConfiguration(R"({"running":-1})");
        RecordingPrinter printer;
        client api(service_.url(), service_.ca_file(), token_file_);
        EXPECT_TRUE(Follow::submitStop(api, "83", Color(false), printer, *c.texts, err_));
        EXPECT_EQ(printer.text(), std::string("Stopping job 83 ...\n") + c.line + "\n");
    }
    EXPECT_EQ(err_.str(), "");
}

TEST_F(StopTest, ARefusedOrUnsentStopIsReportedOnStandardError)
{
    stopConfiguration(R"({"refuse":1})");
    // A refused stop and a stop that cannot be sent both return false. Each prints "Stopping job
    // 83 ..." first and then the same retry message on standard error.
    EXPECT_FALSE(stop(service_.url()));
    // Nothing listens on port 1 of the loopback address.
    EXPECT_FALSE(stop("https://127.0.0.1:1"));
    EXPECT_EQ(printer_.text(), "Stopping job 83 ...\nStopping job 83 ...\n");
    EXPECT_EQ(err_.str(),
              "Failed to contact server. Could not stop job. Trying again ...\n"
              "Failed to contact server. Could not stop job. Trying again ...\n");
}

}  // namespace
}  // namespace DeployerClient
