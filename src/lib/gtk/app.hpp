#pragma once

#include "host_options.hpp"

namespace pennaloft {

// Reads the command line (--version, --help), then opens the one window and runs until it
// closes. Returns the process exit status.
int run_app(const HostOptions& options, int argc, char** argv);

} // namespace pennaloft
