#pragma once

#include "host_options.hpp"

namespace pennaloft {

// Opens the one window and runs until it closes. Returns the process exit status.
int run_app(const HostOptions& options);

} // namespace pennaloft
