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
rc=$?
if [ -f "$out/vitest.json" ]; then
  read -r p f < <(node -e 'const r=require(process.argv[1]);console.log(r.numPassedTests, Math.max(r.numFailedTests, r.numFailedTestSuites))' "$PWD/$out/vitest.json")
  [ "$rc" -ne 0 ] && [ "$f" -eq 0 ] && f=1
  count "$p" "$f" "vitest"
else
  count 0 1 "vitest"
fi

echo "== page and app (playwright)"
rm -f "$out/playwright.json"
PLAYWRIGHT_JSON_OUTPUT_NAME="$out/playwright.json" xvfb-run -a -s "-screen 0 1600x1200x24" \
  npx playwright test --reporter=list,json
rc=$?
if [ -f "$out/playwright.json" ]; then
  read -r p f < <(node -e 'const s=require(process.argv[1]).stats;console.log(s.expected + s.flaky, s.unexpected)' "$PWD/$out/playwright.json")
  [ "$rc" -ne 0 ] && [ "$f" -eq 0 ] && f=1
  count "$p" "$f" "playwright"
else
  count 0 1 "playwright"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
