# Cross-building for another Linux CPU with Debian's cross compiler: the
# cache variable SPHERE_CROSS_TARGET names its row of cmake/cross-targets
# (the presets of CMakePresets.json set it). The built programs run under
# qemu's user-mode emulator, the tests included.
#
# That CPU's libraries come from Debian multiarch (/usr/lib/TRIPLET), and the
# programs run on the C library installed there, unless tools/needs-cross had
# to unpack them into build-sysroot/TARGET instead (when the archive lacks
# that CPU's build of the host's libc6 version): then libraries are searched
# only there, and the programs run on the cross compiler's own C library
# (qemu -L /usr/TRIPLET).
if(NOT SPHERE_CROSS_TARGET)
  message(FATAL_ERROR "Set SPHERE_CROSS_TARGET to a target of cmake/cross-targets")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPHERE_CROSS_TARGET)
include(${CMAKE_CURRENT_LIST_DIR}/cpus.cmake)
sphere_cpu_row(row "^${SPHERE_CROSS_TARGET} ")
if(NOT row)
  message(FATAL_ERROR "No target ${SPHERE_CROSS_TARGET} in cmake/cross-targets")
endif()
list(GET row 2 triplet)
list(GET row 3 emulator)
if(triplet STREQUAL "native")
  message(FATAL_ERROR "${SPHERE_CROSS_TARGET} is built natively, not cross-built: the preset native")
endif()

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${triplet}")
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
get_filename_component(sysroot "${CMAKE_CURRENT_LIST_DIR}/../build-sysroot/${SPHERE_CROSS_TARGET}" ABSOLUTE)
if(EXISTS "${sysroot}/.packages")
  set(CMAKE_FIND_ROOT_PATH "${sysroot}")
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator} -L /usr/${triplet})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator})
endif()
