#pragma once

#include "job/job_printer_shared.hpp"
#include "lib/src/configuration.hpp"
#include "lib/src/run_printer_base.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Run {

// What the deploy run prints through: the job header, every event, the footer,
// and an error that ends the run after submission.
class JobPrinter : public RunPrinterBase {
public:
    JobPrinter();

    virtual void printHeader(const stoutkit::json_container::JsonContainer& job) = 0;

    // Hands node events ("node_" followed by the node's state) to printNodeInfo;
    // every other event prints nothing.
    virtual void printEvent(const stoutkit::json_container::JsonContainer& event, bool noop);

    virtual void printNodeInfo(const std::string& state,
                               const stoutkit::json_container::JsonContainer& details,
                               bool noop) = 0;
    virtual void printFooter(const stoutkit::json_container::JsonContainer& job,
                             const NodesReader& get_nodes) = 0;
    void finishWithError(const stoutkit::json_container::JsonContainer& error) override = 0;
    ~JobPrinter() override = default;
};

// Human-readable run output with optional colour.
class DefaultJobPrinter : public JobPrinter, public DefaultJobPrinterShared {
public:
    // Writes to the console's standard output unless another stream is given.
    explicit DefaultJobPrinter(bool color);
    DefaultJobPrinter(bool color, std::ostream& out);

    void printHeader(const stoutkit::json_container::JsonContainer& job) override;
    void printNodeInfo(const std::string& state,
                       const stoutkit::json_container::JsonContainer& details,
                       bool noop) override;
    // Calls get_nodes once, before anything is written.
    void printFooter(const stoutkit::json_container::JsonContainer& job,
                     const NodesReader& get_nodes) override;
    // Human output reports failures on standard error only.
    void finishWithError(const stoutkit::json_container::JsonContainer& error) override;
};

// One JSON document, streamed: opened by the header, one element per node end
// state, closed by the footer or by an "error" member.
class JsonJobPrinter : public JobPrinter, public JsonJobPrinterShared {
public:
    JsonJobPrinter();
    explicit JsonJobPrinter(std::ostream& out);

    void printHeader(const stoutkit::json_container::JsonContainer& job) override;
    void printNodeInfo(const std::string& state,
                       const stoutkit::json_container::JsonContainer& details,
                       bool noop) override;
    // Never calls get_nodes: the document holds no node list.
    void printFooter(const stoutkit::json_container::JsonContainer& job,
                     const NodesReader& get_nodes) override;
    void finishWithError(const stoutkit::json_container::JsonContainer& error) override;
};

class JobPrinterFactory {
public:
    virtual ~JobPrinterFactory() = default;
    virtual std::unique_ptr<JobPrinter> getJobPrinter(const Configuration& cfg) = 0;
};

class DefaultJobPrinterFactory : public JobPrinterFactory {
public:
    std::unique_ptr<JobPrinter> getJobPrinter(const Configuration& cfg) override;
};

class JsonJobPrinterFactory : public JobPrinterFactory {
public:
    std::unique_ptr<JobPrinter> getJobPrinter(const Configuration& cfg) override;
};

// The run printer factories by format name; row 0 ("human") is the default.
extern const std::vector<std::pair<std::string, std::shared_ptr<JobPrinterFactory>>>
    JOB_PRINTER_FACTORIES;

}  // namespace Run
}  // namespace Job
}  // namespace DeployerClient
