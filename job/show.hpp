#pragma once

// The "show" action of tarvik job: the list of jobs, or one job with its nodes.
// The printers come from the factory row that --format selected.

#include "job/detail_printers.hpp"
#include "job/list_printers.hpp"
#include "lib/src/configuration.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Show {

// Makes the list and detail printers of one output format. Every call allocates a new
// printer and hands over sole ownership.
class JobPrinterFactory {
public:
    virtual ~JobPrinterFactory() = default;
    virtual std::unique_ptr<JobListPrinter> getJobListPrinter(const Configuration& cfg) = 0;
    virtual std::unique_ptr<JobDetailPrinter> getJobDetailPrinter(
        const Configuration& cfg, const stoutkit::json_container::JsonContainer& job) = 0;
};

// Chooses the detail printer by the job's "command": "deploy" jobs get the deploy
// printer, every other job (task and plan-task jobs) the task printer.
class ShowJobPrinterFactory : public JobPrinterFactory {
public:
    // Reads "command" strictly: throws the JSON library's errors when it is missing or
    // not a string.
    std::unique_ptr<JobDetailPrinter> getJobDetailPrinter(
        const Configuration& cfg, const stoutkit::json_container::JsonContainer& job) override;
    virtual std::unique_ptr<JobDetailPrinter> getDeployJobDetailPrinter(const Configuration& cfg) = 0;
    virtual std::unique_ptr<JobDetailPrinter> getTaskJobDetailPrinter(const Configuration& cfg) = 0;
};

// Human-readable output, coloured as the configuration's colour setting says.
class DefaultShowJobPrinterFactory : public ShowJobPrinterFactory {
public:
    std::unique_ptr<JobListPrinter> getJobListPrinter(const Configuration& cfg) override;
    std::unique_ptr<JobDetailPrinter> getDeployJobDetailPrinter(const Configuration& cfg) override;
    std::unique_ptr<JobDetailPrinter> getTaskJobDetailPrinter(const Configuration& cfg) override;
};

// One JSON document per command.
class JsonShowJobPrinterFactory : public ShowJobPrinterFactory {
public:
    std::unique_ptr<JobListPrinter> getJobListPrinter(const Configuration& cfg) override;
    std::unique_ptr<JobDetailPrinter> getDeployJobDetailPrinter(const Configuration& cfg) override;
    std::unique_ptr<JobDetailPrinter> getTaskJobDetailPrinter(const Configuration& cfg) override;
};

// The show printer factories by format name; row 0 ("human") is the default.
extern const std::vector<std::pair<std::string, std::shared_ptr<JobPrinterFactory>>>
    JOB_PRINTER_FACTORIES;

// Prints the job list, running jobs first; returns 0, or 1 after a service or transport
// failure (its message in red on standard error). Other failures (no token, a reply
// without "items", a job the printer cannot read) are thrown.
int listJobs(const Configuration& cfg);

// Prints one job and its nodes; `job` is the job's name as typed. Returns 0, or 1 after
// a service or transport failure (its message in red on standard error, nothing on
// standard output). Other failures are thrown as listJobs says.
int showJob(const Configuration& cfg, const std::string& job);

}  // namespace Show
}  // namespace Job
}  // namespace DeployerClient
