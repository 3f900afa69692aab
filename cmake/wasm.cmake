# The WebAssembly build, configured with emscripten's emcmake: sphere.js, the
# module's factory, and sphere.wasm, the module, which run under node (the
# tests) and in the page (web/).

# What every program of the build links with (sphere_program_link: the
# tests' too); the module's own level and debug information follow.
target_link_options(sphere_program_link INTERFACE
  -sENVIRONMENT=web,node
  # A factory, createSphere, makes a fresh instance for each run of the page.
  -sMODULARIZE=1 -sEXPORT_NAME=createSphere --extern-post-js=${PROJECT_SOURCE_DIR}/src/wasm_main.js
  # The host's side of src/platform_wasm.cpp; under node the module is
  # instantiated from its file (wasm_pre.js).
  --js-library=${PROJECT_SOURCE_DIR}/src/wasm_host.js --pre-js=${PROJECT_SOURCE_DIR}/src/wasm_pre.js
  # The page's read waits for a typed line by unwinding the stack. No
  # indirect call leads to that read, so only the direct callers of the read
  # are instrumented, which keeps the module small.
  -sASYNCIFY=1 -sASYNCIFY_IMPORTS=sphere_host_read -sASYNCIFY_IGNORE_INDIRECT=1
  -sEXIT_RUNTIME=1 -sFILESYSTEM=0
  # The program allocates little (the C++ runtime's start-up): the small
  # allocator does.
  -sMALLOC=emmalloc)
target_link_options(sphere PRIVATE
  # As small as it gets: the page loads it over a phone's network.
  -Oz
  # The debug information in a file of its own, which the page does not load.
  -gseparate-dwarf=${CMAKE_BINARY_DIR}/sphere.debug.wasm -sSEPARATE_DWARF_URL=sphere.debug.wasm)

set_property(TARGET sphere_program_link APPEND PROPERTY INTERFACE_LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/wasm_main.js ${PROJECT_SOURCE_DIR}/src/wasm_pre.js
  ${PROJECT_SOURCE_DIR}/src/wasm_host.js)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The page: one folder that any static web server can serve, with the
# licence and notices of all it holds, its icons and its service worker,
# which names the files it keeps for offline use and the version they are.
# The page's scripts are minified by terser (Debian's terser): emscripten
# leaves sphere.js's comments and blanks in when it keeps the debug
# information, and they are four fifths of it.
find_program(TERSER terser REQUIRED)
set(minify ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${TERSER})
set(page ${CMAKE_BINARY_DIR}/page)
set(page_sources index.html manifest.webmanifest)
list(TRANSFORM page_sources PREPEND ${PROJECT_SOURCE_DIR}/web/ OUTPUT_VARIABLE page_source_paths)
set(page_scripts ${PROJECT_SOURCE_DIR}/web/console.js ${PROJECT_SOURCE_DIR}/web/page.js $<TARGET_FILE:sphere>)
# emscripten's C library, whose copyright line the notices give.
find_file(SPHERE_MUSL_COPYRIGHT COPYRIGHT PATHS ${EMSCRIPTEN_ROOT_PATH}/system/lib/libc/musl
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_custom_command(OUTPUT ${page}/icon-192.png ${page}/icon-512.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${page}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/page_icon.py 192 ${page}/icon-192.png
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/page_icon.py 512 ${page}/icon-512.png
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/page_icon.py
  COMMENT "The page's icons")
add_custom_target(page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${page}
  COMMAND ${CMAKE_COMMAND} -E copy ${page_source_paths} $<TARGET_FILE_DIR:sphere>/sphere.wasm ${page}/
  # The page's module without its function names, which only a debugger
  # reads, from sphere.debug.wasm: bytes a first visit need not download.
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/wasm_strip_names.py ${page}/sphere.wasm
  COMMAND ${minify} ${PROJECT_SOURCE_DIR}/web/console.js --compress --mangle -o ${page}/console.js
  COMMAND ${minify} ${PROJECT_SOURCE_DIR}/web/page.js --compress --mangle -o ${page}/page.js
  COMMAND ${minify} $<TARGET_FILE:sphere> --compress --mangle -o ${page}/sphere.js
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${page}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DOUT=${page}/NOTICES.txt -DMUSL=${SPHERE_MUSL_COPYRIGHT}
          -P ${PROJECT_SOURCE_DIR}/cmake/page_notices.cmake
  COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -DWORKER=${PROJECT_SOURCE_DIR}/web/offline.js
          -P ${PROJECT_SOURCE_DIR}/cmake/page_worker.cmake
  DEPENDS sphere ${page_source_paths} ${page_scripts} ${page}/icon-192.png ${page}/icon-512.png ${PROJECT_SOURCE_DIR}/web/offline.js
          ${PROJECT_SOURCE_DIR}/cmake/page_notices.cmake ${PROJECT_SOURCE_DIR}/cmake/page_worker.cmake
          ${PROJECT_SOURCE_DIR}/cmake/wasm_strip_names.py
  COMMENT "The page in ${page}")
