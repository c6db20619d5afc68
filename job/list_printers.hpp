#pragma once

// The printers of the job list ("tarvik job show" without a job name): a text table or
// one JSON document. Both are made for one call of printJobs.

#include "lib/src/default_job_printer_base.hpp"
#include "lib/src/json_job_printer_base.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Show {

class JobListPrinter : public virtual JobPrinterBase {
public:
    // Being abstract, it leaves the stream to the complete printer.
    JobListPrinter() {}

    // Writes the jobs in the given order. Throws the JSON library's errors for a job
    // without a field the printer reads strictly.
    virtual void printJobs(const std::vector<stoutkit::json_container::JsonContainer>& jobs) = 0;
    ~JobListPrinter() override = default;
};

// The columns ID, STATUS, JOB TYPE, TIMESTAMP and TARGET. The whole table is built
// before anything is written, so a failure leaves standard output untouched.
class DefaultJobListPrinter : public JobListPrinter, public DefaultJobPrinterBase {
public:
    // Writes to the console's standard output unless another stream is given.
    explicit DefaultJobListPrinter(bool color);
    DefaultJobListPrinter(bool color, std::ostream& out);

    void printJobs(const std::vector<stoutkit::json_container::JsonContainer>& jobs) override;
};

// {"items": [...]} with one object per job; no line end after the final "}".
class JsonJobListPrinter : public JobListPrinter, public JsonJobPrinterBase {
public:
    JsonJobListPrinter();
    explicit JsonJobListPrinter(std::ostream& out);

    void printJobs(const std::vector<stoutkit::json_container::JsonContainer>& jobs) override;
};

}  // namespace Show
}  // namespace Job
}  // namespace DeployerClient
