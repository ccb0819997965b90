# Flags for every target of the project.

# Sanitizers apply to everything linked into the tests, GoogleTest included.
if(FSV_SANITIZE STREQUAL "address-undefined")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(FSV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT FSV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "FSV_SANITIZE must be empty, address-undefined or thread")
endif()
if(NOT FSV_SANITIZE STREQUAL "")
  add_compile_definitions(FSV_SANITIZED=1)
endif()
if(FSV_FUZZ)
  # Coverage for the fuzzers in everything they reach.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The record's arithmetic must give the same bits on every build: no fused or reordered
# floating-point operations, no fast-math, no host-specific instructions.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(WIN32)
  # A static runtime, so that the programs run without extra DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

# Warnings for the project's own code (not for GoogleTest).
add_library(fsv_warnings INTERFACE)
target_compile_options(fsv_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion)
if(FSV_WERROR)
  target_compile_options(fsv_warnings INTERFACE -Werror)
endif()

# Includes name a header by its layer: "fsuipc/cfsuipc.h". Each layer's headers are reached
# through a directory of its own that holds only a link to that layer's folder, and a
# target gets the directories of its own layer and of the layers it links: an include of
# a layer above, or of one the target does not depend on, fails to build.
set(FSV_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
function(fsv_layer_directory layer out)
  set(dir ${FSV_LAYER_ROOT}/${layer})
  if(NOT EXISTS ${dir}/${layer})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${dir}/${layer} RESULT failed SYMBOLIC)
    if(failed)
      # Without links (some Windows set-ups) the layers are only separated by review.
      message(WARNING "No link for layer ${layer} (${failed}): includes are not checked")
      set(dir ${PROJECT_SOURCE_DIR})
    endif()
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# fsv_target(target LAYER layer): the project's warnings, and the headers of `layer` for
# the target and for everything that links it.
function(fsv_target target)
  cmake_parse_arguments(arg "" "LAYER" "" ${ARGN})
  if(NOT arg_LAYER)
    message(FATAL_ERROR "fsv_target(${target}) names no LAYER")
  endif()
  fsv_layer_directory(${arg_LAYER} dir)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${dir})
  else()
    target_include_directories(${target} PUBLIC ${dir})
    target_link_libraries(${target} PRIVATE fsv_warnings)
  endif()
endfunction()
