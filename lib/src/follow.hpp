#pragma once

// The pieces of the loops that follow a job on the service, the same in every tool: the
// interrupted exit, the report of a failed request, the wait between two passes with its
// growing delay, and the stop request after the first interrupt.

#include "lib/src/client.hpp"
#include "lib/src/client_error.hpp"
#include "lib/src/color.hpp"
#include "lib/src/job_printer_base.hpp"
#include "lib/src/run_printer_base.hpp"

#include <ostream>
#include <string>

namespace DeployerClient {
namespace Follow {

// The spinner's frames: slash, hyphen, backslash and vertical bar.
constexpr char SPINNER_FRAMES[] = "/-\\|";

// The first delay of a loop whose delay grows (nextDelay).
constexpr int FIRST_DELAY_MS = 100;

// Ends the process with exit code 130 after an interrupt. Everything written so far is
// flushed first (so it reaches a pipe), and output that could not be written turns the
// exit code into 1 (exitProgram, standard_output.hpp).
[[noreturn]] void exitInterrupted();

// Called inside a catch block of a run: the printer closes its output with the exception
// being handled (client_error::to_json, the text of any other std::exception), which is
// then thrown on to the tool's error handler.
[[noreturn]] void finishWithCurrentError(RunPrinterBase& printer);

// Reports a request of the run that failed: the printer closes its output with the error's
// JSON form (client_error::to_json), then `message` ("Failed to submit job: {1}", written
// in English and translated here) formatted with the error's text is written in red with a
// line end on `err` (standard error without it). Returns the run's exit code, 1.
int reportError(RunPrinterBase& printer, const Color& color, const client_error& error,
                const std::string& message, std::ostream& err);
int reportError(RunPrinterBase& printer, const Color& color, const client_error& error,
                const std::string& message);

// The wait of one pass, `delay_ms` milliseconds on the calling thread: a plain sleep in
// script mode, otherwise the spinner (Util::spinner with SPINNER_FRAMES) through the
// printer or on the stream.
void waitBetweenPasses(JobPrinterBase& printer, bool script_mode, int delay_ms);
void waitBetweenPasses(std::ostream& out, bool script_mode, int delay_ms);

// The reader of a job's node list for a printer's footer: one request to `nodes_url`
// through `api` each time it is called, giving the reply's "items".
NodesReader nodesReader(client& api, const std::string& nodes_url);

// The delay of the next pass: a delay of at most 999 ms becomes the smaller of twice the
// delay and 1000, a longer one stays. From FIRST_DELAY_MS: 100, 200, 400, 800, 1000, 1000...
int nextDelay(int delay_ms);

// The texts of an accepted stop request, in English (they are translated in the programs'
// domain): the singular and the plural of the running count ("{1}" is the count), and the
// text for no running node runs.
struct StopTexts {
    std::string completing_one;
    std::string completing_many;
    std::string none_pending;
    // Which counts are reported as completing: every count but 0 (false), or only counts
    // above 0 (true), so that a count below 0 is reported as none_pending.
    bool completing_only_above_zero = false;
};

// Asks the service to stop the job `job_name`. Writes "Stopping job {1} ..." in yellow
// through the printer, then POSTs the stop body (Api::stop_body) to the stop path. A reply
// with a status from 200 to 299 is an accepted stop: the running count of the reply
// (Api::stop_running_count, whose JSON errors are thrown) chooses between the completing
// texts, or none_pending for 0 (see StopTexts), written in green through the printer;
// returns true. Any
// other status, or a transport failure, writes "Failed to contact server. Could not stop
// job. Trying again ..." in red with a line end on `err` (standard error without it) and
// returns false.
bool submitStop(client& api, const std::string& job_name, const Color& color,
                JobPrinterBase& printer, const StopTexts& texts, std::ostream& err);
bool submitStop(client& api, const std::string& job_name, const Color& color,
                JobPrinterBase& printer, const StopTexts& texts);

}  // namespace Follow
}  // namespace DeployerClient
