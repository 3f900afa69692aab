# Cross-building for 64-bit IBM Z Linux, big-endian, with Debian's cross
# compiler and its C library (/usr/s390x-linux-gnu). MPFR, GMP and GoogleTest
# for s390x are unpacked into a folder of their own, build-sysroot/s390x
# (tools/needs-cross s390x), and searched only there. The built programs run
# under qemu's user-mode emulator, the tests included, on the cross
# compiler's C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
get_filename_component(CMAKE_FIND_ROOT_PATH "${CMAKE_CURRENT_LIST_DIR}/../build-sysroot/s390x" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
