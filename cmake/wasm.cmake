# The WebAssembly build, configured with emscripten's emcmake: sphere.js, one
# file with the module inside, which runs under node (the tests) and in the
# page (web/). MPFR and GMP for wasm32 come from tools/wasm-libs; give its
# directory as CMAKE_FIND_ROOT_PATH.
target_link_options(sphere PRIVATE
  -sENVIRONMENT=web,node
  # One file, loaded and compiled at once: node 20 would otherwise try to
  # fetch a separate .wasm file.
  -sSINGLE_FILE=1 -sWASM_ASYNC_COMPILATION=0
  # A factory, createSphere, makes a fresh instance for each run of the page.
  -sMODULARIZE=1 -sEXPORT_NAME=createSphere --extern-post-js=${PROJECT_SOURCE_DIR}/src/wasm_main.js
  # The page's read waits for a typed line by unwinding the stack.
  -sASYNCIFY=1 -sASYNCIFY_IMPORTS=HostRead
  # Return addresses as byte offsets in the module, for the report's position.
  -sUSE_OFFSET_CONVERTER=1
  -sEXIT_RUNTIME=1 -sFILESYSTEM=0
  # The debug information in a file of its own, which the page does not load.
  -gseparate-dwarf=${CMAKE_BINARY_DIR}/sphere.debug.wasm -sSEPARATE_DWARF_URL=sphere.debug.wasm)

set_property(TARGET sphere APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/wasm_main.js)

# The page: one folder that any static web server can serve, with the
# licences and notices of all it holds. npm brings the terminal
# (@xterm/xterm and its fit addon) into the build tree, with the versions
# locked in web/package-lock.json.
set(npm_tree ${CMAKE_BINARY_DIR}/npm)
set(xterm ${npm_tree}/node_modules/@xterm/xterm)
set(fit ${npm_tree}/node_modules/@xterm/addon-fit)
add_custom_command(OUTPUT ${xterm}/lib/xterm.js ${xterm}/css/xterm.css ${fit}/lib/addon-fit.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${npm_tree}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/package.json ${PROJECT_SOURCE_DIR}/web/package-lock.json
          ${npm_tree}/
  COMMAND npm ci --prefix ${npm_tree} --no-audit --no-fund
  DEPENDS ${PROJECT_SOURCE_DIR}/web/package.json ${PROJECT_SOURCE_DIR}/web/package-lock.json
  COMMENT "npm ci: the page's terminal, the browser test's driver and axe-core")
set(page ${CMAKE_BINARY_DIR}/page)
# tools/wasm-libs names the libraries' source packages beside lib/.
get_filename_component(library_sources ${MPFR_LIBRARY} DIRECTORY)
set(library_sources ${library_sources}/../SOURCE)
add_custom_target(page
  COMMAND ${CMAKE_COMMAND} -E make_directory ${page}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/terminal.js
          $<TARGET_FILE:sphere> ${xterm}/lib/xterm.js ${xterm}/css/xterm.css ${fit}/lib/addon-fit.js ${page}/
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${page}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/common-licenses/LGPL-3 ${page}/LGPL-3.txt
  COMMAND ${CMAKE_COMMAND} -E copy /usr/share/common-licenses/GPL-3 ${page}/GPL-3.txt
  COMMAND ${CMAKE_COMMAND} -DOUT=${page}/NOTICES.txt -DLIBRARY_SOURCES=${library_sources}
          -DXTERM_LICENSE=${xterm}/LICENSE -DFIT_LICENSE=${fit}/LICENSE -P ${PROJECT_SOURCE_DIR}/cmake/page_notices.cmake
  DEPENDS sphere ${xterm}/lib/xterm.js ${fit}/lib/addon-fit.js ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/terminal.js
          ${PROJECT_SOURCE_DIR}/cmake/page_notices.cmake
  COMMENT "The page in ${page}")
