#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"
echo "Demo archive to open: $here/build/demo/demo.flx"
exec "$here/build/src/programs/tessaron-explorer/tessaron-explorer" "$@"
