#!/bin/sh
# The resolver of failure positions (tools/position, installed as
# sphere-position) on a built program: each place that --list gives is named
# for its position, written as the report writes it, with the report's full
# stop copied, in small letters or with 0x; a position inside a place fails
# with status 1, and what is no position is refused with status 2.
# usage: position.sh RESOLVER PROGRAM
set -u
resolver=$1 program=$2
failed=0
fail() { echo "$*" >&2; failed=1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
list=$scratch/list
"$resolver" --list "$program" >"$list" || { echo "$resolver --list $program failed" >&2; exit 1; }
[ "$(wc -l <"$list")" -ge 5 ] || fail "--list gives fewer places than the program has: $(cat "$list")"
while read -r position place; do
  found=$("$resolver" "$program" "$position") || fail "$position: status $?"
  [ "$found" = "$place" ] || fail "$position: $found, not $place"
done <"$list"
# The ways of writing a position (one with a letter, where there is one),
# and the byte after it, where no place starts.
row=$(grep -m1 '^[0-9A-F]*[A-F]' "$list" || head -n 1 "$list")
position=${row%% *} place=${row#* }
lower=$(echo "$position" | tr 'A-F' 'a-f')
for given in "$position." "0x$position" "$lower"; do
  found=$("$resolver" "$program" "$given") || fail "$given: status $?"
  [ "$found" = "$place" ] || fail "$given: $found, not $place"
done
next=$(printf '%08X' $(( 0x$position + 1 )))
"$resolver" "$program" "$next" >/dev/null 2>&1
status=$?
[ "$status" -eq 1 ] || fail "$next, inside a place: status $status, not 1"
for refused in "" . 123456789 12G4 -1; do
  "$resolver" "$program" "$refused" >/dev/null 2>&1
  status=$?
  [ "$status" -eq 2 ] || fail "'$refused': status $status, not 2"
done
"$resolver" /dev/null 0 >/dev/null 2>&1
[ $? -eq 1 ] || fail "/dev/null: not refused with status 1"
exit $failed
