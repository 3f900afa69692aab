#!/bin/sh
# The manual page renders without a single warning, both in groff's strictest
# mode and through man, shows the version, has no empty section, and its
# example of a piped run is what the built program writes; each OTHER-PAGE
# renders without a warning and shows the version too.
# usage: manual.sh PAGE VERSION PROGRAM [OTHER-PAGE...]
# SPHERE_RUNNER, when set, runs PROGRAM (an emulator for another machine's).
set -eu
page=$1 version=$2 program=$3
shift 3
failed=0
fail() { echo "$*" >&2; failed=1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# render PAGE: PAGE as man shows it, in $scratch/lines, after checking that
# it renders without a warning and that its footer shows the version.
render() {
  warnings=$(groff -ww -z -man "$1" 2>&1)
  [ -z "$warnings" ] || fail "$1: groff -ww: $warnings"
  # man's filters run without its system-call sandbox, which a library
  # preloaded into every process (libfaketime, as reprotest varies the
  # time) makes them fail in; the pages are the tree's own.
  MAN_DISABLE_SECCOMP=1 MANWIDTH=80 man --warnings=w -l "$1" >"$scratch/text" 2>"$scratch/warnings" ||
    fail "$1: man -l failed"
  [ ! -s "$scratch/warnings" ] || fail "$1: man -l: $(cat "$scratch/warnings")"
  sed 's/^ *//' "$scratch/text" >"$scratch/lines"
  title=$(sed -n 's/^\.TH \([^ ]*\) 1 .*/\1/p' "$1")
  grep -q "^sphere $version  *$title(1)\$" "$scratch/lines" || fail "$1: the footer does not show the version $version"
}

for other; do
  render "$other"
done
render "$page"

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
