#!/usr/bin/env bash
# Installs what is missing, builds the web edition into build/web and serves
# that folder on http://localhost:${1:-8000}/ until interrupted.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8000}"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build" -DTESSARON_WEB=ON
echo "Tessaron Explorer for the browser: http://localhost:$port/ (Ctrl-C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$here/build/web" "$port"
