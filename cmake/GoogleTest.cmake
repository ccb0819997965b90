# GoogleTest from source (Debian's googletest package), built with the same compiler and
# sanitizers as the project; this also works for the mingw-w64 cross build.
set(FSV_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
if(NOT EXISTS "${FSV_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found at ${FSV_GOOGLETEST_SOURCE} (apt-get install googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${FSV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# Registers a GoogleTest executable. Native builds list each test to CTest; the cross
# build runs each executable once under the emulator (Wine starts slowly), one at a time,
# since window classes are shared by everything in the Wine session.
# Extra arguments: RESOURCE_LOCK names, e.g. port5193.
function(fsv_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set(_locks wine_session)
    if(ARGN)
      list(REMOVE_ITEM ARGN RESOURCE_LOCK)
      list(APPEND _locks ${ARGN})
    endif()
    set_tests_properties(${target} PROPERTIES RESOURCE_LOCK "${_locks}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES PROPERTIES ${ARGN})
  endif()
endfunction()
