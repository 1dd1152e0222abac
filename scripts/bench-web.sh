#!/usr/bin/env bash
# The web page's benchmark (not a test): builds the project with the web
# edition into build/ and times the page in headless Chromium beside
# tessaron-export.  Prints a Markdown table.
#   scripts/bench-web.sh [--rounds N]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DTESSARON_WEB=ON
/usr/bin/python3 "$here/bench/web_bench.py" --site "$here/build/web" \
  --exporter "$here/build/src/programs/tessaron-export/tessaron-export" \
  --archives "$here/build/bench/write_bench_archives" "$@"
