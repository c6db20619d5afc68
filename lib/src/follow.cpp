/*
 * Implements the shared steps of the job-following loops: reporting an error only after the
 * printer has closed its output, waiting between passes, the delay schedule and the stop request.
 * The overloads without a stream pass boost::nowide::cerr to those that take one. The wait is a
 * template, so the same code draws the spinner either through a printer or straight on a stream.
 */
#include "lib/src/follow.hpp"

#include "lib/src/api.hpp"
#include "lib/src/standard_output.hpp"
#include "lib/src/util.hpp"
#include "lib/stoutkit/curl/http_exceptions.hpp"
#include "lib/stoutkit/curl/request.hpp"
#include "lib/stoutkit/locale/locale.hpp"

#include <boost/chrono/duration.hpp>
#include <boost/nowide/iostream.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <exception>
#include <string>

namespace DeployerClient {
namespace Follow {

using stoutkit::locale::format;
using stoutkit::locale::format_n;
using stoutkit::locale::tr;

void exitInterrupted()
{
    exitProgram(130);
}

void finishWithCurrentError(RunPrinterBase& printer)
{
    // A bare throw rethrows the exception being handled; called outside a catch block, it ends the
    // process through std::terminate.
    try {
        throw;
    } catch (const client_error& e) {
        printer.finishWithError(e.to_json());
    } catch (const std::exception& e) {
        printer.finishWithError(Util::asJsonContainer(std::string(e.what())));
    } catch (...) {
    }
    // Rethrows every kind of exception, including those that catch (...) left alone; if
    // finishWithError itself throws, that exception propagates instead.
    throw;
}

int reportError(RunPrinterBase& printer, const Color& color, const client_error& error,
                const std::string& message, std::ostream& err)
{
    // The printer closes its output before the red message is written to err.
    printer.finishWithError(error.to_json());
    err << color.red(format(message, std::string(error.what()))) << std::endl;
    return 1;
}

int reportError(RunPrinterBase& printer, const Color& color, const client_error& error,
                const std::string& message)
{
    return reportError(printer, color, error, message, boost::nowide::cerr);
}

namespace {

// The spinner draws through a printer or on a stream.
template <typename Target>
void wait(Target& target, bool script_mode, int delay_ms)
{
    // Script mode only sleeps, so no spinner characters reach output that is not a terminal.
    if (script_mode) {
        boost::this_thread::sleep_for(boost::chrono::milliseconds(delay_ms));
    } else {
        Util::spinner(target, SPINNER_FRAMES, delay_ms);
    }
}

}  // namespace

void waitBetweenPasses(JobPrinterBase& printer, bool script_mode, int delay_ms)
{
    wait(printer, script_mode, delay_ms);
}

void waitBetweenPasses(std::ostream& out, bool script_mode, int delay_ms)
{
    wait(out, script_mode, delay_ms);
}

NodesReader nodesReader(client& api, const std::string& nodes_url)
{
    // api is captured by reference and nodes_url by copy, so the reader must not outlive api;
    // every call makes a fresh request.
    return [&api, nodes_url]() { return Api::items(api.get_json(nodes_url)); };
}

int nextDelay(int delay_ms)
{
    // For example, 300 becomes 600, 600 becomes 1000 (twice is 1200, capped), and 1000 or 1500
    // stay as they are. A delay of 0 stays 0, because twice 0 is 0.
    return delay_ms <= 999 ? std::min(2 * delay_ms, 1000) : delay_ms;
}

bool submitStop(client& api, const std::string& job_name, const Color& color,
                JobPrinterBase& printer, const StopTexts& texts, std::ostream& err)
{
    printer.println(color.yellow(format("Stopping job {1} ...", job_name)));

    stoutkit::curl::response reply;
    bool sent = true;
    try {
        // Only a transport exception is caught; in that case sent becomes false and reply keeps
        // its default.
        reply = api.post(api.build_url(Api::STOP_PATH), Api::stop_body(job_name));
    } catch (const stoutkit::curl::http_exception&) {
        sent = false;
    }

    // sent is tested first, so a default reply's status is never read. A status of 204 counts as
    // accepted; 300 counts as failed.
    if (sent && reply.status_code() >= 200 && reply.status_code() <= 299) {
        // A reply such as {} means no pending runs.
        const int running = Api::stop_running_count(reply.body());
        // For example, a count of -1 gives the completing text with "-1" when
        // completing_only_above_zero is false, and none_pending when it is true.
        if (texts.completing_only_above_zero ? running > 0 : running != 0) {
            printer.println(color.green(format_n(texts.completing_one, texts.completing_many,
                                                 running, std::to_string(running))));
        } else {
            printer.println(color.green(tr(texts.none_pending)));
        }
        return true;
    }

    // Nothing is retried here; the function only reports the failure and returns false.
    err << color.red(tr("Failed to contact server. Could not stop job. Trying again ..."))
        << std::endl;
    return false;
}

bool submitStop(client& api, const std::string& job_name, const Color& color,
                JobPrinterBase& printer, const StopTexts& texts)
{
    return submitStop(api, job_name, color, printer, texts, boost::nowide::cerr);
}

}  // namespace Follow
}  // namespace DeployerClient
