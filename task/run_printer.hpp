#pragma once

// The printers of a followed task job: the job header, each node event, and the footer
// with the outcome; or, instead of the footer, the error that ended the run. The task run
// chooses one by --format through JOB_PRINTER_FACTORIES; the plan tool prints every job a
// plan starts with DefaultJobPrinter.

#include "lib/src/configuration.hpp"
#include "lib/src/default_job_printer_base.hpp"
#include "lib/src/json_job_printer_base.hpp"
#include "lib/src/run_printer_base.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace Task {
namespace Run {

// What a task job is followed through. Callers call printHeader once after the job's
// first fetch, printEvent for each event in order, then printFooter once at the end, or
// finishWithError once instead when the run fails. println serves the run's own lines.
// Reply members that a printer reads strictly (the job's "name", "node_count",
// "status", a node event's "details" and "node") throw the JSON library's data_error
// when missing or of another type; a printer reads what it needs before it writes.
class JobPrinter : public RunPrinterBase {
public:
    // Abstract: the complete printer gives the stream.
    JobPrinter() {}

    virtual void printHeader(const stoutkit::json_container::JsonContainer& job) = 0;

    // Node events ("node_" followed by the node's state) go to printNodeInfo with the
    // node's name ("details"."node") and results ("details"."detail", null when absent;
    // always null for a skipped node). Every other event prints nothing, also the type
    // "node" alone, which names no state.
    virtual void printEvent(const stoutkit::json_container::JsonContainer& event);

    virtual void printNodeInfo(const std::string& node, const std::string& state,
                               const stoutkit::json_container::JsonContainer& results) = 0;

    // The job's outcome from its last "status" entry. `get_nodes` is called only by a
    // printer that counts nodes; its client errors pass through.
    virtual void printFooter(const stoutkit::json_container::JsonContainer& job,
                             const NodesReader& get_nodes) = 0;

    void finishWithError(const stoutkit::json_container::JsonContainer& error) override = 0;

    ~JobPrinter() override = default;
};

// Human-readable lines, coloured unless colour is off. Each node's lines and results are
// flushed as they are written.
class DefaultJobPrinter : public JobPrinter, public DefaultJobPrinterBase {
public:
    // Writes to the console's standard output unless another stream is given.
    explicit DefaultJobPrinter(bool color);
    DefaultJobPrinter(bool color, std::ostream& out);

    // "New job ID: <name>", "Nodes: <node_count>" and an empty line.
    void printHeader(const stoutkit::json_container::JsonContainer& job) override;

    // One line by state ("Errored on", "Failed on", "Skipped ... because job was
    // stopped", "Started on ... ...", and "Finished on node" for any other state), then,
    // for the errored, failed and finished lines, the node's task results indented by 2.
    void printNodeInfo(const std::string& node, const std::string& state,
                       const stoutkit::json_container::JsonContainer& results) override;

    // Calls get_nodes once, before anything is written; then an empty line, the outcome
    // (all nodes succeeded, stopped, or the counts of failed, skipped and succeeded nodes)
    // and the duration from the first to the last "status" entry.
    void printFooter(const stoutkit::json_container::JsonContainer& job,
                     const NodesReader& get_nodes) override;

    // Writes nothing: the run reports its failures on standard error.
    void finishWithError(const stoutkit::json_container::JsonContainer& error) override;
};

// One JSON document, streamed and flushed as it grows: opened by the header (job_id,
// command, options, owner, start_timestamp and the array "items"), one element per node
// that is no longer running, closed by the footer (state and finish_timestamp) or by an
// "error" member. The run's text lines write nothing.
class JsonJobPrinter : public JobPrinter, public JsonJobPrinterBase {
public:
    JsonJobPrinter();
    explicit JsonJobPrinter(std::ostream& out);

    void printHeader(const stoutkit::json_container::JsonContainer& job) override;
    void printNodeInfo(const std::string& node, const std::string& state,
                       const stoutkit::json_container::JsonContainer& results) override;
    // Never calls get_nodes: the document holds no node list.
    void printFooter(const stoutkit::json_container::JsonContainer& job,
                     const NodesReader& get_nodes) override;
    // Closes what is open down to the root object (or opens it when nothing was written
    // yet), adds "error" and closes the document. Nothing once the footer has closed it.
    void finishWithError(const stoutkit::json_container::JsonContainer& error) override;
};

class JobPrinterFactory {
public:
    virtual ~JobPrinterFactory() = default;
    virtual std::unique_ptr<JobPrinter> getJobPrinter(const Configuration& cfg) = 0;
};

// A DefaultJobPrinter with the configuration's colour setting.
class DefaultJobPrinterFactory : public JobPrinterFactory {
public:
    std::unique_ptr<JobPrinter> getJobPrinter(const Configuration& cfg) override;
};

// A JsonJobPrinter; the configuration plays no part.
class JsonJobPrinterFactory : public JobPrinterFactory {
public:
    std::unique_ptr<JobPrinter> getJobPrinter(const Configuration& cfg) override;
};

// The task run printer factories by format name; row 0 ("human") is the default.
extern const std::vector<std::pair<std::string, std::shared_ptr<JobPrinterFactory>>>
    JOB_PRINTER_FACTORIES;

}  // namespace Run
}  // namespace Task
}  // namespace DeployerClient
