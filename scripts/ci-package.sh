#!/usr/bin/env bash
# Builds the Debian package into build-package/ (or the folder given as
# $1) with Debian's hardening flags, checks it with lintian (any error or
# warning fails), its AppStream metadata with appstreamcli and its man
# pages with mandoc and man, and runs the programs from the package's own
# files, unpacked with dpkg -x into a temporary folder.  Run as root, it
# also installs the package with apt-get, uses what it installed as a user
# would (programs from PATH, completion in a fresh bash, man pages), and
# removes it again, checking that nothing is left.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"

# The flags Debian builds its packages with (dpkg-buildflags), all of its
# hardening included: fortified functions, stack protector, read-only
# relocations bound at start.  The normal build keeps its own flags.
flags() { (cd "$here" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
# Only what the package holds: not the tests, benchmarks or fuzz targets.
cmake --build "$build" --target tessaron-explorer tessaron-export tessaron-import tessaron-make-demo \
  man_pages app_icons package_changelog

rm -f "$build"/tessaron-explorer_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tessaron-explorer_*.deb)
echo "== $deb"
dpkg-deb --field "$deb" Package Version Depends

echo "== lintian"
lintian --fail-on error,warning "$deb"
# Below the warnings, what lintian notes of the hardening and stripping
# (a binary that calls no function with a checked variant is noted too).
lintian --display-info "$deb" 2>/dev/null | grep -E 'hardening-|binary-has-unneeded-section' || true

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
bin="$root/usr/bin"
share="$root/usr/share"
programs=(tessaron-explorer tessaron-export tessaron-import tessaron-make-demo)

# The dependencies come from the binaries.
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6
dpkg-deb --field "$deb" Depends | grep -q libpng16

echo "== appstreamcli validate"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$root"
grep -q '<image>.*/docs/screenshot.png</image>' "$share"/metainfo/*.metainfo.xml

echo "== man pages"
for program in "${programs[@]}"; do
  page="$share/man/man1/$program.1.gz"
  gzip -dc "$page" | mandoc -Tlint -W warning
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man --warnings $program: $warnings"; exit 1; }
done

for program in "${programs[@]}"; do
  "$bin/$program" --version
  "$bin/$program" --help >/dev/null
  bash -n "$share/bash-completion/completions/$program"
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
echo "== the package's programs run from its files"

# Installed as a user installs it.  Only as root, and only when the
# package is not installed already: a package of the machine's own is
# left alone.
if [ "$(id -u)" -ne 0 ]; then
  echo "== not root: the package is not installed"
  exit 0
fi
if dpkg-query -W -f='${db:Status-Abbrev}' tessaron-explorer 2>/dev/null | grep -q '^ii'; then
  echo "== tessaron-explorer is installed on this machine: not installed again"
  exit 0
fi
installed=
cleanup() {
  [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tessaron-explorer >/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
echo "== apt-get install $deb"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
installed=1
mapfile -t files < <(dpkg -L tessaron-explorer)

# The programs from PATH, in an environment as bare as a login's.
for program in "${programs[@]}"; do
  [ "$(env -i PATH=/usr/local/bin:/usr/bin:/bin bash -c "command -v $program")" = "/usr/bin/$program" ]
  env -i PATH=/usr/local/bin:/usr/bin:/bin "$program" --version
done

# Completion in a fresh bash: bash-completion finds each program's file
# by its name, and the file completes that program.
completion=$(env -i PATH=/usr/bin:/bin bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion
  for program in tessaron-explorer tessaron-export tessaron-import tessaron-make-demo; do
    __load_completion "$program" || exit 1
  done
  complete -p tessaron-explorer tessaron-export tessaron-import tessaron-make-demo
  COMP_WORDS=(tessaron-export --format "") COMP_CWORD=2
  _tessaron_export && echo "${COMPREPLY[*]}"')
echo "$completion"
grep -qx 'complete -F _tessaron_import tessaron-import' <<< "$completion"
grep -qx 'bmp png gif' <<< "$completion"

# Each man page as man shows it, found by name.
for program in "${programs[@]}"; do
  warnings=$(MANWIDTH=80 man --warnings "$program" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "man --warnings $program: $warnings"; exit 1; }
  shown=$(MANWIDTH=80 man "$program" 2>/dev/null)
  grep -q '^EXIT STATUS' <<< "$shown"
done

# The desktop's MIME database knows FLX archives (made by the trigger of
# shared-mime-info, where it is installed) until the package goes.
mime_type=/usr/share/mime/application/x-flx-archive.xml
if command -v update-mime-database >/dev/null; then [ -f "$mime_type" ]; fi

echo "== apt-get remove tessaron-explorer"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tessaron-explorer >/dev/null
installed=
[ -z "$(dpkg-query -W -f='${db:Status-Abbrev}' tessaron-explorer 2>/dev/null | grep -v '^un')" ]
left=()
for path in "${files[@]}"; do
  # Folders other packages share stay; every file and folder of our own goes.
  if [ -f "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
done
for path in /usr/share/doc/tessaron-explorer "$mime_type"; do [ -e "$path" ] && left+=("$path"); done
if [ ${#left[@]} -gt 0 ]; then
  printf 'left after apt-get remove: %s\n' "${left[@]}"
  exit 1
fi
echo "== installed, used and removed without a trace"
