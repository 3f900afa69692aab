# Cross-building for 64-bit ARM Linux with Debian's cross compiler; the arm64
# libraries come from the multiarch directories (/usr/lib/aarch64-linux-gnu).
# The built programs run under qemu's user-mode emulator, the tests included,
# with the arm64 C library of the same directories (libc6:arm64). Not with
# qemu's -L /usr/aarch64-linux-gnu: under it qemu 7.2's forked children hang,
# and the death tests fork.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
