# The checksums and the signatures, made in a keyring of their own with the
# key of SPHERE_SIGNING_KEY (a secret key file without a passphrase). A
# signature's time is the commit's, or the key's creation when that is later
# (a signature older than its key does not verify), so that a deterministic
# signature (RSA, EdDSA) repeats bit for bit.

# checksums: dist/SHA256SUMS, the SHA-256 of every released file of dist/.
checksums() {
  (cd "$dist" && sha256sum -- *.deb *.tar.gz *.zip "$sbom" >SHA256SUMS)
}

# load_signing_key: imports SPHERE_SIGNING_KEY into a keyring of its own;
# sets signing (whether there is a key) and signed_at.
load_signing_key() {
  signing=
  [ -n "${SPHERE_SIGNING_KEY:-}" ] || return 0
  export GNUPGHOME=$scratch/gnupg
  mkdir -m 0700 "$GNUPGHOME"
  on_exit 'gpgconf --kill all'
  gpg --batch --quiet --import "$SPHERE_SIGNING_KEY" 2>"$scratch/gpg-errors" ||
    { cat "$scratch/gpg-errors" >&2; exit 1; }
  local created
  created=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "sec" || $1 == "ssb" { print $6 }' |
    sort -n | tail -1)
  [ -n "$created" ] || { echo "$SPHERE_SIGNING_KEY holds no secret key" >&2; exit 1; }
  signed_at=$(( created > SOURCE_DATE_EPOCH ? created : SOURCE_DATE_EPOCH ))
  signing=yes
}

signer() {
  gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}

# sign OUTPUT GPG-OPTION... FILE: FILE signed as the options say (--armor
# --detach-sign, --clearsign, --detach-sign) into OUTPUT.
sign() {
  local output=$1
  shift
  gpg --batch --quiet --pinentry-mode error --faked-system-time "$signed_at!" \
    --output "$output" "$@" 2>"$scratch/gpg-errors" || { cat "$scratch/gpg-errors" >&2; exit 1; }
}

# sign_release: when there is a key, dist/SHA256SUMS.asc, the source
# release's own detached signature (sphere-VERSION.tar.gz.asc, which a
# distribution's watch file checks) and the key's public half,
# sphere-signing-key.asc.
sign_release() {
  if [ -z "$signing" ]; then
    echo "SHA256SUMS and the source release are not signed: SPHERE_SIGNING_KEY names no key file"
    return
  fi
  local file
  for file in SHA256SUMS "sphere-$version.tar.gz"; do
    sign "$dist/$file.asc" --armor --detach-sign "$dist/$file"
    echo "$file.asc: signed by $(signer)"
  done
  public_key "$dist/sphere-signing-key.asc"
}

# public_key FILE: the signing key's public half, ASCII-armoured, into FILE.
public_key() {
  gpg --batch --armor --export >"$1"
}
