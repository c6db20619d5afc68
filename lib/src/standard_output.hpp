#pragma once

// Output that could not be written is a failure of the program. When standard output is a
// full disk, a closed descriptor or a pipe whose reader has gone (with SIGPIPE ignored),
// every exit path reports it on standard error and ends with exit code 1, whatever the
// action returned:
//
//   - a program's main holds a Program::Startup, which calls watchStandardOutput() first;
//   - the tool's main returns finishStandardOutput(code);
//   - code that ends the process from inside calls exitProgram(code) instead of std::exit.

#include <ostream>
#include <streambuf>

namespace DeployerClient {

// A stream buffer that passes everything to `target` unchanged and keeps the error number
// of the first write or flush that failed. It owns nothing; `target` must outlive it.
class OutputWatch : public std::streambuf {
public:
    explicit OutputWatch(std::streambuf& target);

    // The errno of the first failure (EIO when the failing call left none); 0 while
    // nothing has failed.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    void record(int saved_errno);

    std::streambuf& target_;
    int error_ = 0;
};

// Flushes `out`. When anything written to it was lost (a write or the flush failed, or the
// stream is in a failed state), writes "error writing to standard output: <system text>"
// and a line end on `err` and returns 1; otherwise returns `code`. The system text comes
// from the OutputWatch behind `out` when there is one, else from the failing flush.
int finishOutput(std::ostream& out, std::ostream& err, int code);

// Process start-up: puts an OutputWatch between the console standard output stream and its
// buffer, and gives each of the descriptors 0, 1 and 2 that is closed a stand-in that can
// be neither read nor written (/dev/null opened for reading on 1 and 2, for writing on 0),
// so that no file or connection the program opens later takes the place of a standard
// stream and receives its output. Call once, before anything is written or opened.
void watchStandardOutput();

// finishOutput for the console standard output and error streams, then a check of the C
// library's standard output (fflush, ferror) for what was written around the stream.
int finishStandardOutput(int code);

// Ends the process with finishStandardOutput(code) as its exit code.
[[noreturn]] void exitProgram(int code);

}  // namespace DeployerClient
