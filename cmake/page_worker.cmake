# Writes the page's service worker, offline.js, from web/offline.js: the
# files it keeps are those of the page folder that the page needs offline,
# with the SHA-256 digest of each, which the worker checks before it keeps
# one, and its version is a digest of all of them, so that a changed file
# makes a changed worker.
# cmake -DPAGE=... -DWORKER=... -P page_worker.cmake
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
# Kept are the files the page needs offline: the document (as './', which
# the worker keeps under its name too), the scripts, the module, the manifest
# and its small icon, and the licence and notices the page links to.
file(GLOB files RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM files offline.js)
list(SORT files)
set(not_kept index.html icon-512.png)
set(digests "")
set(names "./")
file(SHA256 ${PAGE}/index.html digest)
set(kept_digests "\"./\":\"${digest}\"")
foreach(name IN LISTS files)
  file(SHA256 ${PAGE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  if(NOT name IN_LIST not_kept)
    string(APPEND names " ${name}")
    string(APPEND kept_digests ",\"${name}\":\"${digest}\"")
  endif()
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${WORKER} worker)
string(REPLACE "@PAGE_VERSION@" "sphere-${version}" worker "${worker}")
string(REPLACE "@PAGE_FILES@" "${names}" worker "${worker}")
string(REPLACE "@PAGE_DIGESTS@" "{${kept_digests}}" worker "${worker}")
file(WRITE ${PAGE}/offline.js "${worker}")
