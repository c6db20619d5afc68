#pragma once

// Console text attributes. The tools and the logging sink colour their output by setting
// the attribute word of the console behind a stream, the way a Windows console works; on
// POSIX the word is turned into SGR escape sequences written straight to the terminal.
// Tests swap in a fake (see testing/recording_console.hpp).

namespace stoutkit { namespace platform {

// A console "handle" is a file descriptor.
constexpr int stdout_handle = 1;
constexpr int stderr_handle = 2;

// Attribute word bits (the Windows console layout).
constexpr unsigned short foreground_blue = 0x01;
constexpr unsigned short foreground_green = 0x02;
constexpr unsigned short foreground_red = 0x04;
constexpr unsigned short foreground_intensity = 0x08;
constexpr unsigned short background_blue = 0x10;
constexpr unsigned short background_green = 0x20;
constexpr unsigned short background_red = 0x40;
constexpr unsigned short background_intensity = 0x80;
constexpr unsigned short background_mask = 0xF0;

class console {
public:
    virtual ~console() = default;
    // Current text attributes of the console behind fd (Windows attribute word: FOREGROUND_BLUE 1,
    // GREEN 2, RED 4, INTENSITY 8, BACKGROUND_* 0x10..0x80). False when fd is not a terminal.
    virtual bool get_text_attributes(int fd, unsigned short& attributes) = 0;
    // Sets them. False (and nothing written) when fd is not a terminal.
    virtual bool set_text_attributes(int fd, unsigned short attributes) = 0;
};

// The current console (the POSIX one by default).
console& get_console();

// Swaps in a fake (nullptr = the real one); returns the previous one (never nullptr).
console* set_console(console* replacement);

// Whether fd is a terminal (isatty).
bool is_terminal(int fd);

// Gives each of the standard descriptors 0, 1 and 2 that is closed a stand-in that cannot be
// used in its direction (the null device opened for writing on 0, for reading on 1 and 2),
// so that a file or connection opened later never takes the place of a standard stream,
// and writing to a closed standard output still fails (EBADF). Call before anything is
// opened. Returns false when a stand-in could not be made.
bool guard_standard_descriptors();

}}  // namespace stoutkit::platform
