#!/bin/sh
# tools/needs-cross --available against made-up package lists, with an
# apt-get that brings them "up to date" from a fixture: lists without a
# release file are updated once before the answer; a CPU is left out (status
# 1) only when the release file lacks its architecture, and then one line on
# standard output names that file's suite; where the lists cannot be brought
# up to date the answer is status 2 or more, not a CPU left out.
# usage: needs_cross.sh TOOLS_NEEDS_CROSS
set -eu
needs_cross=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The package lock of the tools under test: this folder's, not the machine's.
export SPHERE_PACKAGE_LOCK="$scratch/package-lock"
mkdir "$scratch/bin" "$scratch/lists"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
printf 'Dir::State::Lists "%s/lists/";\n' "$scratch" >"$scratch/apt.conf"

# release [SUITE] ARCHITECTURES: a release file of this machine's release
# (or of its suite SUITE, such as security) that lists ARCHITECTURES.
release() {
  suite=$codename
  case $1 in security\ *) suite=$codename-security; set -- "${1#security }" ;; esac
  printf -- '-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\nOrigin: Debian\nCodename: %s\nArchitectures: %s\n' \
    "$suite" "$1"
}
# apt-get update copies the fixture into the lists, if there is one, or
# fails where the fixture says "fails".
lists_release=$scratch/lists/deb.debian.org_debian_dists_${codename}_InRelease
cat >"$scratch/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$scratch/asked"
[ "\$(cat "$scratch/fixture" 2>/dev/null)" != fails ] || exit 100
[ ! -f "$scratch/fixture" ] || cp "$scratch/fixture" "$lists_release"
STUB
printf '#!/bin/sh\necho 0\n' >"$scratch/bin/id"
chmod +x "$scratch/bin/"*

failed=0
# target | the lists' release file lists (or "none": no release file;
# "security ...": only the security suite's, which lists ...) | what
# apt-get update brings (architectures; "nothing"; "fails") | status
# ("2+": 2 or more, saying why on standard error) | standard output | updates
while IFS='|' read -r target before after status output updates; do
  rm -rf "$scratch/lists/"* "$scratch/fixture" "$scratch/asked"
  case $before in
    none) ;;
    security\ *) release "$before" >"$scratch/lists/deb.debian.org_debian-security_dists_${codename}-security_InRelease" ;;
    *) release "$before" >"$lists_release" ;;
  esac
  case $after in
    nothing) ;;
    fails) echo fails >"$scratch/fixture" ;;
    *) release "$after" >"$scratch/fixture" ;;
  esac
  got=0
  APT_CONFIG=$scratch/apt.conf PATH="$scratch/bin:$PATH" "$needs_cross" --available "$target" \
    >"$scratch/out" 2>"$scratch/err" || got=$?
  label="tools/needs-cross --available $target (release file: $before; update: $after)"
  case $status in
    2+) [ "$got" -ge 2 ] && [ -s "$scratch/err" ] ;;
    *) [ "$got" = "$status" ] ;;
  esac || { echo "$label: status $got, expected $status; it said: $(cat "$scratch/err")" >&2; failed=1; }
  expected_output=$(echo "$output" | sed "s/CODENAME/$codename/")
  if [ "$(cat "$scratch/out")" != "$expected_output" ]; then
    echo "$label wrote '$(cat "$scratch/out")', expected '$expected_output'" >&2; failed=1
  fi
  asked=$(grep -c update "$scratch/asked" 2>/dev/null || true)
  if [ "${asked:-0}" != "$updates" ]; then
    echo "$label: apt-get update ran ${asked:-0} times, expected $updates" >&2; failed=1
  fi
