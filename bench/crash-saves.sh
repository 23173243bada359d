#!/usr/bin/env bash
# kill -9 at random points of saves through the real store, N times (default 200):
#   bash bench/crash-saves.sh [N]
# Each run saves documents one after another into a fresh data folder and is killed after a
# random 0-300 ms. The state file must then hold the last confirmed document or the one being
# saved (never a torn or older one), and after the next start (store_load) no temporary file
# may remain. Prints the counts; exits non-zero when either is not 0.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DPENNALOFT_AUTOMATION=ON >/dev/null
cmake --build build --target store-crash >/dev/null
program=build/bench/store-crash

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
bad=0
temporaries=0
killed_in_copy=0
for ((run = 1; run <= runs; run++)); do
  "$program" save >"$work/log" 2>"$work/err" &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  confirmed=$(tail -n 1 "$work/log" | sed -n 's/^saved //p')
  confirmed=${confirmed:-0}
  # The last confirmed document is the old one; the one after it may have been saved just
  # before the kill without its line being written: that is the new one.
  # A kill before the first save made the folder leaves nothing to look at.
  stale=$({ find "$XDG_DATA_HOME/Pennaloft" -name '.*.tmp' 2>/dev/null || true; } | wc -l)
  [ "$stale" -gt 0 ] && killed_in_copy=$((killed_in_copy + 1))
  found=$("$program" check)
  left=$({ find "$XDG_DATA_HOME/Pennaloft" -name '.*.tmp' 2>/dev/null || true; } | wc -l)
  temporaries=$((temporaries + left))
  number=${found#document }
  if [ "$found" = "$number" ] || { [ "$number" != "$confirmed" ] && [ "$number" != $((confirmed + 1)) ]; }; then
    echo "run $run: confirmed $confirmed, found: $found" >&2
    bad=$((bad + 1))
  fi
  # The next run starts over the same folder: its documents are numbered from 1 again, so the
  # folder is emptied to keep "old" and "new" meaningful.
  rm -rf "$XDG_DATA_HOME"
done
echo "runs: $runs"
echo "runs killed with a temporary file on disk: $killed_in_copy"
echo "runs leaving neither the old nor the new document: $bad (must be 0)"
echo "temporary files left after the next start: $temporaries (must be 0)"
[ "$bad" -eq 0 ] && [ "$temporaries" -eq 0 ]
