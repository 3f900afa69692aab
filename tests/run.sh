#!/bin/sh
# tools/run, the README's first command, in a clone whose tools/needs, cmake
# and program are stand-ins: with CMake 3.25 or later it builds with the run
# preset and starts the program; with an older CMake it stops at once,
# building nothing, and says what to do instead: Debian 12 or later, or the
# build with CMake alone, whose command it prints.
# usage: run.sh TOOLS_RUN
set -eu
tools=$(dirname "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/clone/tools" "$scratch/clone/build-run" "$scratch/bin"
cp "$1" "$tools/lib.sh" "$scratch/clone/tools/"
printf '#!/bin/sh\n' >"$scratch/clone/tools/needs"
printf '#!/bin/sh\necho "the dialogue"\n' >"$scratch/clone/build-run/sphere"
cat >"$scratch/bin/cmake" <<STUB
#!/bin/sh
[ "\$1" != --version ] || { echo "cmake version \$(cat "$scratch/version")"; exit 0; }
echo "cmake \$*" >>"$scratch/ran"
STUB
chmod +x "$scratch/clone/tools/"* "$scratch/clone/build-run/sphere" "$scratch/bin/"*

failed=0
# CMake's version | status | standard output | what standard error must say
# (a fixed text; "" for nothing) | whether cmake builds
while IFS='|' read -r version status out says builds; do
  echo "$version" >"$scratch/version"
  rm -f "$scratch/ran"
  got=0
  PATH="$scratch/bin:$PATH" "$scratch/clone/tools/run" >"$scratch/out" 2>"$scratch/err" || got=$?
  label="tools/run with CMake $version"
  [ "$got" = "$status" ] || { echo "$label: status $got, expected $status" >&2; failed=1; }
  [ "$(cat "$scratch/out")" = "$out" ] || { echo "$label wrote '$(cat "$scratch/out")', expected '$out'" >&2; failed=1; }
  if [ -n "$says" ] && ! grep -qF -- "$says" "$scratch/err"; then
    echo "$label: standard error lacks '$says': $(cat "$scratch/err")" >&2; failed=1
  fi
  if [ "$builds" = yes ] && ! grep -qx "cmake --preset run" "$scratch/ran" 2>/dev/null; then
    echo "$label: no cmake --preset run" >&2; failed=1
  elif [ "$builds" = no ] && [ -e "$scratch/ran" ]; then
    echo "$label built: $(cat "$scratch/ran")" >&2; failed=1
  fi
done <<'CASES'
3.25.1|0|the dialogue||yes
3.31.6|0|the dialogue||yes
3.18.4|1||needs CMake 3.25 or later: Debian 12|no
3.18.4|1||cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF &&|no
3.3.2|1||This CMake is 3.3.2|no
CASES
exit $failed
