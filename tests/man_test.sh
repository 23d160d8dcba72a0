#!/bin/sh
# man_test.sh MAN SOURCE: the manual pages in MAN lint clean
# (groff -man -ww -z, or mandoc -T lint), man -l renders each, vasko.1
# names every message in the assembler's error table (SOURCE/common/
# error_code.cc) and every stop message, vasko-run.in every message of that
# table, and vasko-run.1 every exit status of SOURCE/runner/vasko-run.in and
# its messages. Exits with 77 (skipped)
# when a tool it needs is missing, after the checks it could make.
set -u

man_dir=$1
source_dir=$2
failures=0
no_lint=""
no_man=""

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for page in "$man_dir"/*.1; do
  if command -v groff >/dev/null 2>&1; then
    warnings=$(groff -man -ww -z "$page" 2>&1) ||
      fail "$page: groff exited with $?"
    [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  elif command -v mandoc >/dev/null 2>&1; then
    warnings=$(mandoc -T lint "$page" 2>&1) ||
      fail "$page: mandoc -T lint exited with $?"
    [ -z "$warnings" ] || fail "$page: mandoc warns: $warnings"
  else
    no_lint=" groff/mandoc"
  fi

  if command -v man >/dev/null 2>&1; then
    title=$(basename "$page" .1 | tr 'a-z' 'A-Z')
    rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null) ||
      fail "$page: man -l exited with $?"
    for heading in "$title(1)" NAME SYNOPSIS DESCRIPTION "EXIT STATUS" \
                   DIAGNOSTICS "SEE ALSO"; do
      printf '%s\n' "$rendered" | grep -qF -- "$heading" ||
        fail "$page: man -l shows no $heading"
    done
  else
    no_man=" man"
  fi
done

# Every message the assembler can print, as vasko.1 must show it: the error
# table, then the stops, whose names are written as NAME in the page.
if command -v groff >/dev/null 2>&1; then
  text=$(groff -man -Tascii -rLL=1000n -rHY=0 -P-cbou "$man_dir/vasko.1" 2>/dev/null)
  sed -n '/kMessages = {/,/^};/s/^ *"\(.*\)",$/\1/p' \
      "$source_dir/common/error_code.cc" >"${TMPDIR:-/tmp}/vasko_messages.$$"
  [ -s "${TMPDIR:-/tmp}/vasko_messages.$$" ] ||
    fail "no messages found in error_code.cc"
  # vasko-run picks the error displays out of the console by these texts,
  # written there as one "|"-separated string.
  runner_messages=$(sed -n '/split("/,/", list, "|")/p' \
      "$source_dir/runner/vasko-run.in" |
    sed 's/^ *split(//; s/^ *"//; s/" *\\$//; s/", list, "|")$//' |
    tr -d '\n' | tr '|' '\n' | LC_ALL=C sort)
  [ "$runner_messages" = "$(LC_ALL=C sort "${TMPDIR:-/tmp}/vasko_messages.$$")" ] ||
    fail "vasko-run.in's error messages are not those of error_code.cc:" \
         "$runner_messages"
  cat >>"${TMPDIR:-/tmp}/vasko_messages.$$" <<'MESSAGES'
Can't Find 'OPCODE.DAT'
Can't Read 'OPCODE.DAT' -- File Incomplete.
No Source File : NAME
Cannot create disk files!
List File would overwrite Source File : NAME
Srec File would overwrite Source File : NAME
Srec File would overwrite List File : NAME
Unable to 'Reset' Source file for 2nd pass.
Error Closing files ...
Hit Any key to continue (^C to Terminate) ...
Assembly Terminated by Operator.
Too many errors!
Assembly Terminated.
MESSAGES
  while IFS= read -r message; do
    printf '%s\n' "$text" | grep -qF -- "$message" ||
      fail "vasko.1 does not show the message \"$message\" (add it under DIAGNOSTICS)"
  done <"${TMPDIR:-/tmp}/vasko_messages.$$"
  rm -f "${TMPDIR:-/tmp}/vasko_messages.$$"

  mnemotab_text=$(groff -man -Tascii -rLL=1000n -rHY=0 -P-cbou \
                  "$man_dir/mnemotab.1" 2>/dev/null)
  for message in "Unable To Create Opcode File." "Unable to Close OpCode File."; do
    printf '%s\n' "$mnemotab_text" | grep -qF -- "$message" ||
      fail "mnemotab.1 does not show the message \"$message\""
  done

  # vasko-run's own statuses, each an entry of EXIT STATUS, and a part of
  # each of its messages.
  runner_text=$(groff -man -Tascii -rLL=1000n -rHY=0 -P-cbou \
                "$man_dir/vasko-run.1" 2>/dev/null)
  statuses=$(sed -n 's/^[a-z]*_status=\([0-9]*\)$/\1/p' \
             "$source_dir/runner/vasko-run.in")
  [ -n "$statuses" ] || fail "no exit statuses found in vasko-run.in"
  for status in $statuses; do
    printf '%s\n' "$runner_text" | sed -n '/^EXIT STATUS/,/^DIAGNOSTICS/p' |
      grep -q -- "^ *$status  " ||
      fail "vasko-run.1 does not list the exit status $status"
  done
  for message in "assembly error(s); see the listing beside it" \
                 ": no such file" ": cannot be read" \
                 "vasko reads a file name up to its first blank" \
                 "vasko gives a name without an extension the extension" \
                 "characters of a file name" \
                 " holds " " not found" "m68k.ld not found" \
                 "cannot load its OPCODE.DAT" "vasko stopped (status " \
                 "holds no object code; nothing was run" \
                 "could not be linked; nothing was run" \
                 "warning: the image lies at"; do
    grep -qF -- "$message" "$source_dir/runner/vasko-run.in" ||
      fail "vasko-run.in no longer says \"$message\" (update man_test.sh)"
    printf '%s\n' "$runner_text" | grep -qF -- "$message" ||
      fail "vasko-run.1 does not show the message \"$message\""
  done
else
  no_lint="$no_lint groff(messages)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
if [ -n "$no_lint$no_man" ]; then
  echo "SKIPPED in part: not found:$no_lint$no_man (tools/setup.sh installs groff-base and man-db)"
  exit 77
fi
echo "manual pages lint clean, render, and show every message"
