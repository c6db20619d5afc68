#include "lib/src/signal_latch.hpp"

#include <boost/asio/error.hpp>

#include <csignal>

namespace DeployerClient {

SignalLatch::SignalLatch() : signals_(io_context_, SIGINT, SIGTERM)
{
    signals_.async_wait([this](const boost::system::error_code& error, int signal) {
        stop_handler(error, signal);
    });
}

// The signal set is destroyed before the event loop (member order): its wait is
// cancelled and the default dispositions come back.
SignalLatch::~SignalLatch() = default;

bool SignalLatch::stopped()
{
    if (!stopped_) {
        io_context_.poll();
    }
    return stopped_;
}

bool SignalLatch::killed()
{
    if (!killed_) {
        io_context_.poll();
    }
    return killed_;
}

void SignalLatch::stop_handler(const boost::system::error_code& error, int /*signal*/)
{
    if (error == boost::asio::error::operation_aborted) {
        return;
    }
    stopped_ = true;
    signals_.async_wait([this](const boost::system::error_code& next_error, int signal) {
        kill_handler(next_error, signal);
    });
}

void SignalLatch::kill_handler(const boost::system::error_code& error, int /*signal*/)
{
    if (error == boost::asio::error::operation_aborted) {
        return;
    }
    // No new wait: later signals are still taken by the set but change nothing.
    killed_ = true;
}

}  // namespace DeployerClient
