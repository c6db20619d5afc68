#pragma once

#include "lib/src/default_job_printer_base.hpp"
#include "lib/src/json_job_printer_base.hpp"
#include "lib/src/table_writer.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <string>

namespace DeployerClient {
namespace Job {

// The two-column table of a job's general information: "Job ID" (only for a
// named job), "Target" and "Concurrency Limit". Reads "options"."target" and
// "options"."concurrency" strictly; throws the JSON library's errors.
Util::TableWriter<std::string> getGeneralInfoTableWriter(
    const stoutkit::json_container::JsonContainer& job);

// Human-readable pieces shared by the run printer and the detail printers.
class DefaultJobPrinterShared : public DefaultJobPrinterBase {
public:
    explicit DefaultJobPrinterShared(bool color);

    // The framed information table of a job followed by an empty line.
    void printGeneralInfo(const stoutkit::json_container::JsonContainer& job);

    // One indented line of resource counts of a node result, and its report
    // link when the result carries one. Each line is flushed as it ends.
    void printMetrics(const stoutkit::json_container::JsonContainer& result, bool noop);

    static std::string getNodeErroredMessage(
        const stoutkit::json_container::JsonContainer& details, const std::string& node);
    static std::string getNodeSkippedMessage(
        const stoutkit::json_container::JsonContainer& details, const std::string& node);

protected:
    // printMetrics for a node result read in place from its document, for a printer of
    // many entries: the lines end with a line end, and the caller flushes the stream
    // once its entry is complete.
    void printMetrics(const stoutkit::json_container::json_value& result, bool noop);

private:
    void writeMetrics(const stoutkit::json_container::json_value& result, bool noop,
                      bool flush_lines);
};

// JSON pieces shared by the run printer and the detail printers. Every
// operation writes into the document the streaming writer holds open.
class JsonJobPrinterShared : public virtual JsonJobPrinterBase {
public:
    JsonJobPrinterShared();

    // Writes "job_id" and "environment" (each only when not empty), "target"
    // (null for no target or the whole environment) and "concurrency".
    void printGeneralInfo_Bare(const stoutkit::json_container::JsonContainer& job,
                               const std::string& environment);

    // Writes the "metrics" object of a node result in the given style, then
    // "report" when the result's "report-url" is not empty.
    void printMetrics(const stoutkit::json_container::JsonContainer& result,
                      JsonJobPrinterBase::PaddingStyle style);

    // printMetrics for a node result read in place from its document.
    void printMetrics(const stoutkit::json_container::json_value& result,
                      JsonJobPrinterBase::PaddingStyle style);

    // The "detail" of an errored node's event details, or the string "unknown".
    static stoutkit::json_container::JsonContainer getErrorDetail(
        const stoutkit::json_container::JsonContainer& details);

    // "job stopping" or "failed dependencies" for a skipped node.
    static stoutkit::json_container::JsonContainer getSkippedReason(
        const stoutkit::json_container::JsonContainer& details);
};

}  // namespace Job
}  // namespace DeployerClient
