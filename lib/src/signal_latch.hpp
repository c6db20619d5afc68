#pragma once

// Notices interrupt and termination signals (SIGINT, SIGTERM) without a thread and
// without interrupting the request in progress. The first signal makes the latch
// "stopped", a second one "killed". While a latch exists these signals no longer end the
// process; a signal that arrives while the program is blocked is recorded and handled at
// the next call of stopped() or killed(), which poll the latch's own event loop on the
// calling thread. There is no way back: a new latch starts afresh.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/system/error_code.hpp>

namespace DeployerClient {

class SignalLatch {
public:
    // Takes over SIGINT and SIGTERM and starts waiting for the first one.
    SignalLatch();
    // Gives SIGINT and SIGTERM their default effect back.
    ~SignalLatch();

    SignalLatch(const SignalLatch&) = delete;
    SignalLatch& operator=(const SignalLatch&) = delete;

    // Whether a first signal has arrived; polls only while it has not.
    bool stopped();
    // Whether a second signal has arrived; polls only while it has not.
    bool killed();

private:
    void stop_handler(const boost::system::error_code& error, int signal);
    void kill_handler(const boost::system::error_code& error, int signal);

    bool stopped_ = false;
    bool killed_ = false;
    boost::asio::io_context io_context_;
    boost::asio::signal_set signals_;
};

}  // namespace DeployerClient
