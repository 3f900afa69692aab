# sphere_cpu_row(VARIABLE REGEX): the first row of cmake/cross-targets that
# matches REGEX, as the list of its columns (the name, Debian's
# architecture, the compiler's triplet, qemu's emulator, the arithmetic, the
# libraries), or empty where no row does.
function(sphere_cpu_row variable regex)
  file(STRINGS "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cross-targets" rows REGEX "${regex}")
  list(FILTER rows EXCLUDE REGEX "^#")
  set(row)
  if(rows)
    list(GET rows 0 row)
    string(REGEX REPLACE " +" ";" row "${row}")
  endif()
  set(${variable} "${row}" PARENT_SCOPE)
endfunction()
