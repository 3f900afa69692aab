#!/bin/sh
# The manual page renders without a single warning, both in groff's strictest
# mode and through man, shows the version, has no empty section, and its
# example of a piped run is what the built program writes.
# usage: manual.sh PAGE VERSION PROGRAM
# SPHERE_RUNNER, when set, runs PROGRAM (an emulator for another machine's).
set -eu
page=$1 version=$2 program=$3
failed=0
fail() { echo "$*" >&2; failed=1; }

warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || fail "groff -ww: $warnings"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
MANWIDTH=80 man --warnings=w -l "$page" >"$scratch/text" 2>"$scratch/warnings" || fail "man -l failed"
[ ! -s "$scratch/warnings" ] || fail "man -l: $(cat "$scratch/warnings")"
sed 's/^ *//' "$scratch/text" >"$scratch/lines"

grep -q "^sphere $version  *SPHERE(1)\$" "$scratch/lines" || fail "the footer does not show the version $version"

# Every section holds text: its heading is followed by an indented line.
empty=$(awk '/^[A-Z][A-Z ]*$/ { if (heading != "") print heading; heading = $0; next }
             /^ +[^ ]/ { heading = "" } END { if (heading != "") print heading }' "$scratch/text")
[ -z "$empty" ] || fail "sections without text: $empty"

printf '1\n\n' | ${SPHERE_RUNNER:-} "$program" | cat -v >"$scratch/run"
[ "$(wc -l <"$scratch/run")" -eq 3 ] || fail "the program wrote: $(cat "$scratch/run")"
while IFS= read -r line; do
  grep -qxF "$line" "$scratch/lines" || fail "the example lacks the line '$line' that the program writes"
done <"$scratch/run"
exit $failed
