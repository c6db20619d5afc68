/*
 * Implements the console interface for POSIX terminals by turning Windows-layout attribute words
 * (colour bits plus intensity and background fields) into ANSI SGR escape sequences and writing
 * them straight to the file descriptor. posix_console remembers, per descriptor, whether it is a
 * terminal and which attribute word was last set; calls on a descriptor that is not a terminal
 * fail and write nothing. get_console returns the console installed by set_console, or a
 * process-wide posix_console when none is installed. guard_standard_descriptors reopens
 * descriptors 0 to 2 on /dev/null when they are closed.
 */
#include "lib/stoutkit/platform/console.hpp"

#include "lib/stoutkit/platform/posix_console.hpp"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace stoutkit { namespace platform {

namespace {

// Windows orders the colour bits blue, green, red; ANSI colour indexes order them red, green, blue.
int colour_index(unsigned bits)
{
    // For example, bits 0x3 (blue and green in Windows order) give 4 | 2 = 6.
    return ((bits & 0x4) ? 1 : 0) | ((bits & 0x2) ? 2 : 0) | ((bits & 0x1) ? 4 : 0);
}

bool write_all(int fd, const std::string& text)
{
    // Loops until everything is written because write may accept only part of the text; EINTR is
    // retried, and any other error returns false with part of the text possibly already written.
    std::string::size_type done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::string::size_type>(n);
    }
    return true;
}

console*& installed()
{
    // The replacement is not owned; set_console only stores the pointer.
    static console* replacement = nullptr;
    return replacement;
}

posix_console& real_console()
{
    // Created on first use and shared by every caller that has no replacement installed.
    static posix_console instance;
    return instance;
}

}  // namespace

unsigned short posix_console::current(int fd) const
{
    auto it = current_.find(fd);
    // A descriptor that has never been set reports initial_attributes.
    return it == current_.end() ? initial_attributes : it->second;
}

bool posix_console::terminal(int fd)
{
    auto it = terminal_.find(fd);
    if (it == terminal_.end()) {
        // isatty is asked once per descriptor; the cached answer is used from then on.
        it = terminal_.emplace(fd, is_terminal(fd)).first;
    }
    return it->second;
}

bool posix_console::get_text_attributes(int fd, unsigned short& attributes)
{
    if (!terminal(fd)) {
        return false;
    }
    attributes = current(fd);
    return true;
}

bool posix_console::set_text_attributes(int fd, unsigned short attributes)
{
    if (!terminal(fd)) {
        return false;
    }
    bool written = write_all(fd, sgr_sequence(current(fd), attributes));
    // Recorded even when the write fails, so the next sequence is computed from the requested
    // attributes.
    current_[fd] = attributes;
    return written;
}

std::string posix_console::sgr_sequence(unsigned short previous, unsigned short next)
{
    if (next == initial_attributes) {
        // Going back to the initial attributes resets everything instead of naming colours.
        return "\x1b[0m";
    }
    std::string sequence = "\x1b[";
    int base = (next & foreground_intensity) ? 90 : 30;
    // A foreground colour is always emitted; for example, colour bits 0x1 without intensity give
    // 30 + 4 = 34.
    sequence += std::to_string(base + colour_index(next & 0x7));
    if (next & background_mask) {
        int background_base = (next & background_intensity) ? 100 : 40;
        sequence += ";" + std::to_string(background_base + colour_index((next >> 4) & 0x7));
    } else if (previous & background_mask) {
        // 49 restores the default background when the previous word had one and the new word has
        // none.
        sequence += ";49";
    }
    sequence += "m";
    return sequence;
}

console& get_console()
{
    console* replacement = installed();
    return replacement ? *replacement : real_console();
}

console* set_console(console* replacement)
{
    // Returns the console in effect before the change, the real one when nothing was installed;
    // passing nullptr later returns get_console to the real console.
    console* previous = &get_console();
    installed() = replacement;
    return previous;
}

bool is_terminal(int fd)
{
    return ::isatty(fd) == 1;
}

bool guard_standard_descriptors()
{
    bool guarded = true;
    // In order: open() takes the lowest free descriptor, which is then the closed one.
    for (int fd = 0; fd <= 2; ++fd) {
        // Only a descriptor for which fcntl fails with EBADF is closed; any other result leaves it
        // alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int stand_in = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (stand_in < 0) {
            guarded = false;
        } else if (stand_in != fd) {
            // The result turns false when any open or dup2 fails, but the remaining descriptors
            // are still handled.
            guarded = ::dup2(stand_in, fd) == fd && guarded;
            ::close(stand_in);
        }
    }
    return guarded;
}

}}  // namespace stoutkit::platform
