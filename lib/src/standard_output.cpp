#include "lib/src/standard_output.hpp"

#include "lib/stoutkit/locale/locale.hpp"
#include "lib/stoutkit/platform/console.hpp"
#include "lib/stoutkit/platform/system.hpp"

#include <boost/nowide/iostream.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace DeployerClient {

namespace {

// The stream's own buffer behind a watch, for the whole process. The stream gets its
// buffer back before the watch goes, so that the flush of the standard streams at the very
// end of the process still has a buffer to go to.
class StreamWatch {
public:
    explicit StreamWatch(std::ostream& stream)
        : stream_(stream), own_(stream.rdbuf()), watch_(*own_)
    {
        stream_.rdbuf(&watch_);
    }
    ~StreamWatch()
    {
        if (stream_.rdbuf() == &watch_) {
            stream_.rdbuf(own_);
        }
    }
    StreamWatch(const StreamWatch&) = delete;
    StreamWatch& operator=(const StreamWatch&) = delete;

private:
    std::ostream& stream_;
    std::streambuf* own_;
    OutputWatch watch_;
};

// The error number of output lost on `out`, 0 when all of it was written.
int lostOutput(std::ostream& out)
{
    auto* watch = dynamic_cast<OutputWatch*>(out.rdbuf());
    if (out.good()) {
        const int saved = errno;
        errno = 0;
        out.flush();
        const int flush_error = errno;
        errno = saved;
        if (out.bad() && watch == nullptr) {
            return flush_error != 0 ? flush_error : EIO;
        }
    }
    if (watch != nullptr && watch->error() != 0) {
        return watch->error();
    }
    return out.fail() ? EIO : 0;
}

int report(int error, std::ostream& err, int code)
{
    if (error == 0) {
        return code;
    }
    err << stoutkit::locale::format("error writing to standard output: {1}",
                                    stoutkit::platform::errno_text(error))
        << std::endl;
    return 1;
}

}  // namespace

OutputWatch::OutputWatch(std::streambuf& target) : target_(target) {}

OutputWatch::int_type OutputWatch::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const int saved = errno;
    errno = 0;
    const int_type result = target_.sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(result, traits_type::eof())) {
        record(errno);
    } else {
        errno = saved;
    }
    return result;
}

std::streamsize OutputWatch::xsputn(const char* s, std::streamsize n)
{
    const int saved = errno;
    errno = 0;
    const std::streamsize written = target_.sputn(s, n);
    if (written < n) {
        record(errno);
    } else {
        errno = saved;
    }
    return written;
}

int OutputWatch::sync()
{
    const int saved = errno;
    errno = 0;
    const int result = target_.pubsync();
    if (result != 0) {
        record(errno);
    } else {
        errno = saved;
    }
    return result;
}

void OutputWatch::record(int saved_errno)
{
    // The first failure is the cause; what fails after it only follows from it.
    if (error_ == 0) {
        error_ = saved_errno != 0 ? saved_errno : EIO;
    }
}

int finishOutput(std::ostream& out, std::ostream& err, int code)
{
    return report(lostOutput(out), err, code);
}

void watchStandardOutput()
{
    stoutkit::platform::guard_standard_descriptors();
    static StreamWatch watch(boost::nowide::cout);
}

int finishStandardOutput(int code)
{
    int error = lostOutput(boost::nowide::cout);
    if (error == 0) {
        // Whatever reached the C library's stream without going through the C++ one.
        errno = 0;
        if (std::fflush(stdout) != 0) {
            error = errno != 0 ? errno : EIO;
        } else if (std::ferror(stdout) != 0) {
            error = EIO;
        }
    }
    return report(error, boost::nowide::cerr, code);
}

void exitProgram(int code)
{
    const int exit_code = finishStandardOutput(code);
    boost::nowide::cerr.flush();
    std::exit(exit_code);
}

}  // namespace DeployerClient
