# Cross-building for 64-bit little-endian POWER Linux (Debian's ppc64el) with
# Debian's cross compiler; the ppc64el libraries, MPFR among them, come from
# the multiarch directories (/usr/lib/powerpc64le-linux-gnu). The built
# programs run under qemu's user-mode emulator, the tests included, with the
# C library of the same directories (libc6:ppc64el).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CMAKE_C_COMPILER powerpc64le-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc64le-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le)
