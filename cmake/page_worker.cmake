# Writes the page's service worker, offline.js, from web/offline.js: the
# files it keeps are those of the page folder, and its version is a digest of
# them, so that a changed file makes a changed worker.
# cmake -DPAGE=... -DWORKER=... -P page_worker.cmake
file(GLOB files RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM files offline.js)
list(SORT files)
set(digests "")
set(names "'./'")
foreach(name IN LISTS files)
  file(SHA256 ${PAGE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND names ", '${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${WORKER} worker)
string(REPLACE "@PAGE_VERSION@" "sphere-${version}" worker "${worker}")
string(REPLACE "'@PAGE_FILES@'" "${names}" worker "${worker}")
file(WRITE ${PAGE}/offline.js "${worker}")
