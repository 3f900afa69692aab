# Writes the page's NOTICES.txt: what each file of the page is, under which
# licence, and where the source of the libraries in sphere.js is.
# cmake -DOUT=... -DLIBRARY_SOURCES=... -DXTERM_LICENSE=... -DFIT_LICENSE=... -P page_notices.cmake
file(READ ${LIBRARY_SOURCES} sources)
string(REGEX REPLACE "([^\n]+)\n" "  \\1\n" sources "${sources}")
file(READ ${XTERM_LICENSE} xterm)
file(READ ${FIT_LICENSE} fit)
file(WRITE ${OUT} "The files of the sphere page and their licences

index.html, terminal.js
  sphere's own, under the MIT licence in LICENSE.txt.

sphere.js
  sphere compiled to WebAssembly (MIT, LICENSE.txt), with the GNU MPFR
  library and mini-gmp, the small implementation of the GNU MP library,
  linked in. Both are free software under the GNU Lesser General Public
  License version 3 or later (LGPL-3.txt, which adds its permissions to
  the GNU General Public License version 3, GPL-3.txt). Their source is in
  these Debian source packages (mini-gmp is part of gmp's):
${sources}
  With them and the source of sphere (tools/wasm-libs and tools/test-wasm
  build sphere.js), anyone can rebuild sphere.js with changed libraries.

xterm.js, xterm.css
  The terminal, xterm.js, under this MIT licence:

${xterm}
addon-fit.js
  xterm.js's fit addon, under this MIT licence:

${fit}")