done <<'CASES'
aarch64|none|amd64 arm64|0||1
riscv64|none|amd64 arm64|1|the CODENAME release file lists no riscv64|1
aarch64|amd64 arm64|fails|0||0
riscv64|amd64 arm64|fails|1|the CODENAME release file lists no riscv64|0
aarch64|none|fails|2+||1
aarch64|none|nothing|2+||1
s390x|security amd64 arm64|amd64 arm64 s390x|0||1
CASES
# --check: --available's answer, and then whether the package lists hold
# the cross compiler (apt-cache pkgnames) and that CPU's libc6 and row
# packages (apt-cache policy), in the lists of its architecture: the
# machine's where dpkg has it, else lists of the caller's own, fetched into
# a folder of its own (Dir::State::Lists given to apt-get update).
cat >"$scratch/bin/dpkg" <<STUB
#!/bin/sh
case "\$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$scratch/foreign" ;;
esac
STUB
cat >"$scratch/bin/apt-cache" <<STUB
#!/bin/sh
for last; do :; done
case "\$*" in
  pkgnames*) grep -xF -- "\$last" "$scratch/compilers" || true ;;
  *policy*)
    for word; do
      case \$word in *:*:*|-*|policy) continue ;; *:*) ;; *) continue ;; esac
      echo "\$word:"
      grep -qxF -- "\$word" "$scratch/lacking" && echo "  Candidate: (none)" || echo "  Candidate: 1.0-1"
    done ;;
esac
STUB
chmod +x "$scratch/bin/"*
# target | dpkg's foreign architectures | the compilers that the lists hold |
# the PACKAGE:ARCH they lack | what apt-get update does ("fails") | status
# | standard output | updates of the caller's own lists
while IFS='|' read -r target foreign compilers lacking update status output updates; do
  rm -rf "$scratch/lists/"* "$scratch/asked" "$scratch/fixture"
  release "amd64 arm64 i386" >"$lists_release"
  echo "$foreign" >"$scratch/foreign"
  printf '%s\n' $compilers >"$scratch/compilers"
  printf '%s\n' $lacking >"$scratch/lacking"
  [ "$update" != fails ] || echo fails >"$scratch/fixture"
  got=0
  APT_CONFIG=$scratch/apt.conf PATH="$scratch/bin:$PATH" "$needs_cross" --check "$target" \
    >"$scratch/out" 2>"$scratch/err" || got=$?
  label="tools/needs-cross --check $target (foreign: $foreign; compilers: $compilers; lacking: $lacking)"
  case $status in
    2+) [ "$got" -ge 2 ] && [ -s "$scratch/err" ] ;;
    *) [ "$got" = "$status" ] ;;
  esac || { echo "$label: status $got, expected $status; it said: $(cat "$scratch/err")" >&2; failed=1; }
  expected_output=$(echo "$output" | sed "s/CODENAME/$codename/")
  if [ "$(cat "$scratch/out")" != "$expected_output" ]; then
    echo "$label wrote '$(cat "$scratch/out")', expected '$expected_output'" >&2; failed=1
  fi
  asked=$(grep -c "Dir::State::Lists=.* update" "$scratch/asked" 2>/dev/null || true)
  if [ "${asked:-0}" != "$updates" ] || grep -v "Dir::State::Lists=" "$scratch/asked" 2>/dev/null | grep -q update; then
    echo "$label: apt-get update ran on lists of its own ${asked:-0} times, expected $updates; apt-get was asked:" \
      "$(cat "$scratch/asked" 2>/dev/null)" >&2; failed=1
  fi
done <<'CASES'
aarch64||g++-aarch64-linux-gnu|||0||1
aarch64|arm64|g++-aarch64-linux-gnu|||0||0
aarch64|||||1|the package lists hold no g++-aarch64-linux-gnu|1
aarch64||g++-aarch64-linux-gnu|libgtest-dev:arm64 libc6:arm64||1|the package lists hold no libc6:arm64 libgtest-dev:arm64|1
riscv64||g++-riscv64-linux-gnu|||1|the CODENAME release file lists no riscv64|0
aarch64||g++-aarch64-linux-gnu||fails|2+||1
CASES

# The installs took the lock of this folder, each holder writing itself
# into it; the machine's lock is never the tests'.
grep -q "^process [0-9]* (tools/needs-cross .*, in " "$SPHERE_PACKAGE_LOCK" 2>/dev/null ||
  { echo "tools/needs-cross took no lock $SPHERE_PACKAGE_LOCK (SPHERE_PACKAGE_LOCK)" >&2; failed=1; }
exit $failed
