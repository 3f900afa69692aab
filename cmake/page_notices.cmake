# Writes the page's NOTICES.txt: what each file of the page is, under which
# licence, and where the source of the libraries in sphere.wasm is.
# cmake -DOUT=... -DLIBRARY_SOURCES=... -P page_notices.cmake
file(READ ${LIBRARY_SOURCES} sources)
string(REGEX REPLACE "([^\n]+)\n" "  \\1\n" sources "${sources}")
file(WRITE ${OUT} "The files of the sphere page and their licences

index.html, console.js, page.js, sphere.js, offline.js, manifest.webmanifest,
icon-192.png, icon-512.png
  sphere's own, under the MIT licence in LICENSE.txt.

sphere.wasm
  sphere compiled to WebAssembly (MIT, LICENSE.txt), with the GNU MPFR
  library and mini-gmp, the small implementation of the GNU MP library,
  linked in. Both are free software under the GNU Lesser General Public
  License version 3 or later (LGPL-3.txt, which adds its permissions to
  the GNU General Public License version 3, GPL-3.txt). Their source is:
${sources}
  With them and the source of sphere (tools/wasm-libs and tools/test-wasm
  build sphere.wasm), anyone can rebuild sphere.wasm with changed libraries.
")
