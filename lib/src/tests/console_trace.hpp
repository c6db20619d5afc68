#pragma once

// One text that records, in order, everything written to a stream, every flush of it
// and every attribute change of the standard output console, so a test can see exactly
// which bytes a colour covers: "<flush><0C>failed<flush><07>".
//
// Constructing it installs it as the current console; destroying it puts the previous
// one back. `initial` is the word a first read reports (0x07: grey on black).

#include "lib/stoutkit/platform/console.hpp"

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace DeployerClient { namespace testing {

class console_trace : private std::streambuf, public stoutkit::platform::console {
public:
    explicit console_trace(unsigned short initial = 0x07)
        : stream(this), word_(initial), previous_(stoutkit::platform::set_console(this))
    {
    }
    ~console_trace() override { stoutkit::platform::set_console(previous_); }

    console_trace(const console_trace&) = delete;
    console_trace& operator=(const console_trace&) = delete;

    bool get_text_attributes(int fd, unsigned short& attributes) override
    {
        if (fd != stoutkit::platform::stdout_handle) {
            return false;
        }
        attributes = word_;
        return true;
    }

    bool set_text_attributes(int fd, unsigned short attributes) override
    {
        if (fd != stoutkit::platform::stdout_handle) {
            return false;
        }
        char mark[8];
        std::snprintf(mark, sizeof mark, "<%02X>", attributes);
        trace += mark;
        word_ = attributes;
        return true;
    }

    // Everything recorded so far.
    std::string trace;
    // Written without a buffer, so the trace shows writes where they happen.
    std::ostream stream;

private:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            trace += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        trace.append(s, static_cast<size_t>(n));
        return n;
    }
    int sync() override
    {
        trace += "<flush>";
        return 0;
    }

    unsigned short word_;
    stoutkit::platform::console* previous_;
};

}}  // namespace DeployerClient::testing
