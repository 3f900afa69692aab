# The Debian packages of a CPU: the program's and its debug symbols', their
# control files by dpkg-gencontrol from doc/control (a source package's
# control file) and doc/changelog, Depends by dpkg-shlibdeps.

build_id() {
  readelf -n "$1" | sed -n 's/^ *Build ID: //p'
}

# gencontrol BUILD ARCH STAGE DEPENDS OPTION...: STAGE/DEBIAN/control for
# the package sphere of BUILD's doc/control, for ARCH, with the sizes of
# STAGE and DEPENDS for what dpkg-shlibdeps found (no ${misc:Depends}: no
# maintainer scripts here); OPTIONs override fields.
gencontrol() {
  local build=$1 arch=$2 stage=$3 depends=$4
  shift 4
  DEB_HOST_ARCH=$arch dpkg-gencontrol -psphere -c"$build/doc/control" -l"$build/doc/changelog" \
    -f"$scratch/files" -P"$stage" -O"$stage/DEBIAN/control" "-Vshlibs:Depends=$depends" -Vmisc:Depends= "$@"
}

# deb STAGE: the Debian package of the files under STAGE, into dist/.
deb() {
  find "$1" -type d -exec chmod 0755 {} +
  (cd "$1" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$1/DEBIAN/md5sums"
  chmod 0644 "$1/DEBIAN/control" "$1/DEBIAN/md5sums"
  settle "$1"
  dpkg-deb --root-owner-group -Zxz --build "$1" "$dist" >/dev/null
}

# debian_packages ARCH: the program's package and its debug-symbol package
# for ARCH, from the install of build-release-deb-ARCH.
debian_packages() {
  local arch=$1 build=build-release-deb-$1
  local stage=$root/$build/deb
  local program=$stage/sphere/usr/bin/sphere id
  DESTDIR=$stage/sphere cmake --install "$build" --prefix /usr >/dev/null
  # The package's version is the upstream's own (a native package): its
  # changelog.gz is the Debian changelog, and NEWS lies beside it. Its
  # licence text is the copyright file (doc/copyright), with no LICENSE
  # beside it; the texts are compressed, as debhelper compresses them.
  local doc=$stage/sphere/usr/share/doc/sphere
  rm "$doc/LICENSE"
  gzip -9n "$doc/NEWS" "$doc/README.md"
  cp "$build/doc/changelog.gz" "$doc/changelog.gz"
  cp doc/copyright "$doc/copyright"
  id=$(build_id "$program")
  local debug=usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  split_debug "$build" "$program" "$stage/sphere-dbgsym/$debug"
  mkdir -p "$stage/sphere/DEBIAN" "$stage/sphere-dbgsym/DEBIAN" "$stage/sphere-dbgsym/usr/share/doc"
  ln -s sphere "$stage/sphere-dbgsym/usr/share/doc/sphere-dbgsym"

  local depends
  depends=$(depends "$program" "$arch")
  gencontrol "$build" "$arch" "$stage/sphere" "$depends"
  # As debhelper describes a package of debug symbols.
  gencontrol "$build" "$arch" "$stage/sphere-dbgsym" "" \
    -DPackage=sphere-dbgsym -DSection=debug "-DDepends=sphere (= $version)" \
    "-DDescription=debug symbols for sphere" -DAuto-Built-Package=debug-symbols "-DBuild-Ids=$id" -UHomepage
  deb "$stage/sphere"
  deb "$stage/sphere-dbgsym"
  libraries "sphere_${version}_$arch.deb" "$build" sphere >/dev/null
  echo "packages of $build: sphere and sphere-dbgsym $version $arch (Depends: $depends; build-id $id)"
}

# shlibdeps PROGRAM ARCH [PACKAGE-FOLDER...]: what dpkg-shlibdeps finds
# PROGRAM needs, searching the unpacked packages first.
shlibdeps() {
  local work=$scratch/shlibdeps program=$1 arch=$2
  shift 2
  rm -rf "$work"
  mkdir -p "$work/debian"
  printf 'Source: sphere\n\nPackage: sphere\nArchitecture: any\n' >"$work/debian/control"
  (cd "$work" && dpkg-architecture -a"$arch" -f -c dpkg-shlibdeps -O "${@/#/-S}" -e"$program" 2>"$scratch/shlibdeps-errors" |
    sed -n 's/^shlibs:Depends=//p')
}

# depends PROGRAM ARCH: the packages owning the shared libraries PROGRAM
# loads, at the versions whose symbols it uses (the libraries of ARCH, for a
# cross-build). When dpkg has not installed those of ARCH (the cross target
# takes them from a folder of its own), they are looked up in the packages
# themselves.
depends() {
  local found packages
  found=$(shlibdeps "$1" "$2") || true
  if [ -z "$found" ]; then
    packages=$(library_packages "$2" "$1")
    found=$(shlibdeps "$1" "$2" $packages) || true
  fi
  [ -n "$found" ] || { cat "$scratch/shlibdeps-errors" >&2; return 1; }
  echo "$found"
}
