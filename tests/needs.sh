#!/bin/sh
# tools/needs against a made-up manifest and package database: a group
# installs its packages and those of the groups it names, each once, and
# without their Recommends; a group that the manifest lacks is refused, and
# nothing is installed. A package given as such: it installs the machine's
# own copy of one of which only another architecture's is installed, takes
# Architecture: all and NAME:ARCH packages as they are. It writes nothing
# on standard output but a --list. A name that no package of the lists has
# is refused, not given to apt-get (which would take it as a pattern). Two
# clones asking for the same package at once install it once, one apt-get
# at a time.
# usage: needs.sh TOOLS_NEEDS
set -eu
tools=$(dirname "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The package lock of the tools under test: this folder's, not the machine's.
export SPHERE_PACKAGE_LOCK="$scratch/package-lock"
mkdir "$scratch/bin"

# A clone holding tools/needs with the made-up manifest.
clone() {
  mkdir -p "$scratch/$1/tools"
  cp "$tools/needs" "$tools/lib.sh" "$scratch/$1/tools/"
  cat >"$scratch/$1/tools/packages" <<'MANIFEST'
# A comment, and an empty line.

base     libmpfr-dev cmake
more     @base libgtest-dev python3-six newer
loop     @again b
again    @loop a
MANIFEST
}
clone made-up
needs=$scratch/made-up/tools/needs

# The installed packages: name, architecture, status.
cat >"$scratch/installed" <<'TABLE'
libmpfr-dev arm64 install ok installed
libgtest-dev amd64 install ok installed
libgtest-dev arm64 install ok installed
python3-six all install ok installed
cmake amd64 deinstall ok config-files
TABLE
cat >"$scratch/bin/dpkg" <<'STUB'
#!/bin/sh
echo amd64
STUB
cat >"$scratch/bin/dpkg-query" <<STUB
#!/bin/sh
for last; do :; done
awk -v name="\$last" '\$1 == name { print \$2, \$3, \$4, \$5 }' "$scratch/installed"
STUB
cat >"$scratch/bin/apt-get" <<STUB
#!/bin/sh
[ "\$*" = "-o DPkg::Lock::Timeout=900 update -qq" ] || echo "\$*" >>"$scratch/asked"
STUB
# apt-cache pkgnames: the packages that the package lists hold.
cat >"$scratch/bin/apt-cache" <<'STUB'
#!/bin/sh
printf '%s\n' libmpfr-dev cmake libgtest-dev python3-six newer a b libc6 nothing-such
STUB
printf '#!/bin/sh\necho 0\n' >"$scratch/bin/id"
chmod +x "$scratch/bin/"*

failed=0
# arguments | status | what apt-get must be asked to install ("" for
# nothing) | what standard error must say
while IFS='|' read -r arguments status expected says; do
  rm -f "$scratch/asked"
  actual=0
  # shellcheck disable=SC2086
  PATH="$scratch/bin:$PATH" "$needs" $arguments >"$scratch/out" 2>"$scratch/err" || actual=$?
  asked=$(sed 's/^-o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends //' "$scratch/asked" 2>/dev/null || true)
  if [ "$actual" != "$status" ]; then
    echo "tools/needs $arguments: status $actual, expected $status: $(cat "$scratch/err")" >&2; failed=1
  fi
  if [ "$asked" != "$expected" ]; then
    echo "tools/needs $arguments: apt-get asked '$asked', expected install -y -qq --no-install-recommends '$expected'" >&2; failed=1
  fi
  if [ -s "$scratch/out" ]; then
    echo "tools/needs $arguments wrote on standard output: $(cat "$scratch/out")" >&2; failed=1
  fi
  if [ -n "$says" ] && ! grep -qF -- "$says" "$scratch/err"; then
    echo "tools/needs $arguments: standard error lacks '$says': $(cat "$scratch/err")" >&2; failed=1
  fi
done <<'CASES'
base|0|libmpfr-dev cmake|installed in
more|0|libmpfr-dev cmake newer|installed in
more base|0|libmpfr-dev cmake newer|installed in
base more|0|libmpfr-dev cmake newer|installed in
loop|0|a b|installed in
base --packages libmpfr-dev libc6:arm64|0|libmpfr-dev cmake libc6:arm64|installed in
base nothing-such|2||has no group nothing-such
@base|2||has no group @base
|2||usage: tools/needs
--packages libmpfr-dev|0|libmpfr-dev|installed in
--packages libmpfr-dev:arm64|0||
--packages libgtest-dev libgtest-dev:arm64|0||
--packages python3-six|0||
--packages cmake|0|cmake|installed in
--packages libmpfr-dev:ppc64el nothing-such libgtest-dev|0|libmpfr-dev:ppc64el nothing-such|installed in
--packages cmake g++-11|1||the package lists hold no package g++-11
CASES

# An ordinary user on a machine without sudo: nothing is installed, and
# standard error says what to do, naming the packages (a PATH of every
# command but sudo).
mkdir "$scratch/no-sudo"
for folder in $(echo "$PATH" | tr ':' ' '); do
  for command in "$folder"/*; do
    [ -e "$command" ] || continue  # an empty or missing folder of PATH
    name=${command##*/}
    [ "$name" = sudo ] || [ -e "$scratch/no-sudo/$name" ] || ln -s "$command" "$scratch/no-sudo/$name"
  done
