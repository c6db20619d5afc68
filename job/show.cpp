/*
 * Implements the two show actions. listJobs fetches the jobs collection with an optional limit and
 * command filter, moves running jobs to the front and hands the list to a list printer. showJob
 * fetches one job, follows its nodes link, and drives a detail printer through header, nodes and
 * footer in that order. Printers come from the factory that the configuration picks out of
 * JOB_PRINTER_FACTORIES. ShowJobPrinterFactory chooses between the deploy and task detail
 * printers, and the concrete factories only construct printers. A client_error from any request
 * becomes exit status 1.
 */
#include "job/show.hpp"

#include "lib/src/api.hpp"
#include "lib/src/client.hpp"
#include "lib/src/client_error.hpp"
#include "lib/src/color.hpp"
#include "lib/src/util.hpp"

#include <boost/nowide/iostream.hpp>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Show {

using stoutkit::json_container::JsonContainer;
using stoutkit::json_container::JsonContainerKey;

// The table owns one factory per format for the whole program. The header names row 0 as the
// default, so the human row must stay first.
const std::vector<std::pair<std::string, std::shared_ptr<JobPrinterFactory>>> JOB_PRINTER_FACTORIES{
    {"human", std::make_shared<DefaultShowJobPrinterFactory>()},
    {"json", std::make_shared<JsonShowJobPrinterFactory>()},
};

namespace {

// Both actions report failures through this function, so they look the same: the error text goes
// through Color with the configured colour setting, and the function returns the exit status.
int reportFailure(const Configuration& cfg, const client_error& error)
{
    boost::nowide::cerr << Color(cfg.color).red(std::string(error.what())) << std::endl;
    return 1;
}

}  // namespace

std::unique_ptr<JobDetailPrinter> ShowJobPrinterFactory::getJobDetailPrinter(const Configuration& cfg,
                                                                             const JsonContainer& job)
{
    // The comparison is exact and case-sensitive, so a command such as "Deploy" would get the task
    // printer.
    if (job.get<std::string>("command") == "deploy") {
        return getDeployJobDetailPrinter(cfg);
    }
    return getTaskJobDetailPrinter(cfg);
}

std::unique_ptr<JobListPrinter> DefaultShowJobPrinterFactory::getJobListPrinter(const Configuration& cfg)
{
    // Only the colour flag is taken from the configuration; the JSON factory ignores cfg entirely.
    return std::make_unique<DefaultJobListPrinter>(cfg.color);
}

std::unique_ptr<JobDetailPrinter> DefaultShowJobPrinterFactory::getDeployJobDetailPrinter(
    const Configuration& cfg)
{
    return std::make_unique<DefaultDeployJobDetailPrinter>(cfg.color);
}

std::unique_ptr<JobDetailPrinter> DefaultShowJobPrinterFactory::getTaskJobDetailPrinter(
    const Configuration& cfg)
{
    return std::make_unique<DefaultTaskJobDetailPrinter>(cfg.color);
}

std::unique_ptr<JobListPrinter> JsonShowJobPrinterFactory::getJobListPrinter(const Configuration& /*cfg*/)
{
    return std::make_unique<JsonJobListPrinter>();
}

std::unique_ptr<JobDetailPrinter> JsonShowJobPrinterFactory::getDeployJobDetailPrinter(
    const Configuration& /*cfg*/)
{
    return std::make_unique<JsonDeployJobDetailPrinter>();
}

std::unique_ptr<JobDetailPrinter> JsonShowJobPrinterFactory::getTaskJobDetailPrinter(
    const Configuration& /*cfg*/)
{
    return std::make_unique<JsonTaskJobDetailPrinter>();
}

int listJobs(const Configuration& cfg)
{
    // Each action builds its own client from the service URL, CA certificate and token file;
    // listJobs and showJob share nothing.
    client api(cfg.service_url, cfg.cacert, cfg.token_file);
    auto url = api.build_url(Api::JOBS_PATH);

    std::map<std::string, std::string> query;
    if (cfg.lines > 0) {
        query["limit"] = std::to_string(cfg.lines);
    }
    // job_type 0 means no filter. The value 1 asks for deploy jobs, and any other non-zero value
    // asks for task jobs.
    if (cfg.job_type != 0) {
        query["command"] = cfg.job_type == 1 ? "deploy" : "task";
    }
    Util::add_query_params(url, query);

    JsonContainer reply;
    try {
        reply = api.get_json(url);
    } catch (const client_error& e) {
        return reportFailure(cfg, e);
    }

    // A reply without "items", or with a value of the wrong type, throws the JSON library's error
    // here; the catch above does not cover it.
    auto jobs = reply.get<std::vector<JsonContainer>>("items");
    // Running jobs first; both groups keep the service's order.
    std::stable_partition(jobs.begin(), jobs.end(), [](const JsonContainer& job) {
        // Only the exact state "running" moves forward. For example, the states new, running,
        // failed, running become running, running, new, failed.
        return job.get<std::string>("state") == "running";
    });

    // The factory is chosen on every call from the configured format, so one code path serves both
    // human and JSON output.
    auto printer = cfg.get_job_printer_factory(JOB_PRINTER_FACTORIES)->getJobListPrinter(cfg);
    printer->printJobs(jobs);
    return 0;
}

int showJob(const Configuration& cfg, const std::string& job)
{
    client api(cfg.service_url, cfg.cacert, cfg.token_file);

    JsonContainer jobReply;
    JsonContainer nodesReply;
    try {
        // The job path is built from the name exactly as typed.
        jobReply = api.get_json(api.build_url(Api::job_path(job)));
        // The second request needs the first reply's nodes.id link, which is fetched as given
        // rather than through build_url, so the order is fixed. A failure in either request
        // returns before any printer exists, so nothing reaches standard output.
        nodesReply = api.get_json(jobReply.get<std::string>(std::vector<JsonContainerKey>{"nodes", "id"}));
    } catch (const client_error& e) {
        return reportFailure(cfg, e);
    }

    auto printer = cfg.get_job_printer_factory(JOB_PRINTER_FACTORIES)->getJobDetailPrinter(cfg, jobReply);
    // printHeader takes the flag by reference, so a printer can set it from the job before
    // printNodes reads it; it starts out false.
    bool noop = false;
    printer->printHeader(jobReply, noop);
    // The nodes are taken out of the reply, which is not needed afterwards.
    printer->printNodes(std::move(nodesReply), noop);
    // The footer comes last, after the nodes. The JSON tests parse the detail output only after
    // this call.
    printer->printFooter();
    return 0;
}

}  // namespace Show
}  // namespace Job
}  // namespace DeployerClient
