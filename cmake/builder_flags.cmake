# The builder's own flags (CXXFLAGS and LDFLAGS, a distribution's, and those
# of the build type), read for what they choose: where they name a kind of
# hardening, on or off (-fno-stack-protector, -U_FORTIFY_SOURCE,
# -Wl,-z,lazy, -no-pie...), the builder's choice holds and the build adds
# nothing of that kind (the hardening in CMakeLists.txt).

# SPHERE_BUILDER_WORDS: the builder's flags as words, each list of -Wl, or
# -Wp, split at its commas, and a linker keyword (-z KEYWORD, -zKEYWORD,
# -Wl,-z,KEYWORD) as the one word z:KEYWORD.
function(sphere_builder_words)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
  if(type)
    string(APPEND flags " ${CMAKE_CXX_FLAGS_${type}} ${CMAKE_EXE_LINKER_FLAGS_${type}}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(words)
  foreach(flag IN LISTS flags)
    string(REPLACE "," ";" parts "${flag}")
    list(APPEND words ${parts})
  endforeach()
  set(result)
  set(keyword_follows OFF)
  foreach(word IN LISTS words)
    if(keyword_follows)
      list(APPEND result "z:${word}")
      set(keyword_follows OFF)
    elseif(word STREQUAL "-z")
      set(keyword_follows ON)
    elseif(word MATCHES "^-z(.+)$")
      list(APPEND result "z:${CMAKE_MATCH_1}")
    else()
      list(APPEND result "${word}")
    endif()
  endforeach()
  set(SPHERE_BUILDER_WORDS "${result}" PARENT_SCOPE)
endfunction()
sphere_builder_words()

# sphere_builder_choice(VAR REGEX): the builder's last word that REGEX
# matches whole (the one in force), or "" where none does.
function(sphere_builder_choice var regex)
  set(choice "")
  foreach(word IN LISTS SPHERE_BUILDER_WORDS)
    if(word MATCHES "^(${regex})$")
      set(choice "${word}")
    endif()
  endforeach()
  set(${var} "${choice}" PARENT_SCOPE)
endfunction()

option(SPHERE_HARDENING "Add the build's own hardening to the builder's flags" ON)

# Position-independent code and executables, unless the builder names either.
sphere_builder_choice(SPHERE_BUILDER_PIE_CODE "-f(no-)?(pie|PIE|pic|PIC)")
sphere_builder_choice(SPHERE_BUILDER_PIE_LINK "-(no-|static-)?pie|-static")
set(SPHERE_ADDS_PIE OFF)
if(SPHERE_HARDENING AND NOT SPHERE_BUILDER_PIE_CODE AND NOT SPHERE_BUILDER_PIE_LINK)
  set(SPHERE_ADDS_PIE ON)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
