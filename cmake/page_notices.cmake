# Writes the page's NOTICES.txt: what each file of the page is and under
# which licence, with the copyright lines of emscripten's runtime, parts of
# which the module and its loader carry. MUSL names the COPYRIGHT file of
# emscripten's C library, whose copyright line is taken from it.
# cmake -DOUT=... -DMUSL=... -P page_notices.cmake
file(STRINGS ${MUSL} musl_copyright REGEX "^Copyright" LIMIT_COUNT 1 ENCODING UTF-8)
if(NOT musl_copyright)
  message(FATAL_ERROR "${MUSL} holds no copyright line")
endif()
# The page's texts are ASCII: a server names no character set for a .txt
# file, and a browser then guesses one, and says so.
string(REPLACE "©" "(c)" musl_copyright "${musl_copyright}")
if(NOT musl_copyright MATCHES "^[ -~]*$")
  message(FATAL_ERROR "The copyright line of ${MUSL} is not ASCII: ${musl_copyright}")
endif()
file(WRITE ${OUT} "The files of the sphere page and their licences

index.html, console.js, page.js, offline.js, manifest.webmanifest,
icon-192.png, icon-512.png
  sphere's own, under the MIT licence in LICENSE.txt.

sphere.wasm, sphere.js
  sphere compiled to WebAssembly (MIT, LICENSE.txt) and its loader, with
  the parts of emscripten's runtime that they use: emscripten's own start-up,
  memory allocator and JavaScript glue, under the MIT licence
    Copyright 2010 The Emscripten Authors
  (emscripten may also be had under the University of Illinois/NCSA Open
  Source License), and functions of its C library, which comes from musl,
  under the MIT licence
    ${musl_copyright}
  The terms of both are those of the MIT licence in LICENSE.txt, with these
  copyright lines in place of sphere's.
")
