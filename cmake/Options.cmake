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

# Every project library includes from the repository root: "fsuipc/cfsuipc.h".
function(fsv_target target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE fsv_warnings)
endfunction()
