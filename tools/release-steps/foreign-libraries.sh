# The shared libraries that another CPU's Debian package loads, as that
# CPU's Debian packages (unpacked for dpkg-shlibdeps), fetched from the
# archive.

# cross_c_library ARCH FOLDER: where the archive holds no build of ARCH's C
# library at all (armel's, on Debian 13 here), a stand-in for its package in
# FOLDER: the cross compiler's C library (libc6-ARCH-cross) where ARCH's
# libc6 puts it, with the cross package's shlibs, which ask for the version
# it is (a lower bound that always holds, as a library without a symbols
# file gives).
cross_c_library() {
  local lib multiarch
  lib=/usr/$(dpkg-architecture -a"$1" -qDEB_HOST_GNU_TYPE 2>/dev/null)/lib
  multiarch=$(dpkg-architecture -a"$1" -qDEB_HOST_MULTIARCH 2>/dev/null)
  echo "no libc6:$1 in the archive: the symbol versions of the cross compiler's, $lib" >&2
  mkdir -p "$2/DEBIAN" "$2/lib/$multiarch" "$2/lib64"
  sed "s/ libc6:$1 / libc6 /" "/var/lib/dpkg/info/libc6-$1-cross.shlibs" >"$2/DEBIAN/shlibs"
  cp -L "$lib/libc.so.6" "$lib"/ld*.so.* "$2/lib/$multiarch/"
  # The dynamic loader, where the program names it (/lib/ld-linux.so.3,
  # /lib64/ld64.so.2).
  cp -L "$lib"/ld*.so.* "$2/lib/"
  cp -L "$lib"/ld*.so.* "$2/lib64/"
}

# library_packages ARCH PROGRAM: the packages of ARCH holding the shared
# libraries PROGRAM needs, each unpacked with its control area into a folder
# of its own, which is printed. Debian names such a package after the
# library's soname (libc.so.6 in libc6); the dynamic loader
# (ld-linux.so.3) is the C library's. The newest version of the
# archive that downloads is taken: the archive may lack a CPU's build of an
# update.
library_packages() {
  local arch=$1 needed package candidate work=$scratch/libraries-$1
  mkdir -p "$work"
  for needed in $(readelf -d "$2" | sed -n 's/.*(NEEDED).*\[\(lib.*\)\.so\.\(.*\)\]$/\1\2/p'); do
    package=$needed:$arch
    for candidate in $(apt-cache madison "$package" | awk '{ print $3 }'); do
      (cd "$work" && apt_get --as-caller download -qq "$package=$candidate" 2>/dev/null) && break
    done
    if ls "$work/${needed}_"*.deb >/dev/null 2>&1; then
      dpkg-deb -R "$work/${needed}_"*.deb "$work/$needed"
    elif [ "$needed" = libc6 ]; then
      cross_c_library "$arch" "$work/$needed"
    else
      echo "no $package in the archive" >&2
      return 1
    fi
    echo "$work/$needed"
  done
}
