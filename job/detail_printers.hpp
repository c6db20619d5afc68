#pragma once

// The printers of one job ("tarvik job show <job>"): a header about the job, then its
// nodes grouped by outcome, as text or as one JSON document. A printer serves one job:
// printHeader, printNodes, printFooter, in that order.

#include "job/job_printer_shared.hpp"
#include "lib/src/color.hpp"
#include "lib/src/json_job_printer_base.hpp"
#include "lib/src/table_writer.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace DeployerClient {
namespace Job {
namespace Show {

// The order of the node sections; "errored" nodes are shown with the "failed" ones.
extern const std::vector<std::string> NODE_STATUS_ORDER;

// A title without text or colour.
extern const Color::colored_string EMPTY_COLORLESS_STRING;

class JobDetailPrinter : public virtual JobPrinterBase {
public:
    // Being abstract, it leaves the stream to the complete printer.
    JobDetailPrinter() {}

    // Writes the job header; may set the noop flag that printNodes then receives.
    virtual void printHeader(const stoutkit::json_container::JsonContainer& job, bool& noop) = 0;
    virtual void printFooter() = 0;
    // Called instead of any section when the job has no nodes; writes nothing here.
    virtual void printNoNodes();
    // One group of nodes; `total` is the number of all nodes of the job.
    virtual void printNodesSection(const Color::colored_string& title,
                                   const std::vector<stoutkit::json_container::JsonContainer>& nodes,
                                   int total, bool noop) = 0;
    // EMPTY_COLORLESS_STRING here.
    virtual Color::colored_string getNodesSectionTitle(std::string state);
    ~JobDetailPrinter() override = default;

    // Groups the "items" of the node list reply by "state" and calls printNodesSection
    // for each state of NODE_STATUS_ORDER, "errored" nodes after the "failed" ones.
    // Nodes of other states are in no section but count in the total. Throws the JSON
    // library's errors for a reply without "items" or a node without a string "state".
    void printNodes(const stoutkit::json_container::JsonContainer& nodesReply, bool noop);
    // The same for a reply that is not needed afterwards: each node is taken out of the
    // reply (which keeps null in its place) rather than copied, so the nodes are held in
    // memory once.
    void printNodes(stoutkit::json_container::JsonContainer&& nodesReply, bool noop);

private:
    template <typename Items>
    void printGroups(Items& items, bool noop);
};

// Human-readable detail: a table about the job, then titled node sections.
class DefaultJobDetailPrinter : public JobDetailPrinter, public DefaultJobPrinterShared {
public:
    // Writes to the console's standard output unless another stream is given (the
    // complete printer names the stream).
    explicit DefaultJobDetailPrinter(bool color);

    void printFooter() override;
    // "No nodes to display" in red.
    void printNoNodes() override;
    // The title with "(<group size>/<total>)", a rule, each node's entry, an empty line;
    // nothing for an empty group.
    void printNodesSection(const Color::colored_string& title,
                           const std::vector<stoutkit::json_container::JsonContainer>& nodes,
                           int total, bool noop) override;
    ~DefaultJobDetailPrinter() override = default;

    virtual void printNodeInfo(const stoutkit::json_container::JsonContainer& node, bool noop) = 0;
    // The rows shared by every job: status, job type, plan job, description, times and
    // user. Built completely before the caller writes it.
    virtual Util::TableWriter<Color::colored_string> getHeaderInfoTableWriter(
        const stoutkit::json_container::JsonContainer& job);

    // The section titles of a kind of job by node state: a text translated when it is
    // asked for (so it follows the catalogue in use then) and its colour.
    using SectionTitles =
        std::map<std::string, std::pair<std::function<std::string()>, ColorCode>>;

protected:
    // The title of the state's section, in its colour when colour is on. Throws
    // std::out_of_range for a state without a section.
    Color::colored_string sectionTitle(const SectionTitles& titles, const std::string& state) const;

    // The entry line of a running node: "Started {1} ago" with the duration of its
    // "details"."run-time" seconds (read strictly), indented by 4.
    void printStartedAgo(const stoutkit::json_container::JsonContainer& node);

    // A table cell without colour.
    static Color::colored_string plain(std::string text);
};

// Deploy jobs: run mode, node count and target; node entries with resource counts.
class DefaultDeployJobDetailPrinter : public DefaultJobDetailPrinter {
public:
    explicit DefaultDeployJobDetailPrinter(bool color);
    DefaultDeployJobDetailPrinter(bool color, std::ostream& out);

    void printHeader(const stoutkit::json_container::JsonContainer& job, bool& noop) override;
    Color::colored_string getNodesSectionTitle(std::string state) override;
    void printNodeInfo(const stoutkit::json_container::JsonContainer& node, bool noop) override;
};

// Task and plan-task jobs: environment, node count, task name and parameters; node
// entries with the task's result.
class DefaultTaskJobDetailPrinter : public DefaultJobDetailPrinter {
public:
    explicit DefaultTaskJobDetailPrinter(bool color);
    DefaultTaskJobDetailPrinter(bool color, std::ostream& out);

    void printHeader(const stoutkit::json_container::JsonContainer& job, bool& noop) override;
    Color::colored_string getNodesSectionTitle(std::string state) override;
    void printNodeInfo(const stoutkit::json_container::JsonContainer& node, bool noop) override;
};

// One JSON document: the job's members, then "items" with one object per node in
// section order. The document ends with "}" and no line end.
class JsonJobDetailPrinter : public JobDetailPrinter, public virtual JsonJobPrinterBase {
public:
    // Writes to the console's standard output (the complete printer names the stream).
    JsonJobDetailPrinter();

    void printHeader(const stoutkit::json_container::JsonContainer& job, bool& noop) override;
    void printFooter() override;
    void printNodesSection(const Color::colored_string& title,
                           const std::vector<stoutkit::json_container::JsonContainer>& nodes,
                           int total, bool noop) override;
    ~JsonJobDetailPrinter() override = default;

    // Members written into an object the caller has opened.
    virtual void printHeader_Bare(const stoutkit::json_container::JsonContainer& job, bool& noop);
    virtual void printNodeInfo_Bare(const stoutkit::json_container::JsonContainer& node, bool noop);
};

// Deploy jobs: node entries with metrics and report, error or skip reason.
class JsonDeployJobDetailPrinter : public JsonJobDetailPrinter, public JsonJobPrinterShared {
public:
    JsonDeployJobDetailPrinter();
    explicit JsonDeployJobDetailPrinter(std::ostream& out);

    void printNodeInfo_Bare(const stoutkit::json_container::JsonContainer& node, bool noop) override;
};

// Task and plan-task jobs: node entries with the task's result.
class JsonTaskJobDetailPrinter : public JsonJobDetailPrinter {
public:
    JsonTaskJobDetailPrinter();
    explicit JsonTaskJobDetailPrinter(std::ostream& out);

    void printNodeInfo_Bare(const stoutkit::json_container::JsonContainer& node, bool noop) override;
};

}  // namespace Show
}  // namespace Job
}  // namespace DeployerClient
