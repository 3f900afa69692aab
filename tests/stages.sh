#!/bin/sh
# tools/test's stages, in a clone whose CPU stage has stand-ins for
# tools/needs-cross and tools/test-cross, and whose dpkg, apt-cache and
# apt-get are stand-ins too (every package installed; the package lists
# hold every package of tools/packages but those a case takes out; apt-get
# must never run): a name that is no stage's is refused with status 2 and
# the list of the stages, running nothing; a CPU the archive does not carry
# (--available's status 1) is one "not built" line with its reason, which
# fails the run under SPHERE_ALL_BUILT=1; any other failure to tell fails
# the stage, without building. --check, every stage's prerequisites check,
# names each package of a stage's groups that the lists lack, or what a
# CPU's stage lacks besides (tools/needs-cross --check, the stand-in's
# answer), and fails then, installing nothing; where the lists were never
# fetched, it says to fetch them. Every other script, cmake and ctest are
# stand-ins too: each stage alone calls one at least and passes, fails when
# that call fails, and the run of every stage makes the calls of all of
# them in turn.
# usage: stages.sh TOOLS_TEST
set -eu
tools=$(dirname "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The package lock of the tools under test: this folder's, not the machine's.
export SPHERE_PACKAGE_LOCK="$scratch/package-lock"
mkdir -p "$scratch/clone/tools" "$scratch/clone/cmake"
cp "$1" "$tools/lib.sh" "$tools/needs" "$tools/packages" "$scratch/clone/tools/"
echo "aarch64  arm64  aarch64-linux-gnu  qemu-aarch64  portable  libgtest-dev" >"$scratch/clone/cmake/cross-targets"
# --available answers with the status and line of the file "available".
cat >"$scratch/clone/tools/needs-cross" <<STUB
#!/bin/sh
read -r status reason <"$scratch/available"
[ -z "\$reason" ] || echo "\$reason"
exit \$status
STUB
# Every other script of tools/ and bench/, and cmake and ctest, which the
# stages' commands call: each notes its call in the file "ran" and ends with
# the status in the file "status".
echo 0 >"$scratch/status"
mkdir -p "$scratch/clone/bench" "$scratch/bin"
# stand_in FILE NAME
stand_in() {
  cat >"$1" <<STUB
#!/bin/sh
echo "$2 \$*" >>"$scratch/ran"
exit \$(cat "$scratch/status")
STUB
}
for script in "$tools"/* "$tools"/../bench/*; do
  place=$(basename "$(dirname "$script")")/$(basename "$script")
  [ -e "$scratch/clone/$place" ] || stand_in "$scratch/clone/$place" "$place"
done
stand_in "$scratch/bin/cmake" cmake
stand_in "$scratch/bin/ctest" ctest
cat >"$scratch/clone/tools/test-cross" <<STUB
#!/bin/sh
echo "built \$1"
echo "tools/test-cross \$*" >>"$scratch/ran"
exit \$(cat "$scratch/status")
STUB
printf '#!/bin/sh\necho amd64\n' >"$scratch/bin/dpkg"
printf '#!/bin/sh\necho all install ok installed\n' >"$scratch/bin/dpkg-query"
printf '#!/bin/sh\necho "$*" >>"%s/apt-get-ran"\nexit 1\n' "$scratch" >"$scratch/bin/apt-get"
# apt-cache pkgnames: every package of tools/packages but those of "lacking".
cat >"$scratch/bin/apt-cache" <<STUB
#!/bin/sh
grep -vxF -f "$scratch/lacking" "$scratch/every-package"
STUB
# apt-config names package lists of this folder, which hold an index.
printf '#!/bin/sh\necho "lists='"'%s/lists/'"'"\n' "$scratch" >"$scratch/bin/apt-config"
mkdir "$scratch/lists"
: >"$scratch/lists/deb.debian.org_debian_dists_stable_main_binary-amd64_Packages"
chmod +x "$scratch/clone/tools/"* "$scratch/clone/bench/"* "$scratch/bin/"*
export PATH="$scratch/bin:$PATH"
"$scratch/clone/tools/needs" --list $(awk '!/^#/ && NF { print $1 }' "$tools/packages") >"$scratch/every-package"

failed=0
# arguments | --available's status and line | the packages the lists lack |
# SPHERE_ALL_BUILT | tools/test's status | a line it must write (a pattern;
# "" for none) | what it must not write
while IFS='|' read -r arguments available lacking all_built status line absent; do
  echo "$available" >"$scratch/available"
  printf '%s\n' $lacking >"$scratch/lacking"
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
nosuch|0|||2|tools/test: no stage is named nosuch; the stages: native .* aarch64 .*|===
Native aarch64|0|||2||===
aarch64|0|||0|built aarch64|not built
aarch64|1 the bookworm release file lists no arm64|||0|not built: the bookworm release file lists no arm64|built aarch64
aarch64|1 the bookworm release file lists no arm64||1|1|not built: the bookworm release file lists no arm64|stages passed
aarch64|3|||3||built aarch64
--check|0|||0|native: the package lists hold all it needs (native)|hold no
--check|0|libbenchmark-dev||1|micro: the package lists hold no libbenchmark-dev (micro)|native: the package lists hold no
--check|0|mmdebstrap lintian||1|release: the package lists hold no lintian mmdebstrap .*|aarch64: the package lists hold no
--check wasm|0|cmake||1|wasm: the package lists hold no cmake (native wasm)|native:
--check nosuch|0|||2|tools/test: no stage is named nosuch; .*|package lists
--check aarch64|0|||0|aarch64: the package lists hold all it needs (native cross, the CPU's compiler and libraries)|hold no
--check aarch64|1 the bookworm release file lists no arm64|||1|aarch64: the bookworm release file lists no arm64|hold all
--check aarch64|1 the package lists hold no libgtest-dev:arm64|||1|aarch64: the package lists hold no libgtest-dev:arm64|hold all
--check aarch64|3|||3||hold
CASES
# Package lists that were never fetched: --check says to fetch them.
mv "$scratch/lists" "$scratch/fetched-lists"
mkdir "$scratch/lists"
got=0
"$scratch/clone/tools/test" --check native >"$scratch/out" 2>&1 || got=$?
if [ "$got" != 1 ] || ! grep -q "never fetched: run apt update" "$scratch/out"; then
  echo "tools/test --check with package lists never fetched: status $got, and it said:" >&2
  sed 's/^/  | /' "$scratch/out" >&2; failed=1
fi
rm -rf "$scratch/lists"
mv "$scratch/fetched-lists" "$scratch/lists"
# Each stage alone runs its command: it calls a script or cmake, and passes;
# that call failing fails the stage and the run. Every stage at once runs
# the same calls, stage after stage.
echo "0 " >"$scratch/available"
: >"$scratch/lacking"
: >"$scratch/every-stage"
for stage in $("$scratch/clone/tools/test" --list | sed 's/:.*//'); do
  for status in 0 1; do
    echo "$status" >"$scratch/status"
    rm -f "$scratch/ran"
    got=0
    "$scratch/clone/tools/test" "$stage" >"$scratch/out" 2>&1 || got=$?
    [ "$status" = 1 ] || cat "$scratch/ran" >>"$scratch/every-stage" 2>/dev/null || true
    if [ ! -s "$scratch/ran" ]; then
      echo "tools/test $stage ran nothing" >&2; failed=1
    elif [ "$status" = 0 ] && { [ "$got" != 0 ] || ! grep -q "stages passed" "$scratch/out"; }; then
      echo "tools/test $stage: status $got where its command passed" >&2; failed=1
    elif [ "$status" = 1 ] && { [ "$got" = 0 ] || grep -q "stages passed" "$scratch/out"; }; then
      echo "tools/test $stage: status $got, where its command failed" >&2; failed=1
    else
      continue
    fi
    sed 's/^/  | /' "$scratch/out" >&2
  done
done
echo 0 >"$scratch/status"
rm -f "$scratch/ran"
"$scratch/clone/tools/test" >"$scratch/out" 2>&1 || { echo "tools/test failed with every stage passing" >&2; failed=1; }
if ! cmp -s "$scratch/ran" "$scratch/every-stage"; then
  echo "tools/test, every stage, ran other calls than each stage alone:" >&2
  diff "$scratch/every-stage" "$scratch/ran" >&2 || true
  failed=1
fi

if [ -e "$scratch/apt-get-ran" ]; then
  echo "apt-get ran: $(cat "$scratch/apt-get-ran")" >&2; failed=1
fi
exit $failed
