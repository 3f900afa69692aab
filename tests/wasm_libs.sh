#!/bin/sh
# Two clones' tools/wasm-libs started at once on one cache, with stand-ins for
# apt, dpkg-source and emscripten whose "build" takes a second (two in the
# second clone, so that a second build would publish after the first): both
# print the same cache, whole; it is built once; and once whole, the cache is
# never deleted or replaced under a reader, which watches it until both are
# done.
# usage: wasm_libs.sh TOOLS_WASM_LIBS
set -eu
wasm_libs=$1
tools=$(dirname "$wasm_libs")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The package lock of the tools under test: this folder's, not the machine's.
export SPHERE_PACKAGE_LOCK="$scratch/package-lock"
mkdir "$scratch/bin"
stub() { cat >"$scratch/bin/$1"; chmod +x "$scratch/bin/$1"; }

# Everything is installed; every source package is version 1.0-1.
stub dpkg <<'STUB'
#!/bin/sh
echo amd64
STUB
stub dpkg-query <<'STUB'
#!/bin/sh
case "$2" in *Architecture*) echo "amd64 install ok installed" ;; *) echo 3.1.6 ;; esac
STUB
stub apt-cache <<'STUB'
#!/bin/sh
echo "  Candidate: 1.0-1"
STUB
stub apt-get <<'STUB'
#!/bin/sh
case " $* " in *" source "*)
  for package; do :; done
  : >"${package}_1.0.orig.tar.xz"
  printf 'Version: 1.0-1\nFiles:\n 0 0 %s_1.0.orig.tar.xz\n' "$package" >"${package}_1.0-1.dsc" ;;
esac
STUB
stub dpkg-source <<'STUB'
#!/bin/sh
for folder; do :; done
mkdir -p "$folder/mini-gmp"
STUB
stub emconfigure <<'STUB'
#!/bin/sh
for argument; do case $argument in --prefix=*) echo "${argument#--prefix=}" >prefix ;; esac; done
STUB
stub emmake <<'STUB'
#!/bin/sh
prefix=$(cat prefix)
sleep "$STUB_BUILD_SECONDS"
mkdir -p "$prefix/lib" "$prefix/include"
echo mpfr >"$prefix/lib/libmpfr.a"
: >"$prefix/include/mpfr.h"
: >"$prefix/include/mini-gmp.h"
STUB
stub emar <<'STUB'
#!/bin/sh
case $1 in x) : >mini-gmp.o ;; rcs) echo gmp >"$2" ;; esac
STUB

for clone in one two; do
  mkdir -p "$scratch/$clone/tools"
  cp "$wasm_libs" "$tools/needs" "$tools/packages" "$tools/lib.sh" "$scratch/$clone/tools/"
done
export SPHERE_WASM_CACHE="$scratch/cache" PATH="$scratch/bin:$PATH"
STUB_BUILD_SECONDS=1 "$scratch/one/tools/wasm-libs" >"$scratch/one.out" 2>"$scratch/one.err" &
one=$!
STUB_BUILD_SECONDS=2 "$scratch/two/tools/wasm-libs" >"$scratch/two.out" 2>"$scratch/two.err" &
two=$!

# The reader: from the moment a whole cache is there, the same files stay
# there (the inode numbers of the folder and its files) until both are done.
whole() { [ -f "$1/lib/libmpfr.a" ] && [ -f "$1/lib/libgmp.a" ] && [ -f "$1/SOURCE" ]; }
snapshot() { find "$1" -printf '%i %p\n' | sort; }
failed=0
first=
while kill -0 $one 2>/dev/null || kill -0 $two 2>/dev/null; do
  for prefix in "$scratch"/cache/gmp-*; do
    case $prefix in *.partial|*'*'*) continue ;; esac
    if [ -z "$first" ] && whole "$prefix"; then
      first=$prefix; snapshot "$prefix" >"$scratch/first"
    fi
  done
  if [ -n "$first" ] && ! snapshot "$first" 2>/dev/null | cmp -s - "$scratch/first"; then
    echo "the whole cache $first was deleted or replaced while a reader used it" >&2; failed=1; break
  fi
  sleep 0.05
done
wait $one || { echo "the first clone's tools/wasm-libs failed: $(cat "$scratch/one.err")" >&2; failed=1; }
wait $two || { echo "the second clone's tools/wasm-libs failed: $(cat "$scratch/two.err")" >&2; failed=1; }
if [ -z "$first" ]; then
  # Both were done before the reader looked: the cache they printed is the first.
  first=$(cat "$scratch/one.out")
elif ! snapshot "$first" 2>/dev/null | cmp -s - "$scratch/first"; then
  echo "the whole cache $first was replaced" >&2; failed=1
fi

for clone in one two; do
  prefix=$(cat "$scratch/$clone.out")
  [ "$prefix" = "$first" ] || { echo "clone $clone printed '$prefix', not the first whole cache '$first'" >&2; failed=1; }
  whole "$prefix" || { echo "clone $clone printed '$prefix', which is not whole" >&2; failed=1; }
done
builds=$(cat "$scratch/one.err" "$scratch/two.err" | grep -c '^wasm libraries: building' || true)
[ "$builds" = 1 ] || { echo "the two clones built the libraries $builds times, not once" >&2; failed=1; }
exit $failed
