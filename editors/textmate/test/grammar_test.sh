#!/bin/sh
# grammar_test.sh TEXTMATE: tokenises TEXTMATE/test/sample.asm with the
# grammar TEXTMATE/vasko.tmLanguage.json (grammar_test.mjs) and compares the
# scopes with TEXTMATE/test/sample.tokens. Exits with 77 (skipped) when node
# or the npm packages are missing.
set -u

textmate=$1
if ! command -v node >/dev/null 2>&1; then
  echo "SKIP: no node (Debian package nodejs; tools/setup.sh installs it)"
  exit 77
fi
exec node "$textmate/test/grammar_test.mjs" "$textmate/vasko.tmLanguage.json" \
  "$textmate/test/sample.asm" "$textmate/test/sample.tokens"
