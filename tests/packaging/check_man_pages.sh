#!/usr/bin/env bash
# check_man_pages.sh FOLDER: the man pages made in FOLDER have the
# sections a man page should have, in man's order, each once; SEE ALSO
# names the other programs' pages; EXIT STATUS lists each status once;
# and neither mandoc nor man warns about anything.
set -uo pipefail
folder=$1
programs=(tessaron-explorer tessaron-export tessaron-import tessaron-make-demo)
wanted=(NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO")
failed=0
fail() { echo "$page: $*"; failed=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for program in "${programs[@]}"; do
  page=$folder/$program.1.gz
  if ! gzip -dc "$page" > "$work/$program.1"; then fail "cannot be read"; continue; fi
  source=$work/$program.1

  # The wanted sections, in their order, each once (other sections may
  # stand between them).
  mapfile -t sections < <(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$source")
  found=()
  for section in "${sections[@]}"; do
    for w in "${wanted[@]}"; do [[ $section == "$w" ]] && found+=("$section"); done
  done
  [[ "${found[*]}" == "${wanted[*]}" ]] || fail "sections are: ${sections[*]}"

  # SEE ALSO: the three other programs.
  see_also=$(sed -n '/^\.SH "SEE ALSO"/,/^\.SH/p' "$source")
  for other in "${programs[@]}"; do
    [[ $other == "$program" ]] && continue
    grep -qF ".BR ${other//-/\\-} (1)" <<< "$see_also" || fail "SEE ALSO does not name $other(1)"
  done

  # EXIT STATUS: each status once, 0 and 2 (a wrong command line) among them.
  statuses=$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH/p' "$source" | grep -A1 '^\.TP' | grep -E '^[0-9]+$' | sort)
  [[ -z $(uniq -d <<< "$statuses") ]] || fail "EXIT STATUS lists a status twice: $statuses"
  grep -qx 0 <<< "$statuses" && grep -qx 2 <<< "$statuses" || fail "EXIT STATUS lacks 0 or 2: $statuses"

  lint=$(mandoc -Tlint -W warning "$source" 2>&1) || fail "mandoc -Tlint: $lint"
  [[ -z $lint ]] || fail "mandoc -Tlint: $lint"
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -l "$source" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man --warnings: $warnings"
  fi
done
exit $failed
