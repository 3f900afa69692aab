#!/bin/sh
# tools/test's stages, in a clone whose CPU stage has stand-ins for
# tools/needs-cross and tools/test-cross: a name that is no stage's is
# refused with status 2 and the list of the stages, running nothing; a CPU
# the archive does not carry (--available's status 1) is one "not built"
# line with its reason, which fails the run under SPHERE_ALL_BUILT=1; any
# other failure to tell fails the stage, without building.
# usage: stages.sh TOOLS_TEST
set -eu
tools=$(dirname "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The package lock of the tools under test: this folder's, not the machine's.
export SPHERE_PACKAGE_LOCK="$scratch/package-lock"
mkdir -p "$scratch/clone/tools" "$scratch/clone/cmake"
cp "$1" "$tools/lib.sh" "$scratch/clone/tools/"
echo "aarch64  arm64  aarch64-linux-gnu  qemu-aarch64  mpfr  libmpfr-dev" >"$scratch/clone/cmake/cross-targets"
# --available answers with the status and line of the file "available".
cat >"$scratch/clone/tools/needs-cross" <<STUB
#!/bin/sh
read -r status reason <"$scratch/available"
[ -z "\$reason" ] || echo "\$reason"
exit \$status
STUB
cat >"$scratch/clone/tools/test-cross" <<STUB
#!/bin/sh
echo "built \$1"
STUB
chmod +x "$scratch/clone/tools/"*

failed=0
# arguments | --available's status and line | SPHERE_ALL_BUILT | tools/test's
# status | a line it must write (a pattern; "" for none) | what it must not write
while IFS='|' read -r arguments available all_built status line absent; do
  echo "$available" >"$scratch/available"
  got=0 wrong=0
  # shellcheck disable=SC2086
  SPHERE_ALL_BUILT=$all_built "$scratch/clone/tools/test" $arguments >"$scratch/out" 2>&1 || got=$?
  label="tools/test $arguments (--available: $available; SPHERE_ALL_BUILT=$all_built)"
  [ "$got" = "$status" ] || { echo "$label: status $got, expected $status" >&2; wrong=1; }
  if [ -n "$line" ] && ! grep -qx -- "$line" "$scratch/out"; then
    echo "$label wrote no line '$line'" >&2; wrong=1
  fi
  if grep -qF -- "$absent" "$scratch/out"; then
    echo "$label wrote '$absent'" >&2; wrong=1
  fi
  [ "$wrong" = 0 ] || { sed 's/^/  | /' "$scratch/out" >&2; failed=1; }
done <<'CASES'
nosuch|0||2|tools/test: no stage is named nosuch; the stages: native .* aarch64 .*|===
Native aarch64|0||2||===
aarch64|0||0|built aarch64|not built
aarch64|1 the bookworm release file lists no arm64||0|not built: the bookworm release file lists no arm64|built aarch64
aarch64|1 the bookworm release file lists no arm64|1|1|not built: the bookworm release file lists no arm64|stages passed
aarch64|3||3||built aarch64
CASES
exit $failed
