# The source release, sphere-VERSION.tar.gz: the commit's files under
# sphere-VERSION/, with VERSION naming the version and the commit, so that
# an unpacked copy says what it is without git, and, when the release is
# signed, signing-key.asc, the public half of the key that signs it (for a
# distribution's debian/upstream/signing-key.asc). Its entries are sorted,
# owned by root and of the commit's time, and gzip writes no name or time:
# the same commit gives the same bytes from any clone.
source_release() {
  local name=sphere-$version folder=$scratch/source
  mkdir -p "$folder/$name"
  git archive --format=tar HEAD | tar -xf - -C "$folder/$name"
  printf 'sphere %s\ncommit %s\n' "$version" "$(git rev-parse HEAD)" >"$folder/$name/VERSION"
  [ -z "$signing" ] || public_key "$folder/$name/signing-key.asc"
  chmod -R u+w,go-w,a+rX "$folder/$name"
  settle "$folder/$name"
  (cd "$folder" &&
    tar --sort=name --owner=0 --group=0 --numeric-owner --format=gnu -cf - "$name" |
    gzip -9n >"$dist/$name.tar.gz")
  echo "source release: $name.tar.gz ($(tar -tzf "$dist/$name.tar.gz" | grep -vc '/$') files)"
}
