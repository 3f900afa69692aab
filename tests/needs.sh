#!/bin/sh
# tools/needs against a made-up package database: it installs the machine's
# own copy of a package of which only another architecture's is installed,
# takes Architecture: all and NAME:ARCH packages as they are, and writes
# nothing on standard output.
# usage: needs.sh TOOLS_NEEDS
set -eu
needs=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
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
exit $failed
