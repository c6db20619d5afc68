#pragma once

// What every run printer offers the follow loops of the tools beyond the text output of
// JobPrinterBase: a way to close its output with an error, and the shape of the node-list
// reader its footer is given. A tool's run printer interface derives from RunPrinterBase
// (virtually from JobPrinterBase, like the styles), so the shared follow-loop helpers
// (follow.hpp) serve every tool.

#include "lib/src/job_printer_base.hpp"
#include "lib/stoutkit/json_container/json_container.hpp"

#include <functional>
#include <vector>

namespace DeployerClient {

// Reads the followed job's node list (the "items" of the nodes reply); handed to a
// printer's footer, which calls it when it shows node counts. Throws the client's errors.
using NodesReader = std::function<std::vector<stoutkit::json_container::JsonContainer>()>;

class RunPrinterBase : public virtual JobPrinterBase {
public:
    // Abstract, so it leaves the stream to the complete printer.
    RunPrinterBase() {}
    ~RunPrinterBase() override = default;

    // Ends the printer's output after a failure of the run: a JSON printer closes its
    // document with an "error" member holding `error`; a text printer writes nothing (the
    // run reports the failure on standard error itself). Called at most once, instead of
    // the footer.
    virtual void finishWithError(const stoutkit::json_container::JsonContainer& error) = 0;
};

}  // namespace DeployerClient
