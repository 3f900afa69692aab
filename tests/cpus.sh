#!/bin/sh
# A made-up CPU, one new row of cmake/cross-targets in a scratch copy of the
# files that read the table, reaches everything that builds for the CPUs
# with no other edit: the stages of tools/test (as a stage of its own, which
# runs tools/test-cross for it), the targets of the release, and the preset
# cross, whose toolchain file takes that row's compiler.
# usage: cpus.sh SOURCE_DIR
set -eu
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The package lock of the tools under test: this folder's, not the machine's.
export SPHERE_PACKAGE_LOCK="$scratch/package-lock"
copy=$scratch/copy
mkdir -p "$copy/tools/release-steps"
cp -r "$source_dir/cmake" "$source_dir/CMakePresets.json" "$copy/"
cp "$source_dir/tools/test" "$source_dir/tools/lib.sh" "$copy/tools/"
cp "$source_dir/tools/release-steps/targets.sh" "$copy/tools/release-steps/"
echo "madeup   madeup   madeup-linux-gnu       qemu-madeup   libmadeup-dev" >>"$copy/cmake/cross-targets"
# The archive carries every CPU, and installs nothing; a CPU's stage says
# what it was asked for.
printf '#!/bin/sh\n[ "$1" != --arch ] || echo "$2"\n' >"$copy/tools/needs-cross"
printf '#!/bin/sh\necho "built $1"\n' >"$copy/tools/test-cross"
chmod +x "$copy/tools/needs-cross" "$copy/tools/test-cross"
printf 'cmake_minimum_required(VERSION 3.18)\nproject(madeup CXX)\n' >"$copy/CMakeLists.txt"

failed=0
fault() { echo "$*" >&2; failed=1; }

"$copy/tools/test" --list | grep -q '^madeup: ' || fault "tools/test --list has no stage madeup"
"$copy/tools/test" madeup | grep -qx 'built madeup' || fault "tools/test madeup did not cross-build madeup"
targets=$(cd "$copy" && bash -c '. tools/release-steps/targets.sh && select_targets >/dev/null && echo "${targets[*]}"')
case " $targets " in *" madeup "*) ;; *) fault "the release's targets are $targets, without madeup" ;; esac
configured=$(cd "$copy" && SPHERE_CROSS_TARGET=madeup cmake --preset cross 2>&1) || true
case $configured in *madeup-linux-gnu-g++*) ;; *) fault "cmake --preset cross for madeup names no madeup-linux-gnu-g++: $configured" ;; esac
[ -d "$copy/build-madeup" ] || fault "cmake --preset cross for madeup made no build-madeup/"
exit $failed
