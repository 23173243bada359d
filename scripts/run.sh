#!/usr/bin/env bash
# Sets everything up, builds, and starts Pennaloft.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
app=build/src/pennaloft
if [ -x "$app" ]; then
  exec "$app"
fi
echo "The page is built in $(pwd)/dist/index.html; the desktop program is not built yet."
