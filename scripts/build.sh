#!/usr/bin/env bash
# Configures (once) and builds everything: the MICR font, the page in dist/, the asset table
# and the host program, with the WebDriver-enabled test build beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DPENNALOFT_AUTOMATION=ON >/dev/null
fi
cmake --build build
