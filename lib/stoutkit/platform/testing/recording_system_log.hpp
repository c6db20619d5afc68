#pragma once

// A system log for tests: it records what is opened, written and closed, and can refuse the
// registration or every write with a given error code. Constructing it installs it as the
// current system log; destroying it puts the previous one back.

#include "lib/stoutkit/platform/system_log.hpp"

#include <string>
#include <vector>

namespace stoutkit { namespace platform { namespace testing {

class recording_system_log : public system_log {
public:
    struct record {
        priority level;
        std::string message;
        bool operator==(const record& other) const
        {
            return level == other.level && message == other.message;
        }
    };

    recording_system_log() : previous_(set_system_log(this)) {}
    ~recording_system_log() override { set_system_log(previous_); }

    recording_system_log(const recording_system_log&) = delete;
    recording_system_log& operator=(const recording_system_log&) = delete;

    bool open(const std::string& source, unsigned long& error) override
    {
        if (open_error != 0) {
            error = open_error;
            return false;
        }
        sources.push_back(source);
        is_open = true;
        return true;
    }

    bool write(priority level, const std::string& message, unsigned long& error) override
    {
        if (write_error != 0) {
            error = write_error;
            return false;
        }
        records.push_back({level, message});
        return true;
    }

    void close() override
    {
        ++closes;
        is_open = false;
    }

    unsigned long open_error = 0;   // not 0: open() refuses with this code
    unsigned long write_error = 0;  // not 0: write() fails with this code
    std::vector<std::string> sources;
    std::vector<record> records;
    bool is_open = false;
    int closes = 0;

private:
    system_log* previous_;
};

}}}  // namespace stoutkit::platform::testing
