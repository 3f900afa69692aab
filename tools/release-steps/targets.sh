# The Linux CPUs of the release: this machine's (native_cpu and native_arch,
# the row of cmake/cross-targets built natively), and the cross targets of
# cmake/cross-targets that this machine's archive carries, each installed
# (its compiler, qemu and libraries). One the archive does not carry (Debian
# 12 has no riscv64) is left out, with a line saying why; where the archive
# cannot tell, the release stops.
native_row

# select_targets: sets targets to the cross targets to build.
select_targets() {
  local target reason status
  targets=()
  for target in $(cross_targets); do
    status=0
    reason=$(tools/needs-cross --available "$target") || status=$?
    case $status in
      0) tools/needs-cross "$target"; targets+=("$target") ;;
      1) [ -n "$reason" ] || reason="the Debian archive of this machine carries no $(tools/needs-cross --arch "$target") packages"
         echo "left out: $target ($reason)" ;;
      *) echo "tools/needs-cross cannot tell whether the archive carries $target (status $status): $reason" >&2
         exit 1 ;;
    esac
  done
}
