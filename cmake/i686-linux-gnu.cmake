# Cross-building for 32-bit x86 Linux with Debian's cross compiler; the i386
# libraries come from the multiarch directories (/usr/lib/i386-linux-gnu).
# The extended arithmetic is the x87 unit's, as on x86-64. The built programs
# run under qemu's user-mode emulator, the tests included: a 64-bit kernel
# need not run 32-bit programs itself, and this one does not.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
