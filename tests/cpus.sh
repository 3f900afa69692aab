#!/bin/sh
# Made-up CPUs, new rows of cmake/cross-targets in a scratch copy of the
# tree, reach everything that builds for the CPUs with no other edit: the
# stages of tools/test (each a stage of its own, which runs tools/test-cross
# for it), the targets of the release, and the preset cross, whose
# toolchain file takes the row's compiler and whose configuration takes the
# row's arithmetic (one row names the portable one, one the x87 unit; their
# compilers are stand-ins for COMPILER that leave a mark). The CPU built natively is a row too: a made-up one
# in its place is the release's native CPU, and no stage of its own.
# usage: cpus.sh SOURCE_DIR COMPILER
set -eu
source_dir=$1 compiler=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The package lock of the tools under test: this folder's, not the machine's.
export SPHERE_PACKAGE_LOCK="$scratch/package-lock"
copy=$scratch/copy
mkdir -p "$copy/tools/release-steps" "$scratch/bin"
for file in CMakeLists.txt CMakePresets.json NEWS bench cmake doc src; do
  cp -r "$source_dir/$file" "$copy/"
done
cp "$source_dir/tools/test" "$source_dir/tools/lib.sh" "$copy/tools/"
cp "$source_dir/tools/release-steps/targets.sh" "$copy/tools/release-steps/"
grep -v ' native ' "$source_dir/cmake/cross-targets" >"$copy/cmake/cross-targets"
cat >>"$copy/cmake/cross-targets" <<ROWS
madeup    madeup    madeup-linux-gnu    qemu-madeup    portable  libmadeup-dev
madeup87  madeup87  madeup87-linux-gnu  qemu-madeup87  x87       libmadeup-dev
homecpu   homearch  native              -              x87       -
ROWS
# The archive carries every CPU, and installs nothing; a CPU's stage says
# what it was asked for.
printf '#!/bin/sh\n[ "$1" != --arch ] || echo "$2"\n' >"$copy/tools/needs-cross"
printf '#!/bin/sh\necho "built $1"\n' >"$copy/tools/test-cross"
printf '#!/bin/sh\n' >"$copy/tools/needs"
chmod +x "$copy/tools/needs-cross" "$copy/tools/test-cross" "$copy/tools/needs"
for cpu in madeup madeup87; do
  printf '#!/bin/sh\n: >"%s"\nexec "%s" "$@"\n' "$scratch/$cpu-compiled" "$compiler" >"$scratch/bin/$cpu-linux-gnu-g++"
done
chmod +x "$scratch/bin/"*

failed=0
fault() { echo "$*" >&2; failed=1; }

stages=$("$copy/tools/test" --list)
for cpu in madeup madeup87; do
  grep -q "^$cpu: " <<TEXT || fault "tools/test --list has no stage $cpu"
$stages
TEXT
  "$copy/tools/test" "$cpu" | grep -qx "built $cpu" || fault "tools/test $cpu did not cross-build $cpu"
done
! grep -q '^homecpu: ' <<TEXT || fault "tools/test --list has a stage for homecpu, which is built natively"
$stages
TEXT

release=$(cd "$copy" && bash -c '. tools/lib.sh && . tools/release-steps/targets.sh && select_targets >/dev/null &&
  echo "native $native_cpu $native_arch, cross ${targets[*]}"')
case "$release " in
  "native homecpu homearch, cross "*" madeup madeup87 ") ;;
  *) fault "the release's CPUs are: $release; not the native homecpu (homearch), and madeup and madeup87 cross-built" ;;
esac

# The configuration of each, without the tests (GoogleTest and Python are
# not the CPU's); what it says of the arithmetic, and the compiler it took.
while read -r cpu arithmetic; do
  log=$scratch/$cpu.log
  (cd "$copy" && PATH="$scratch/bin:$PATH" SPHERE_CROSS_TARGET=$cpu cmake --preset cross -DBUILD_TESTING=OFF) >"$log" 2>&1 ||
    fault "cmake --preset cross for $cpu failed: $(tail -n 15 "$log")"
  grep -qx -- "-- Extended arithmetic: $arithmetic" "$log" ||
    fault "cmake --preset cross for $cpu does not say \"Extended arithmetic: $arithmetic\": $(grep arithmetic "$log")"
  [ -e "$scratch/$cpu-compiled" ] || fault "cmake --preset cross for $cpu did not run $cpu-linux-gnu-g++"
  [ -f "$copy/build-$cpu/CMakeCache.txt" ] || fault "cmake --preset cross for $cpu configured no build-$cpu/"
done <<CPUS
madeup portable
madeup87 x87
CPUS
exit $failed
