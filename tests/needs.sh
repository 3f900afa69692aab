#!/bin/sh
# tools/needs against a made-up package database: it installs the machine's
# own copy of a package of which only another architecture's is installed,
# takes Architecture: all and NAME:ARCH packages as they are, and writes
# nothing on standard output. Two clones asking for the same package at once
# install it once, one apt-get at a time.
# usage: needs.sh TOOLS_NEEDS
set -eu
needs=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The package lock of the tools under test: this folder's, not the machine's.
export SPHERE_PACKAGE_LOCK="$scratch/package-lock"
mkdir "$scratch/bin"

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
printf '#!/bin/sh\necho 0\n' >"$scratch/bin/id"
chmod +x "$scratch/bin/"*

failed=0
# packages asked for | what apt-get must be asked to install ("" for nothing)
while IFS='|' read -r packages expected; do
  rm -f "$scratch/asked"
  # shellcheck disable=SC2086
  PATH="$scratch/bin:$PATH" "$needs" $packages >"$scratch/out" 2>/dev/null
  asked=$(sed 's/^-o DPkg::Lock::Timeout=900 install -y -qq //' "$scratch/asked" 2>/dev/null || true)
  if [ "$asked" != "$expected" ]; then
    echo "tools/needs $packages: installed '$asked', expected '$expected'" >&2; failed=1
  fi
  if [ -s "$scratch/out" ]; then
    echo "tools/needs $packages wrote on standard output: $(cat "$scratch/out")" >&2; failed=1
  fi
done <<'CASES'
libmpfr-dev|libmpfr-dev
libmpfr-dev:arm64|
libgtest-dev libgtest-dev:arm64|
python3-six|
cmake|cmake
libmpfr-dev:ppc64el nothing-such libgtest-dev|libmpfr-dev:ppc64el nothing-such
CASES

# Two clones of tools/needs, started at once, with an apt-get that takes a
# second and notes when another one runs beside it; the install it makes is
# in the database the next time it is read.
cat >"$scratch/bin/apt-get" <<STUB
#!/bin/sh
mkdir "$scratch/apt-running" 2>/dev/null || echo "two apt-get at once: \$*" >>"$scratch/overlaps"
sleep 1
case "\$*" in
  *install*) echo "\$*" >>"$scratch/asked"; for last; do :; done; echo "\$last amd64 install ok installed" >>"$scratch/installed" ;;
esac
rmdir "$scratch/apt-running"
STUB
rm -f "$scratch/asked"
for clone in one two; do
  mkdir -p "$scratch/$clone/tools"
  cp "$needs" "$(dirname "$needs")/lib.sh" "$scratch/$clone/tools/"
done
PATH="$scratch/bin:$PATH" "$scratch/one/tools/needs" libmpfr-dev 2>"$scratch/one.err" &
one=$!
PATH="$scratch/bin:$PATH" "$scratch/two/tools/needs" libmpfr-dev 2>"$scratch/two.err" &
two=$!
wait $one || { echo "the first clone's tools/needs failed: $(cat "$scratch/one.err")" >&2; failed=1; }
wait $two || { echo "the second clone's tools/needs failed: $(cat "$scratch/two.err")" >&2; failed=1; }
if [ -s "$scratch/overlaps" ]; then
  echo "two clones' tools/needs ran apt-get at once:" >&2; cat "$scratch/overlaps" >&2; failed=1
fi
if [ "$(grep -c . "$scratch/asked")" != 1 ]; then
  echo "two clones' tools/needs libmpfr-dev installed it $(grep -c . "$scratch/asked") times, not once" >&2; failed=1
fi
exit $failed
