# The libraries of the CPUs whose packages dpkg has not installed
# (tools/needs-cross unpacked them into build-sysroot/TARGET, outside
# multiarch): the Debian packages they come from, fetched from the archive,
# for the bill of materials and for dpkg-shlibdeps.

# sysroot_package_fields FILE: package_fields (materials.sh) for a file of a cross target's
# folder of its own (build-sysroot/TARGET), which dpkg does not know:
# tools/needs-cross unpacked it from the packages that its .packages names
# with their versions. Those are downloaded again, once, to find FILE in.
sysroot_package_fields() {
  local file=$1 target sysroot debs deb pairs i arch
  case $file in
    "$root"/build-sysroot/*/*) ;;
    *) echo "no Debian package holds $file" >&2; return 1 ;;
  esac
  target=${file#"$root"/build-sysroot/} target=${target%%/*}
  sysroot=$root/build-sysroot/$target debs=$scratch/sysroot-$target
  if [ ! -d "$debs" ]; then
    mkdir -p "$debs"
    read -ra pairs <"$sysroot/.packages"
    arch=$(tools/needs-cross --arch "$target")
    for (( i = 0; i < ${#pairs[@]}; i += 2 )); do
      (cd "$debs" && apt_get --as-caller download -qq "${pairs[i]}:$arch=${pairs[i+1]}")
    done
  fi
  for deb in "$debs"/*.deb; do
    if dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -xF ".${file#"$sysroot"}" >/dev/null; then
      dpkg-deb --showformat="$fields" -W "$deb"
      return
    fi
  done
  echo "none of the packages of $sysroot holds $file" >&2
  return 1
}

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
# library's soname (libmpfr.so.6 in libmpfr6); the dynamic loader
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
