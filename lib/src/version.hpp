#pragma once

#include <string>

namespace DeployerClient { namespace Version {

// The client suite's version: printed by the programs' version lines and sent in the
// User-Agent header of every request to the vandrel service.
static const std::string VERSION = "2.5.4";

}}  // namespace DeployerClient::Version
