#pragma once

// A console for tests: it records every call and keeps one attribute word per descriptor.
// Constructing it installs it as the current console; destroying it puts the previous one
// back.
//
//   stoutkit::platform::testing::recording_console console{0x17};  // blue background
//   ... code under test ...
//   EXPECT_EQ(console.set_words(stoutkit::platform::stdout_handle), (std::vector<unsigned short>{0x1C, 0x17}));

#include "lib/stoutkit/platform/console.hpp"

#include <map>
#include <vector>

namespace stoutkit { namespace platform { namespace testing {

class recording_console : public console {
public:
    enum class operation { get, set };
    struct call {
        operation op;
        int fd;
        unsigned short word;  // the word read (0 when the read failed) or the word given to set
        bool operator==(const call& other) const
        {
            return op == other.op && fd == other.fd && word == other.word;
        }
    };

    // `initial`: what a first read of any descriptor reports; `terminal`: the answer for every
    // descriptor (false: every call fails, as on redirected output).
    explicit recording_console(unsigned short initial = 0x07, bool terminal = true)
        : initial_(initial), terminal_(terminal), previous_(set_console(this))
    {
    }

    ~recording_console() override { set_console(previous_); }

    recording_console(const recording_console&) = delete;
    recording_console& operator=(const recording_console&) = delete;

    bool get_text_attributes(int fd, unsigned short& attributes) override
    {
        if (!terminal_) {
            calls.push_back({operation::get, fd, 0});
            return false;
        }
        attributes = word(fd);
        calls.push_back({operation::get, fd, attributes});
        return true;
    }

    bool set_text_attributes(int fd, unsigned short attributes) override
    {
        calls.push_back({operation::set, fd, attributes});
        if (!terminal_) {
            return false;
        }
        words_[fd] = attributes;
        return true;
    }

    // The current word of a descriptor.
    unsigned short word(int fd) const
    {
        auto it = words_.find(fd);
        return it == words_.end() ? initial_ : it->second;
    }

    // The words set on a descriptor, in order.
    std::vector<unsigned short> set_words(int fd) const
    {
        std::vector<unsigned short> result;
        for (const auto& c : calls) {
            if (c.op == operation::set && c.fd == fd) {
                result.push_back(c.word);
            }
        }
        return result;
    }

    std::vector<call> calls;

private:
    unsigned short initial_;
    bool terminal_;
    console* previous_;
    std::map<int, unsigned short> words_;
};

}}}  // namespace stoutkit::platform::testing
