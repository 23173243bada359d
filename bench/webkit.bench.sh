#!/usr/bin/env bash
# Figures in the real program (WebKitGTK) under Xvfb: start-up and memory against a bare WebKitGTK
# window, keystrokes, the register at scale, and the CPU per typed key of the whole process tree
# against Chromium's in the same run. Builds the test build, the page and the bare window first.
# BENCH_RUNS sets the number of starts of each program (10 by default); BENCH_PERF=<folder> also
# samples each typing series with perf, one file per series (perf report -i <file>);
# BENCH_BEFORE=<an earlier build's build/src/pennaloft-test> measures that build too, in the same run.
# One figure alone:  bash bench/webkit.bench.sh -g "CPU per typed key"
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DPENNALOFT_AUTOMATION=ON >/dev/null
fi
cmake --build build
cmake --build build --target bare-webview
exec xvfb-run -a -s "-screen 0 1600x1200x24" \
  npx playwright test -c bench/playwright.bench.config.ts webkit.bench.ts "$@"
