/*
 * Tests for SignalLatch, which takes over SIGINT and SIGTERM while it exists and gives both back
 * their default handling when it is destroyed. stopped() turns true after the first signal and
 * killed() after the second, of either kind. Both are polls, so signals raised earlier are counted
 * at the next call. Every signal here is raised with std::raise inside a latch's lifetime.
 */
#include "lib/src/signal_latch.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace DeployerClient {
namespace {

// Signals are raised only while a latch exists: without one they would end the test.

bool has_default_disposition(int signal)
{
    struct sigaction current {};
    // A null new action makes sigaction only read the current one.
    sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

TEST(SignalLatchTest, WithoutSignalsItStaysWaiting)
{
    SignalLatch latch;
    // Repeated polls with no signal stay false.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(latch.stopped());
        EXPECT_FALSE(latch.killed());
    }
}

TEST(SignalLatchTest, OneSignalStopsButDoesNotKill)
{
    // Either signal alone is a first signal.
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        SignalLatch latch;
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(latch.stopped());
        EXPECT_FALSE(latch.killed());
        EXPECT_TRUE(latch.stopped());
        EXPECT_FALSE(latch.killed());
    }
}

TEST(SignalLatchTest, SecondSignalKills)
{
    SignalLatch latch;
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(latch.stopped());
    EXPECT_FALSE(latch.killed());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(latch.stopped());
    EXPECT_TRUE(latch.killed());
    // Later signals are taken and change nothing.
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(latch.stopped());
    EXPECT_TRUE(latch.killed());
}

TEST(SignalLatchTest, TwoSignalsBeforeAPollAreBothSeenByOnePoll)
{
    // All four orders of two signals are tried.
    const std::vector<std::pair<int, int>> cases = {
        {SIGINT, SIGINT}, {SIGINT, SIGTERM}, {SIGTERM, SIGINT}, {SIGTERM, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.second));
        {
            SignalLatch latch;
            ASSERT_EQ(std::raise(c.first), 0);
            ASSERT_EQ(std::raise(c.second), 0);
            EXPECT_TRUE(latch.stopped());
            EXPECT_TRUE(latch.killed());
        }
        {
            // Asking killed() first runs both handlers the same way.
            SignalLatch latch;
            ASSERT_EQ(std::raise(c.first), 0);
            ASSERT_EQ(std::raise(c.second), 0);
            EXPECT_TRUE(latch.killed());
            EXPECT_TRUE(latch.stopped());
        }
    }
}

TEST(SignalLatchTest, SignalWhileStoppedIsHandledByTheNextKilledPoll)
{
    SignalLatch latch;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(latch.stopped());
    ASSERT_EQ(std::raise(SIGINT), 0);
    // stopped() no longer polls; killed() does.
    EXPECT_TRUE(latch.stopped());
    EXPECT_TRUE(latch.killed());
}

TEST(SignalLatchTest, NewLatchStartsAfreshAndDefaultsComeBackAfterIt)
{
    {
        SignalLatch latch;
        // While the latch exists, neither signal has its default handling.
        EXPECT_FALSE(has_default_disposition(SIGINT));
        EXPECT_FALSE(has_default_disposition(SIGTERM));
        ASSERT_EQ(std::raise(SIGINT), 0);
        ASSERT_EQ(std::raise(SIGINT), 0);
        EXPECT_TRUE(latch.killed());
    }
    // Destroying the latch restores both defaults.
    EXPECT_TRUE(has_default_disposition(SIGINT));
    EXPECT_TRUE(has_default_disposition(SIGTERM));

    SignalLatch fresh;
    // The earlier latch's two signals do not carry over to a new one.
    EXPECT_FALSE(fresh.stopped());
    EXPECT_FALSE(fresh.killed());
}

}  // namespace
}  // namespace DeployerClient
