#!/bin/sh
# make_man_page.sh PROGRAM DESCRIPTION OUT.1.gz [INCLUDE]...
# Writes the man page of PROGRAM, made by help2man from its --help and
# --version, with the INCLUDE files (help2man's include format) added.
#
# The help's own headings become sections of the page: "Options:" and
# "Examples:" are help2man's OPTIONS and EXAMPLES, and any other heading
# but "Usage:" and "Arguments:" ("Exit status:", "Failures:") a section of
# that name instead of a subsection.  The commands of the examples are
# set in constant width.  The date is that of SOURCE_DATE_EPOCH when it is
# set, in the form man page checkers read.
set -eu
program=$1 description=$2 out=$3
shift 3
name=$(basename "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# help2man runs a program by its name: a stand-in of the same name prints
# the real program's texts with the headings marked as help2man wants.
cat > "$work/$name" <<WRAPPER
#!/bin/sh
"$program" "\$@" | awk '
  /^[^ ]/ { examples = (\$0 == "Examples:") }
  /^[A-Z][A-Za-z ]*:\$/ && \$0 !~ /^(Usage|Arguments|Options|Examples):\$/ {
    sub(/:\$/, ""); \$0 = "*" \$0 "*"
  }
  examples && /^  [a-z]/ { sub(/^  /, "  \$ ") }
  { print }'
WRAPPER
chmod +x "$work/$name"

includes=
for include in "$@"; do includes="$includes --include=$include"; done
# shellcheck disable=SC2086 # one word per include
help2man --no-info --section=1 --name="$description" $includes --output="$work/page" "$work/$name"

date=$(date -u ${SOURCE_DATE_EPOCH:+-d "@$SOURCE_DATE_EPOCH"} +%Y-%m-%d)
sed -e "s/^\(\.TH [^ ]* \"1\" \)\"[^\"]*\"/\1\"$date\"/" "$work/page" | gzip -9n > "$out.tmp"
mv "$out.tmp" "$out"
