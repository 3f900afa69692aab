# The archives: the static program of each CPU with its texts as a .tar.gz,
# the Windows program with texts for Windows as a .zip.

# archive_folder BUILD NAME PROGRAM RELEASED-FILE: the folder NAME in BUILD with the
# stripped PROGRAM of BUILD, its debug file, the texts, and SOURCE: where the
# source of the program and of the libraries linked into it is.
archive_folder() {
  local build=$1 name=$2 program=$3 folder=$root/$1/$2 released=$4 sources
  sources=$(libraries "$released" "$build" "$program" | cut -f7,8 | sort -u | sed 's/\t/ /; s/^/  /')
  mkdir -p "$folder"
  cp "$build/$program" "$folder/$program"
  split_debug "$build" "$folder/$program" "$folder/sphere.debug"
  cp README.md LICENSE doc/copyright "$folder/"
  cat >"$folder/SOURCE" <<EOF
sphere $version, built from commit
$commit
of its git repository, whose source is sphere-$version.tar.gz beside this
archive.
"copyright" names the licences of sphere and of the libraries linked into
$program, whose source is in these Debian source packages:
$sources
EOF
  chmod 0644 "$folder"/*
  chmod 0755 "$folder/$program"
  settle "$folder"
}

# linux_archive CPU: the static program of build-release-static-CPU, its
# debug file, manual page and texts, as sphere-VERSION-linux-CPU.tar.gz. The
# Markdown texts of doc/ go beside README.md, whose links name them.
linux_archive() {
  local build=build-release-static-$1 name=sphere-$version-linux-$1
  archive_folder "$build" "$name" sphere "$name.tar.gz"
  cp "$build/doc/sphere.1" "$build/$name/"
  mkdir -p "$build/$name/doc"
  cp doc/*.md "$build/$name/doc/"
  chmod 0755 "$build/$name/doc"
  chmod 0644 "$build/$name/sphere.1" "$build/$name"/doc/*.md
  settle "$build/$name"
  (cd "$build" &&
    tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -cf - "$name" |
    gzip -9n >"$dist/$name.tar.gz")
  echo "archive of $build: $name.tar.gz"
}

# windows_archive: sphere.exe of build-release-windows, its debug file and
# texts, as sphere-VERSION-windows-x86_64.zip.
windows_archive() {
  local windows=sphere-$version-windows-x86_64 build=build-release-windows
  archive_folder "$build" "$windows" sphere.exe "$windows.zip"
  # For Windows users, a README of their own in place of the developers' and the
  # manual page as plain text, both with CR LF line ends.
  rm "$build/$windows/README.md"
  sed 's/$/\r/' doc/README-Windows.txt >"$build/$windows/README.txt"
  groff -man -Tutf8 -P-cbou "$build/doc/sphere.1" | sed 's/$/\r/' >"$build/$windows/sphere.1.txt"
  chmod 0644 "$build/$windows"/*.txt
  settle "$build/$windows"
  python3 - "$build" "$windows" "$dist/$windows.zip" <<'EOF'
# A zip of the folder: sorted entries, the commit's time, fixed modes.
import os, sys, time, zipfile
base, folder, target = sys.argv[1:]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for name in sorted(os.listdir(os.path.join(base, folder))):
        path = os.path.join(base, folder, name)
        entry = zipfile.ZipInfo(f"{folder}/{name}", stamp)
        entry.create_system = 3
        entry.external_attr = (0o100755 if os.access(path, os.X_OK) else 0o100644) << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        with open(path, "rb") as source:
            archive.writestr(entry, source.read(), compresslevel=9)
EOF
  echo "archive of $build: $windows.zip"
}
