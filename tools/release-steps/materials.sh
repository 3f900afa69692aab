# The bill of materials: the libraries linked into each program, from the
# link itself, each as the Debian package that holds it, and the SPDX
# document of them all (tools/spdx.py).

# package_fields FILE: the Debian package that holds FILE: its name,
# architecture and version, its source package and that one's version,
# tab-separated. dpkg knows a file by the path its package gives, which may
# hold a link (/lib on a merged /usr) or lie under a merged /usr itself: the
# path as given, resolved, and both without /usr are tried.
fields='${Package}\t${Architecture}\t${Version}\t${source:Package}\t${source:Version}'
package_fields() {
  local plain resolved path package
  plain=$(realpath -s "$1") resolved=$(realpath "$1")
  for path in "$plain" "$resolved" "${plain#/usr}" "${resolved#/usr}"; do
    package=$(dpkg-query -S "$path" 2>/dev/null | sed -n '1s/: .*//p')
    [ -z "$package" ] || { dpkg-query -W -f="$fields" "$package"; return; }
  done
  echo "no Debian package holds $1" >&2
  return 1
}

# linked BUILD PROGRAM: the libraries linked into PROGRAM of BUILD, a line
# each: how (STATIC_LINK, DYNAMIC_LINK) and the library file. A static
# library counts when the link took one of its members, as the linker's map
# (BUILD/link.map, "Archive member included ...") says; a shared one when the
# program names it as needed. (A Windows program, not ELF, names no shared
# library: it loads the system's DLLs, through the import libraries that the
# map names.)
linked() {
  local build=$1 program=$1/$2 compiler library needed directory found
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
  [ "$build/link.map" -nt "$build/CMakeCache.txt" ] || { echo "$build/link.map is not the program's" >&2; return 1; }
  sed -n 's/^\(\/[^ (]*\.a\)([^)]*)\( .*\)\{0,1\}$/\1/p' "$build/link.map" | sort -u |
    while read -r library; do echo "STATIC_LINK $(realpath -s "$library")"; done
  for needed in $(readelf -d "$program" 2>/dev/null | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    found=$("$compiler" -print-file-name="$needed")
    [ -e "$found" ] || { echo "$program needs $needed, found nowhere" >&2; return 1; }
    echo "DYNAMIC_LINK $(realpath -s "$found")"
  done
}

# libraries RELEASED-FILE BUILD PROGRAM: the libraries linked into PROGRAM,
# as rows of the bill of materials (released file, how linked, library file,
# Debian package, its architecture and version, its source package and
# version), appended to $materials and printed.
materials=$scratch/materials
libraries() {
  local how file package
  linked "$2" "$3" | while read -r how file; do
    package=$(package_fields "$file") || exit 1
    printf '%s\t%s\t%s\t%s\n' "$1" "$how" "$(basename "$file")" "$package"
  done | tee -a "$materials"
}

# bill_of_materials: the SPDX document of the files of dist/ and what each
# program links, dist/sphere-VERSION.spdx.json.
sbom=sphere-$version.spdx.json
bill_of_materials() {
  python3 tools/spdx.py "$version" "$(git rev-parse HEAD)" "$dist" "$materials" doc/copyright >"$dist/$sbom"
  echo "bill of materials: $sbom"
}
