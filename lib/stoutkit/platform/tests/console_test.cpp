/*
 * Tests the POSIX console against real pseudo-terminals and pipes, and also tests the recording
 * fake and the standard-descriptor guard. pty_pair opens a terminal whose output can be read back
 * from its master side, so the escape sequences that posix_console writes are compared byte for
 * byte. The guard tests close or replace the process's own standard streams, so they run in
 * EXPECT_EXIT children and report each failed step with its own exit code.
 */
#include "lib/stoutkit/platform/console.hpp"

#include "lib/stoutkit/platform/posix_console.hpp"
#include "lib/stoutkit/platform/testing/recording_console.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace stoutkit { namespace platform {

namespace {

// A pseudo-terminal: the slave side is a terminal the console can write to, the master side
// shows the bytes written.
struct pty_pair {
    int master = -1;
    int slave = -1;

    pty_pair()
    {
        // On failure both ends become -1, which the tests check with ASSERT_GE before using the
        // slave.
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            master = slave = -1;
        }
    }
    ~pty_pair()
    {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }

    // Reads whatever the slave side has produced so far; a 100 ms poll with no data ends the loop,
    // so draining after each set returns just that set's sequence.
    std::string drain() const
    {
        std::string text;
        pollfd fds{master, POLLIN, 0};
        while (::poll(&fds, 1, 100) == 1 && (fds.revents & POLLIN)) {
            char buffer[256];
            ssize_t n = ::read(master, buffer, sizeof buffer);
            // Zero or an error from the master ends the drain with what was read so far.
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
};

}  // namespace

TEST(posix_console, sgr_sequences)
{
    struct {
        unsigned short previous;
        unsigned short next;
        const char* expected;
    } const cases[] = {
            {0x07, 0x07, "\x1b[0m"},       // the word first read: the terminal's own colours
            {0x0C, 0x07, "\x1b[0m"},
            {0x07, 0x0C, "\x1b[91m"},      // bright red
            {0x07, 0x0E, "\x1b[93m"},      // bright yellow
            {0x07, 0x0A, "\x1b[92m"},      // bright green
            {0x07, 0x0B, "\x1b[96m"},      // bright cyan
            {0x07, 0x0D, "\x1b[95m"},      // bright magenta
            {0x07, 0x09, "\x1b[94m"},      // bright blue
            {0x07, 0x08, "\x1b[90m"},      // grey
            {0x07, 0x03, "\x1b[36m"},      // cyan
            {0x07, 0x04, "\x1b[31m"},      // red
            {0x07, 0x06, "\x1b[33m"},      // yellow
            {0x07, 0x00, "\x1b[30m"},
            {0x07, 0x1C, "\x1b[91;44m"},   // bright red on blue
            {0x07, 0xCF, "\x1b[97;101m"},  // bright white on bright red
            {0x1C, 0x0C, "\x1b[91;49m"},   // the background goes back to the terminal's own
    };
    // Each case is traced by its next word, so a failure names the word whose sequence differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        // For instance 0x1C: the foreground bits 0x0C are red plus intensity, giving 91, and the
        // background bit 0x10 is blue, giving 44.
        EXPECT_EQ(posix_console::sgr_sequence(c.previous, c.next), c.expected);
    }
}

TEST(posix_console, writes_sequences_to_a_terminal_and_remembers_the_word)
{
    pty_pair pty;
    ASSERT_GE(pty.slave, 0);
    posix_console console;

    unsigned short word = 0;
    ASSERT_TRUE(console.get_text_attributes(pty.slave, word));
    // A first read reports grey on black, because the terminal is never asked.
    EXPECT_EQ(word, 0x07);

    ASSERT_TRUE(console.set_text_attributes(pty.slave, 0x1C));
    EXPECT_EQ(pty.drain(), "\x1b[91;44m");
    // The word read back is the one last set, remembered by the console.
    ASSERT_TRUE(console.get_text_attributes(pty.slave, word));
    EXPECT_EQ(word, 0x1C);

    ASSERT_TRUE(console.set_text_attributes(pty.slave, 0x0E));
    // 0x0E has no background bits but the previous word 0x1C had blue, so the default background
    // 49 follows bright yellow 93.
    EXPECT_EQ(pty.drain(), "\x1b[93;49m");

    ASSERT_TRUE(console.set_text_attributes(pty.slave, 0x07));
    // Setting 0x07 writes the reset rather than 37, giving the terminal its own colours back.
    EXPECT_EQ(pty.drain(), "\x1b[0m");
}

