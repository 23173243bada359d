#!/usr/bin/env bash
# Figures in the real program (WebKitGTK) under Xvfb: start-up and memory against a bare WebKitGTK
# window, keystrokes, and the register at scale. Builds the test build, the page and the bare
# window first. BENCH_RUNS sets the number of starts of each program (10 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DPENNALOFT_AUTOMATION=ON >/dev/null
fi
cmake --build build
cmake --build build --target bare-webview
exec xvfb-run -a -s "-screen 0 1600x1200x24" \
  npx playwright test -c bench/playwright.bench.config.ts webkit.bench.ts "$@"
