#!/usr/bin/env bash
# Runs the fault-injection suite over every fault point (the normal suite
# samples them): each scenario of tests/faults once per system call of
# each kind it makes, failing that call with EIO, and again killing
# (SIGKILL) and terminating (SIGTERM) the program there.  Builds what it
# needs into build/ (or the folder given as $1), one job at a time, and
# prints a Markdown table: per scenario and call kind, the fault points and,
# per way of striking, how many runs ended done (the exact result), failed
# cleanly, and broke the rules (known faults among them in brackets).
# Exits non-zero when a fault point breaks the rules that is not known.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  "$here/scripts/build.sh" "$build" -DTESSARON_WEB=OFF >/dev/null 2>&1 || true
fi
cmake --build "$build" --target fault_tests -j1 >/dev/null

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
TESSARON_FAULT_SWEEP=all "$build/tests/faults/fault_tests" >"$log" 2>&1 || status=$?

echo "| scenario | call | points | EIO done / clean / broken | KILL done / clean / broken | TERM done / clean / broken |"
echo "|---|---|---:|---|---|---|"
awk '
  $1 == "figures:" {
    key = $2 " " $3
    if (!(key in points)) order[n++] = key
    points[key] = $6
    cell[key, $4] = $10 " / " $12 " / " $14 ($16 > 0 ? " [" $16 " known]" : "")
    for (i = 10; i <= 16; i += 2) total[$4, i] += $i
    if ($4 == "EIO") all += $6
  }
  END {
    for (i = 0; i < n; i++) {
      split(order[i], part, " ")
      if (points[order[i]] == 0) continue
      printf "| %s | %s | %s | %s | %s | %s |\n", part[1], part[2], points[order[i]],
             cell[order[i], "EIO"], cell[order[i], "KILL"], cell[order[i], "TERM"]
    }
    printf "| **all** | | %d |", all
    for (m = 0; m < 3; m++) {
      mode = (m == 0 ? "EIO" : m == 1 ? "KILL" : "TERM")
      printf " %d / %d / %d [%d known] |", total[mode, 10], total[mode, 12], total[mode, 14], total[mode, 16]
    }
    printf "\n"
  }' "$log"
echo
echo "Known faults hit:"
grep '^known fault: ' "$log" | sed -E 's/ \(stderr: .*//; s/tessaron-test-[A-Za-z0-9]+/tessaron-test-X/g' | sort -u | sed 's/^/- /' || echo "- none"
if [[ $status -ne 0 ]]; then
  echo
  echo "Fault points that broke the rules and are not known:"
  grep -A2 'Failure$' "$log" | grep -v -e '^--$' -e 'Failure$' -e '^Failed$' | cut -c1-400
fi
exit "$status"