TEST(posix_console, asks_once_per_descriptor_whether_it_is_a_terminal)
{
    // Coloured output asks before every coloured text; the answer for a descriptor is kept.
    pty_pair pty;
    ASSERT_GE(pty.slave, 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_console console;

    unsigned short word = 0;
    ASSERT_TRUE(console.get_text_attributes(pty.slave, word));
    // The descriptor changes after the first call, so the set below still counts it as a terminal
    // because the answer was cached, and it writes into the pipe.
    ASSERT_EQ(::dup2(fds[1], pty.slave), pty.slave);  // the descriptor is now a pipe
    EXPECT_TRUE(console.set_text_attributes(pty.slave, 0x0C));

    char text[8] = {};
    // The five bytes are ESC, '[', '9', '1' and 'm'.
    EXPECT_EQ(::read(fds[0], text, sizeof text - 1), 5);
    EXPECT_STREQ(text, "\x1b[91m");
    ::close(fds[0]);
    ::close(fds[1]);

    // A console of its own asks afresh.
    posix_console other;
    // The cache belongs to one console object, so a new one asks again, sees the pipe and fails.
    EXPECT_FALSE(other.get_text_attributes(pty.slave, word));
}

TEST(posix_console, fails_and_writes_nothing_when_not_a_terminal)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_console console;

    // The word starts at 0x55 to show that a failed read leaves it untouched.
    unsigned short word = 0x55;
    EXPECT_FALSE(console.get_text_attributes(fds[1], word));
    EXPECT_EQ(word, 0x55);
    EXPECT_FALSE(console.set_text_attributes(fds[1], 0x0C));
    EXPECT_FALSE(is_terminal(fds[1]));

    ::close(fds[1]);
    char byte;
    // read returning 0 after the write end is closed means end of file, so nothing was written
    // into the pipe.
    EXPECT_EQ(::read(fds[0], &byte, 1), 0);
    ::close(fds[0]);
}

TEST(recording_console, installs_itself_and_records_calls)
{
    // The current console is remembered so the test can check that it comes back when the fake's
    // scope ends.
    console* real = &get_console();
    {
        // 0x17 is what the fake reports for a descriptor that has not been set yet.
        testing::recording_console fake{0x17};
        EXPECT_EQ(&get_console(), &fake);

        unsigned short word = 0;
        ASSERT_TRUE(get_console().get_text_attributes(stdout_handle, word));
        EXPECT_EQ(word, 0x17);
        ASSERT_TRUE(get_console().set_text_attributes(stderr_handle, 0x1C));
        ASSERT_TRUE(get_console().get_text_attributes(stderr_handle, word));
        EXPECT_EQ(word, 0x1C);

        using op = testing::recording_console::operation;
        // The read of stderr reports 0x1C, the word just set, rather than the initial 0x17.
        EXPECT_EQ(fake.calls, (std::vector<testing::recording_console::call>{
                                                            {op::get, stdout_handle, 0x17},
                                                            {op::set, stderr_handle, 0x1C},
                                                            {op::get, stderr_handle, 0x1C}}));
        EXPECT_EQ(fake.set_words(stderr_handle), (std::vector<unsigned short>{0x1C}));
    }
    EXPECT_EQ(&get_console(), real);
}

TEST(recording_console, not_a_terminal_fails_every_call)
{
    testing::recording_console fake{0x07, false};
    unsigned short word = 0x55;
    EXPECT_FALSE(get_console().get_text_attributes(stdout_handle, word));
    EXPECT_EQ(word, 0x55);
    EXPECT_FALSE(get_console().set_text_attributes(stdout_handle, 0x0C));
    // Both calls are recorded even though both fail.
    EXPECT_EQ(fake.calls.size(), 2u);
}

// In a child process: the test closes the process's own standard descriptors.
TEST(standard_descriptors_death_test, closed_ones_get_stand_ins_that_cannot_be_used)
{
    // The body runs in a child process, so closing descriptors 0 to 2 does not touch the test
    // runner; each failing check exits with a distinct code.
    EXPECT_EXIT(
        {
            ::close(0);
            ::close(1);
            ::close(2);
            if (!guard_standard_descriptors()) std::_Exit(2);
            for (int fd = 0; fd <= 2; ++fd) {
                if (::fcntl(fd, F_GETFD) == -1) std::_Exit(3);
            }
            char byte = 0;
            errno = 0;
            if (::read(0, &byte, 1) != -1 || errno != EBADF) std::_Exit(4);
            for (int fd = 1; fd <= 2; ++fd) {
                errno = 0;
                // Descriptors 1 and 2 are opened for reading only, so writing to them fails with
                // EBADF, as it would on a closed descriptor.
                if (::write(fd, "x", 1) != -1 || errno != EBADF) std::_Exit(5);
            }
            // A file opened now never becomes a standard stream.
            if (::open("/dev/null", O_RDONLY) <= 2) std::_Exit(6);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(standard_descriptors_death_test, open_ones_stay_as_they_are)
{
    // Standard output is pointed at a pipe before the guard runs; the byte written afterwards must
    // reach the pipe's read end, which shows the guard left it alone.
    EXPECT_EXIT(
        {
            int pipe_fds[2];
            if (::pipe(pipe_fds) != 0 || ::dup2(pipe_fds[1], 1) != 1) std::_Exit(2);
            if (!guard_standard_descriptors()) std::_Exit(3);
            if (::write(1, "x", 1) != 1) std::_Exit(4);
            char byte = 0;
            if (::read(pipe_fds[0], &byte, 1) != 1 || byte != 'x') std::_Exit(5);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}}  // namespace stoutkit::platform
