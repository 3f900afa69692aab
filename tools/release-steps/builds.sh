# The builds of the release, several at once, each in a folder of its own
# (build-release-NAME). Every link writes its linker map into the folder it
# runs in (link.map; the program's is build-release-NAME/link.map), from
# which the bill of materials takes what was linked.

# build NAME PRESET [CMAKE-ARGUMENT...]: configures and builds PRESET in
# build-release-NAME, in the background; as many builds at once as
# CMAKE_BUILD_PARALLEL_LEVEL says, each of one job (configuring, most of a
# build's time, runs one process anyway).
builds=()
build() {
  local name=$1 preset=$2
  shift 2
  while [ "$(jobs -rp | wc -l)" -ge "$CMAKE_BUILD_PARALLEL_LEVEL" ]; do wait -n || true; done
  echo "build build-release-$name: cmake --preset $preset -B build-release-$name $*"
  (cmake --preset "$preset" -B "build-release-$name" -DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map=link.map "$@" "${maintainer[@]}" &&
    CMAKE_BUILD_PARALLEL_LEVEL=1 cmake --build "build-release-$name" &&
    touch "$scratch/$name.built") >"$scratch/$name.log" 2>&1 &
  builds+=("$name")
}

finish_builds() {
  wait
  local name
  for name in "${builds[@]}"; do
    [ -e "$scratch/$name.built" ] && continue
    cat "$scratch/$name.log" >&2
    echo "the build in build-release-$name failed" >&2
    exit 1
  done
}

# run_builds: the package's and the archive's program for every CPU, and
# the Windows program.
run_builds() {
  local start=$SECONDS target cross_arguments
  build "deb-$native_arch" release-deb
  build "static-$native_cpu" release-static
  build windows release-windows
  for target in "${targets[@]}"; do
    mapfile -t cross_arguments < <(tools/needs-cross --cmake-args "$target")
    build "deb-$(tools/needs-cross --arch "$target")" release-deb "${cross_arguments[@]}"
    build "static-$target" release-static "${cross_arguments[@]}"
  done
  finish_builds
  took "builds" "$start"
}

# A value of BUILD's CMake cache (the build's own objcopy, strip, nm, compiler).
cached() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# split_debug BUILD PROGRAM DEBUG-FILE: moves the debug information of
# PROGRAM into DEBUG-FILE, strips PROGRAM and links it to that file by name.
split_debug() {
  local objcopy
  objcopy=$(cached "$1" CMAKE_OBJCOPY)
  mkdir -p "$(dirname "$3")"
  "$objcopy" --only-keep-debug "$2" "$3"
  chmod 0644 "$3"
  "$(cached "$1" CMAKE_STRIP)" --remove-section=.comment "$2"
  "$objcopy" --add-gnu-debuglink="$3" "$2"
}

# Files get the commit's time, before they are archived.
settle() {
  find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
