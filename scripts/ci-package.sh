#!/usr/bin/env bash
# Builds the Debian package into build/ (or the folder given as $1) and runs
# the programs from the package's own files, unpacked with dpkg -x into a
# temporary folder: nothing is installed on the machine.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"

"$here/scripts/build.sh" "$build"
rm -f "$build"/tessaron-explorer_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tessaron-explorer_*.deb)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Depends

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
bin="$root/usr/bin"
share="$root/usr/share"

# The dependencies come from the binaries.
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6
dpkg-deb --field "$deb" Depends | grep -q libpng16

for program in tessaron-export tessaron-make-demo tessaron-explorer; do
  "$bin/$program" --version
  "$bin/$program" --help >/dev/null
  gzip -t "$share/man/man1/$program.1.gz"
done
# A usage error is status 2 in every program.
status=0; "$bin/tessaron-make-demo" 2>/dev/null || status=$?
[ "$status" -eq 2 ]

"$bin/tessaron-make-demo" "$root/demo.flx"
"$bin/tessaron-export" --no-progress "$root/demo.flx" "$root/out"
[ "$(ls "$root/out" | wc -l)" -gt 100 ]
"$bin/tessaron-export" --list --json --block 1 "$root/demo.flx" > "$root/index.json"
grep -q '"name": "001_000"' "$root/index.json"

desktop-file-validate "$share/applications/tessaron-explorer.desktop"
grep -q '^Exec=tessaron-explorer %f$' "$share/applications/tessaron-explorer.desktop"
grep -q 'pattern="\*.flx"' "$share/mime/packages/tessaron-explorer.xml"
file -b "$share/icons/hicolor/256x256/apps/tessaron-explorer.png" | grep -q '^PNG image data, 256 x 256'
bash -n "$share/bash-completion/completions/tessaron-export"
echo "== the package's programs run from its files"
