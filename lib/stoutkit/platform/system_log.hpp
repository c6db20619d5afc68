#pragma once

// The system's own log, where a Windows program writes to the event log. On POSIX this is
// syslog(3). Tests swap in a fake (see testing/recording_system_log.hpp) to see the records
// or to have the registration refused.

#include <string>

namespace stoutkit { namespace platform {

class system_log {
public:
    enum class priority { debug, info, warning, error, critical };

    virtual ~system_log() = default;
    // Opens the log under the source name `source`. False with the error code in `error` when
    // the log refuses (the POSIX log never does).
    virtual bool open(const std::string& source, unsigned long& error) = 0;
    // Writes one message. False with the error code in `error` when it was not written.
    // Works without open() too, under the program's name.
    virtual bool write(priority level, const std::string& message, unsigned long& error) = 0;
    // Closes what open() opened; harmless when nothing is open.
    virtual void close() = 0;
};

// The current system log (syslog by default).
system_log& get_system_log();

// Swaps in a fake (nullptr = the real one); returns the previous one (never nullptr).
system_log* set_system_log(system_log* replacement);

}}  // namespace stoutkit::platform
