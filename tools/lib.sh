# What the scripts of tools/ and bench/ share; they source it, nobody runs it.
# It stops a script at its first failure, moves to the project's root, builds
# and tests in parallel, and gives the script a scratch folder ($scratch),
# removed on exit with whatever else on_exit names.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# As many build jobs and tests at once as the machine has cores, unless set.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# on_exit COMMAND-LINE: run when the script exits, the last one named first.
exit_steps=()
on_exit() { exit_steps=("$1" "${exit_steps[@]}"); }
run_exit_steps() {
  local step
  for step in "${exit_steps[@]}"; do eval "$step" || true; done
}
trap run_exit_steps EXIT

scratch=$(mktemp -d)
on_exit 'rm -rf "$scratch"'

# took LABEL START: the seconds since START, a reading of $SECONDS.
took() { echo "$1: $(( SECONDS - $2 )) s"; }

# as_root COMMAND...: COMMAND as root, through sudo when not root already;
# where there is no sudo, it says what to do instead and fails.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "$1 needs root, and there is no sudo here: run this as root, or install sudo" >&2
    return 1
  fi
}

# take_lock FILE WHAT: takes the lock FILE on descriptor 9, first saying
# whom it waits for when another script holds it (each holder writes itself
# into the file: WHAT, the process and its folder). Closing the descriptor
# (release_lock), or the script's end, lets it go.
take_lock() {
  exec 9<>"$1" || return
  if ! flock -n 9; then
    echo "waiting for the lock $1, held by $(cat "$1")" >&2
    flock 9 || return
  fi
  echo "process $$ ($2, in $PWD)" >"$1"
}
release_lock() { exec 9<&-; }

# The package lock: every package list update and install these tools make
# takes it first, whichever clone runs them, and waits for it. apt's own
# locks make a second apt-get fail instead (the package lists' lock waits
# for nobody). It is in the machine's lock folder, writable by all (made by
# root where the folder is not), so that a user's script can say who holds
# it too. SPHERE_PACKAGE_LOCK names another file: the tests of these tools
# take one in their own scratch folder, never the machine's.
package_lock=${SPHERE_PACKAGE_LOCK:-/run/lock/sphere-packages}
take_package_lock() {
  [ -e "$package_lock" ] || (umask 0 && : >>"$package_lock") 2>/dev/null ||
    as_root sh -c 'umask 0; mkdir -p "${1%/*}"; : >>"$1"' sh "$package_lock" || return
  take_lock "$package_lock" "$1"
}

# archive_carries PACKAGE: whether this machine's package lists hold a package
# of exactly that name. (apt-cache show and apt-get install take a name that
# holds no package as a pattern: "g++-11" then finds "...+clang-11...".)
archive_carries() { apt-cache pkgnames "$1" | grep -xF -- "$1" >/dev/null; }

# apt_get [--as-caller] ARGUMENT...: every apt-get of these tools,
# non-interactive, reading nothing from standard input (that stays the
# caller's: a dialogue's input), and without the package lock's descriptor,
# which a daemon that a package starts would otherwise keep. As root (through sudo when not root), for what
# changes the machine: updates of its package lists and installs, which the
# caller makes under the package lock (take_package_lock). --as-caller: as
# the calling user and without the lock, for what leaves the machine as it
# is: apt-get download into the current folder, and apt-get update and
# source on package lists of the caller's own (Dir::State::Lists in a
# scratch folder). Run by root, those download as root: apt's own user may
# not write into the caller's folder.
apt_get() {
  local as=as_root
  if [ "$1" = --as-caller ]; then
    as=
    shift
    set -- -o APT::Sandbox::User=root "$@"
  fi
  $as env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@" </dev/null 9<&-
}

# release_sources RELEASE: this machine's apt sources, its release's name
# (and those of its updates and security suites) changed to RELEASE, as
# files of the scratch folder named in the array sources (for mmdebstrap).
release_sources() {
  local host_release file
  host_release=$(. /etc/os-release && echo "$VERSION_CODENAME")
  sources=()
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$file" ] || continue
    sources+=("$scratch/sources-$1-${#sources[@]}.${file##*.}")
    sed -E "s/\b$host_release(-[a-z]+)?\b/$1\1/g" "$file" >"${sources[-1]}"
  done
}

# Where the recipes of packaging/ find the releases (the publisher puts
# its own address there).
releases_address=https://sphere.example/releases/

# The version, from project() in CMakeLists.txt.
project_version() { sed -n 's/^project(sphere VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt; }

# The Linux CPUs, the rows of cmake/cross-targets: cpu_rows prints them
# (without its comments and blank lines); cross_targets the names of those
# cross-built, one a line (every row but the one whose compiler is
# "native"); native_row sets native_cpu and native_arch to that one's name
# and Debian architecture.
cpu_rows() { grep -v -e '^#' -e '^ *$' cmake/cross-targets; }
cross_targets() { cpu_rows | awk '$3 != "native" { print $1 }'; }
native_row() {
  read -r native_cpu native_arch _ < <(cpu_rows | awk '$3 == "native"') ||
    { echo "cmake/cross-targets has no row whose compiler is native" >&2; return 1; }
}

# build_preset PRESET [CMAKE-OPTION...]: configures the preset of
# CMakePresets.json (quietly) and builds all of it.
build_preset() {
  cmake --preset "$1" "${@:2}" >/dev/null
  cmake --build --preset "$1"
}

# radius_one_dialogue FILE: whether FILE holds what a whole run for the
# radius 1 writes on standard output, as tests/program.py keeps it; says what
# it holds instead on standard error.
radius_one_dialogue() {
  cmp -s "$1" <(python3 tests/program.py radius-one) && return
  echo "$1 holds, instead of the dialogue for the radius 1:" >&2
  od -c "$1" | head -20 >&2
  return 1
}

# build_reference: build/sphere, the x87 program whose bytes the other
# builds must give.
build_reference() {
  tools/needs native
  cmake --preset native >/dev/null
  cmake --build --preset native --target sphere
}

# build_portable: the build with the portable arithmetic in build-portable/,
# and build/sphere, whose bytes it must give.
build_portable() {
  build_reference
  build_preset portable
}

# start_wine PROGRAM: a fresh wine prefix in the scratch folder and one wine
# server for all the runs that follow, stopped on exit; sets wine64. The first
# run under a new server starts wine's background services, which keep the
# output descriptors they inherit: a test reading those pipes to their end
# would wait for the services. So that first run, of PROGRAM, is made here,
# into /dev/null.
start_wine() {
  wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
  wineserver=$(command -v wineserver64 || echo /usr/lib/wine/wineserver64)
  # No menu entries or file associations for the host's desktop.
  export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
  # A runtime directory, as a desktop session gives one: without it wine 10
  # writes a complaint of its own on the program's standard error.
  if [ ! -d "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$scratch/runtime
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
  fi
  on_exit '"$wineserver" -k 2>/dev/null'
  "$wine64" wineboot --init </dev/null >/dev/null 2>&1
  "$wineserver" -w
  "$wineserver" -p
  printf '1\n\n' | timeout 120 "$wine64" "$1" >/dev/null 2>&1 || { echo "$1 did not run under wine" >&2; exit 1; }
}
