# The apt repository, dist/debian: every .deb of dist/ in pool/main, an
# index of them for each architecture, the Release file of the suite (the
# Debian release this machine runs, whose libraries the packages were built
# against), and with a key InRelease and Release.gpg signed by it and the
# public key beside them, sphere-archive-keyring.asc. apt-ftparchive writes
# the indexes, one package at a time in the order of their names, so that
# they do not depend on the order of a folder's entries.
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

apt_repository() {
  local repository=$dist/debian arches=() arch deb index
  mkdir -p "$repository/pool/main"
  cp -l "$dist"/*.deb "$repository/pool/main/"
  for deb in "$dist"/sphere_*.deb; do
    arch=${deb##*_} arches+=("${arch%.deb}")
  done
  mapfile -t arches < <(printf '%s\n' "${arches[@]}" | sort)
  (
    cd "$repository"
    for arch in "${arches[@]}"; do
      index=dists/$suite/main/binary-$arch
      mkdir -p "$index"
      for deb in pool/main/*_"$arch".deb; do
        apt-ftparchive packages "$deb"
      done >"$index/Packages"
      gzip -9nk "$index/Packages"
    done
    settle dists
    apt-ftparchive \
      -o APT::FTPArchive::Release::Origin=sphere -o APT::FTPArchive::Release::Label=sphere \
      -o APT::FTPArchive::Release::Suite="$suite" -o APT::FTPArchive::Release::Codename="$suite" \
      -o APT::FTPArchive::Release::Date="$(date -u -R -d "@$SOURCE_DATE_EPOCH")" \
      -o APT::FTPArchive::Release::Architectures="${arches[*]}" \
      -o APT::FTPArchive::Release::Components=main \
      -o APT::FTPArchive::Release::Description="sphere $version for Debian $suite" \
      release "dists/$suite" >"$scratch/Release"
    mv "$scratch/Release" "dists/$suite/Release"
  )
  if [ -n "$signing" ]; then
    sign "$repository/dists/$suite/InRelease" --clearsign "$repository/dists/$suite/Release"
    sign "$repository/dists/$suite/Release.gpg" --armor --detach-sign "$repository/dists/$suite/Release"
    public_key "$repository/sphere-archive-keyring.asc"
    echo "apt repository: debian/, suite $suite, ${arches[*]}, signed by $(signer)"
  else
    echo "apt repository: debian/, suite $suite, ${arches[*]}, not signed: SPHERE_SIGNING_KEY names no key file"
  fi
}