done
printf '#!/bin/sh
case "$1" in -un) echo someone ;; *) echo 1000 ;; esac
' >"$scratch/bin/id"
rm -f "$scratch/asked"
status=0
PATH="$scratch/bin:$scratch/no-sudo" "$needs" base >"$scratch/out" 2>"$scratch/err" || status=$?
for says in "installing libmpfr-dev cmake needs root, and there is no sudo here" "Run this as root" \
    "apt-get install sudo && usermod -aG sudo someone" "apt-get install --no-install-recommends libmpfr-dev cmake"; do
  grep -qF -- "$says" "$scratch/err" || { echo "tools/needs without root and sudo: standard error lacks '$says'" >&2; failed=1; }
done
if [ "$status" != 1 ] || [ -e "$scratch/asked" ]; then
  echo "tools/needs without root and sudo: status $status, apt-get asked '$(cat "$scratch/asked" 2>/dev/null)'" >&2
  failed=1
fi
printf '#!/bin/sh
echo 0
' >"$scratch/bin/id"

# --list prints a group's packages, one a line, and installs nothing.
rm -f "$scratch/asked"
listed=$(PATH="$scratch/bin:$PATH" "$needs" --list more | paste -sd' ')
if [ "$listed" != "libmpfr-dev cmake libgtest-dev python3-six newer" ] || [ -e "$scratch/asked" ]; then
  echo "tools/needs --list more printed '$listed' and asked apt-get '$(cat "$scratch/asked" 2>/dev/null)'" >&2; failed=1
fi

# Two clones of tools/needs, started at once, with an apt-get that takes a
# second and notes when another one runs beside it; the install it makes is
# in the database the next time it is read.
cat >"$scratch/bin/apt-get" <<STUB
#!/bin/sh
mkdir "$scratch/apt-running" 2>/dev/null || echo "two apt-get at once: \$*" >>"$scratch/overlaps"
sleep 1
case "\$*" in
  *install*)
    echo "\$*" >>"$scratch/asked"
    for word; do
      case \$word in -*|*=*|install) ;; *) echo "\$word amd64 install ok installed" >>"$scratch/installed" ;; esac
    done ;;
esac
rmdir "$scratch/apt-running"
STUB
rm -f "$scratch/asked"
clone one
clone two
PATH="$scratch/bin:$PATH" "$scratch/one/tools/needs" base 2>"$scratch/one.err" &
one=$!
PATH="$scratch/bin:$PATH" "$scratch/two/tools/needs" base 2>"$scratch/two.err" &
two=$!
wait $one || { echo "the first clone's tools/needs failed: $(cat "$scratch/one.err")" >&2; failed=1; }
wait $two || { echo "the second clone's tools/needs failed: $(cat "$scratch/two.err")" >&2; failed=1; }
if [ -s "$scratch/overlaps" ]; then
  echo "two clones' tools/needs ran apt-get at once:" >&2; cat "$scratch/overlaps" >&2; failed=1
fi
if [ "$(grep -c . "$scratch/asked")" != 1 ]; then
  echo "two clones' tools/needs base installed it $(grep -c . "$scratch/asked") times, not once" >&2; failed=1
fi
# The installs took the lock of this folder, each holder writing itself
# into it; the machine's lock is never the tests'.
grep -q "^process [0-9]* (tools/needs .*, in " "$SPHERE_PACKAGE_LOCK" 2>/dev/null ||
  { echo "tools/needs took no lock $SPHERE_PACKAGE_LOCK (SPHERE_PACKAGE_LOCK)" >&2; failed=1; }
exit $failed
