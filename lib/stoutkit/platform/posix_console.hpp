#pragma once

#include "lib/stoutkit/platform/console.hpp"

#include <map>
#include <string>

namespace stoutkit { namespace platform {

// The console of a POSIX terminal. A terminal cannot be asked for its colours, so the first
// read of a descriptor reports grey on black (0x07) and from then on the console remembers
// the word last set. Setting a word writes its SGR sequence straight to the descriptor (the
// caller flushes its stream first); setting 0x07 writes the reset sequence ESC[0m, so the
// terminal's own colours come back. A descriptor that is not a terminal fails both calls and
// is never written to, so redirected output stays plain text. Whether a descriptor is a
// terminal is asked once and remembered with its word: coloured output asks for every
// coloured text, and a job's details can hold hundreds of thousands of them.
class posix_console : public console {
public:
    static constexpr unsigned short initial_attributes = 0x07;

    bool get_text_attributes(int fd, unsigned short& attributes) override;
    bool set_text_attributes(int fd, unsigned short attributes) override;

    // The escape sequence that changes a terminal from the word `previous` to `next`:
    // ESC[0m for 0x07; otherwise the foreground (30-37, or 90-97 with the intensity bit) and,
    // when `next` has background bits, the background (40-47, or 100-107). A word without
    // background bits leaves the terminal's own background, so when `previous` had one the
    // sequence also selects the default background (49).
    static std::string sgr_sequence(unsigned short previous, unsigned short next);

private:
    unsigned short current(int fd) const;
    bool terminal(int fd);

    std::map<int, unsigned short> current_;
    std::map<int, bool> terminal_;
};

}}  // namespace stoutkit::platform
