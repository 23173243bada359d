#!/usr/bin/env bash
# Sets everything up, builds, and runs every suite: host and font tests (CTest), the type
# check, page logic (Vitest), the page in Chromium and the real app under Xvfb (Playwright).
# Ends with one line "N passed, N failed" over all suites; exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || { echo "0 passed, 1 failed"; exit 1; }
if ! bash scripts/build.sh; then
  echo "build failed"
  echo "0 passed, 1 failed"
  exit 1
fi

out=.test-out
mkdir -p "$out"
passed=0
failed=0
count() { passed=$((passed + $1)); failed=$((failed + $2)); echo "== $3: $1 passed, $2 failed"; }

# Counts a runner's JSON report: $1 suite name, $2 its exit code, $3 the report, $4 a node
# expression over the report `r` that prints "passed failed". A failing run that counted no
# failure (it could not start, say) still counts as one.
count_report() {
  if [ ! -f "$3" ]; then count 0 1 "$1"; return; fi
  local p f
  read -r p f < <(node -e "const r=require(process.argv[1]);console.log($4)" "$PWD/$3")
  if [ "$2" -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
  count "$p" "$f" "$1"
}

echo "== type check"
if npx tsc --noEmit; then count 1 0 "type check"; else count 0 1 "type check"; fi

echo "== host and font tests (ctest)"
ctest --test-dir build --output-on-failure -j2 2>&1 | tee "$out/ctest.log"
summary=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$out/ctest.log" | tail -1)
if [ -n "$summary" ]; then
  f=$(echo "$summary" | awk '{print $1}')
  total=$(echo "$summary" | awk '{print $NF}')
  count $((total - f)) "$f" "ctest"
elif grep -q 'No tests were found' "$out/ctest.log"; then
  count 0 0 "ctest"
else
  count 0 1 "ctest"
fi

echo "== page logic (vitest)"
rm -f "$out/vitest.json"
npx vitest run --reporter=default --reporter=json --outputFile="$out/vitest.json"
count_report vitest $? "$out/vitest.json" 'r.numPassedTests, Math.max(r.numFailedTests, r.numFailedTestSuites)'

echo "== page and app (playwright)"
rm -f "$out/playwright.json"
# -noreset: the display keeps one state for the whole run. An X server otherwise resets itself
# whenever its last client leaves, which happens between most app tests.
PLAYWRIGHT_JSON_OUTPUT_NAME="$out/playwright.json" xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" \
  npx playwright test --reporter=list,json
count_report playwright $? "$out/playwright.json" 'r.stats.expected + r.stats.flaky, r.stats.unexpected'

echo "== the Debian package (build, contents, lintian, started from a throwaway root)"
if bash scripts/package.sh --check; then count 1 0 "package"; else count 0 1 "package"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
