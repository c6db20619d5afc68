#include "lib/src/standard_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace DeployerClient {
namespace {

// An output device with room for `room` characters. A write beyond it fails with errno
// `write_error` (0: a failure that sets no errno); a flush fails with `flush_error` when
// that is not 0.
class Device : public std::streambuf {
public:
    Device(std::size_t room, int write_error, int flush_error = 0)
        : room_(room), write_error_(write_error), flush_error_(flush_error)
    {
    }

    std::string written;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char text = traits_type::to_char_type(c);
        return xsputn(&text, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const auto taken = std::min<std::streamsize>(
            n, static_cast<std::streamsize>(room_ - std::min(room_, written.size())));
        written.append(s, static_cast<std::size_t>(taken));
        if (taken < n) {
            errno = write_error_;
        }
        return taken;
    }

    int sync() override
    {
        if (flush_error_ != 0) {
            errno = flush_error_;
            return -1;
        }
        return 0;
    }

private:
    std::size_t room_;
    int write_error_;
    int flush_error_;
};

TEST(OutputWatch, PassesEverythingOnAndLeavesErrnoAloneWhileWritesSucceed)
{
    Device device(1000, ENOSPC);
    OutputWatch watch(device);
    std::ostream out(&watch);
    errno = EINTR;
    out << "text " << 12 << '\n' << std::flush;
    out.put('!');
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(device.written, "text 12\n!");
    EXPECT_EQ(watch.error(), 0);

    std::ostringstream err;
    EXPECT_EQ(finishOutput(out, err, 7), 7);
    EXPECT_EQ(err.str(), "");
}

TEST(OutputWatch, LostOutputTurnsEveryExitCodeIntoOne)
{
    struct Case {
        const char* name;
        std::size_t room;
        int write_error;
        int flush_error;
        const char* written;
        const char* reason;
    };
    const Case cases[] = {
        {"full device", 4, ENOSPC, 0, "some", "No space left on device"},
        {"only the flush fails", 100, 0, EBADF, "some text\nafter the failure",
         "Bad file descriptor"},
        // The first failure is the cause, not the failed flush that follows from it.
        {"write then flush", 2, EPIPE, EBADF, "so", "Broken pipe"},
        {"no errno", 0, 0, 0, "", "Input/output error"},
    };
    for (const auto& c : cases) {
        for (int code : {0, 2, 130}) {
            SCOPED_TRACE(std::string(c.name) + ", exit code " + std::to_string(code));
            Device device(c.room, c.write_error, c.flush_error);
            OutputWatch watch(device);
            std::ostream out(&watch);
            out << "some text\n";
            out << "after the failure";

            std::ostringstream err;
            EXPECT_EQ(finishOutput(out, err, code), 1);
            EXPECT_EQ(err.str(), std::string("error writing to standard output: ") + c.reason + "\n");
            EXPECT_EQ(device.written, c.written);
        }
    }
}

TEST(OutputWatch, WithoutAWatchTheFailingFlushNamesTheCause)
{
    Device flushing(100, 0, EBADF);
    std::ostream out(&flushing);
    out << "text";
    std::ostringstream err;
    EXPECT_EQ(finishOutput(out, err, 0), 1);
    EXPECT_EQ(err.str(), "error writing to standard output: Bad file descriptor\n");

    // A stream that failed earlier, with nothing left to flush: no cause is known.
    Device full(0, ENOSPC);
    std::ostream failed(&full);
    failed << "text";
    err.str("");
    EXPECT_EQ(finishOutput(failed, err, 0), 1);
    EXPECT_EQ(err.str(), "error writing to standard output: Input/output error\n");
}

// The process's own standard output, in a child process: /dev/full refuses every write.
void standardOutputOnAFullDevice()
{
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, STDOUT_FILENO) != STDOUT_FILENO) {
        std::_Exit(99);
    }
    ::close(full);
}

TEST(StandardOutputDeathTest, EveryExitPathReportsLostOutput)
{
    // Through the C++ stream, on a path that ends the process from inside.
    EXPECT_EXIT(
        {
            standardOutputOnAFullDevice();
            watchStandardOutput();
            std::cout << "lost" << std::endl;
            std::cout << "also lost\n";
            exitProgram(130);
        },
        ::testing::ExitedWithCode(1),
        "^error writing to standard output: No space left on device\n$");

    // Through the C library's stream only.
    EXPECT_EXIT(
        {
            standardOutputOnAFullDevice();
            watchStandardOutput();
            std::fputs("lost\n", stdout);
            std::exit(finishStandardOutput(0));
        },
        ::testing::ExitedWithCode(1),
        "^error writing to standard output: No space left on device\n$");

    // A closed standard output: its stand-in refuses writes as the closed descriptor would.
    EXPECT_EXIT(
        {
            ::close(STDOUT_FILENO);
            watchStandardOutput();
            std::cout << "lost" << std::endl;
            exitProgram(0);
        },
        ::testing::ExitedWithCode(1), "^error writing to standard output: Bad file descriptor\n$");

    // Output that was written leaves the exit code alone.
    EXPECT_EXIT(
        {
            watchStandardOutput();
            std::cout << "written" << std::endl;
            exitProgram(130);
        },
        ::testing::ExitedWithCode(130), "^$");
}

}  // namespace
}  // namespace DeployerClient
