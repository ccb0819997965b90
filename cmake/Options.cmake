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

# Includes name a header by its folder: "fsuipc/cfsuipc.h". A target gets the include roots
# of its own layer and, through its links, of the layers it links, so an include of a layer
# above, of one the target does not link, or of a folder it does not use (platform/posix,
# platform/fake) fails to build. cmake/Layers.cmake holds the layers.
set(FSV_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/layers)

# fsv_layer(layer [USES layer...] [FOLDERS folder...]): a row of the layer table. The
# folders default to the layer's name.
function(fsv_layer layer)
  cmake_parse_arguments(arg "" "" "USES;FOLDERS" ${ARGN})
  if(NOT arg_FOLDERS)
    set(arg_FOLDERS ${layer})
  endif()
  set_property(GLOBAL PROPERTY FSV_LAYER_USES_${layer} ${arg_USES})
  set_property(GLOBAL PROPERTY FSV_LAYER_FOLDERS_${layer} ${arg_FOLDERS})
  set_property(GLOBAL APPEND PROPERTY FSV_FOLDERS ${arg_FOLDERS})
endfunction()

# `link` becomes a symbolic link to `target`. Without it a folder's headers could not be
# reached on their own, so a failure stops the configure.
function(fsv_symlink target link)
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} current)
    if(current STREQUAL target)
      return()
    endif()
  endif()
  # Whatever an earlier layout left there (REMOVE_RECURSE removes a link, not what it
  # leads to).
  file(REMOVE_RECURSE ${link})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${target} ${link} RESULT failed SYMBOLIC)
  if(failed)
    message(FATAL_ERROR "Cannot create the link ${link} to ${target} (${failed}); without "
      "it the layers' headers cannot be kept apart")
  endif()
endfunction()

# The include root of `folder`: a directory under FSV_INCLUDE_ROOT whose only entry leads
# to the folder. A folder holding other layers' folders (platform/posix in platform) gets
# one link per entry instead, leaving those out.
function(fsv_include_root folder out)
  string(REPLACE "/" "-" name ${folder})
  set(root ${FSV_INCLUDE_ROOT}/${name})
  get_property(nested GLOBAL PROPERTY FSV_FOLDERS)
  list(FILTER nested INCLUDE REGEX "^${folder}/")
  if(nested)
    # A link to the whole folder from an earlier layout goes first: the entries' links
    # would otherwise be made through it, among the sources.
    if(IS_SYMLINK ${root}/${folder})
      file(REMOVE ${root}/${folder})
    endif()
    # CONFIGURE_DEPENDS: a header added to the folder gets its link at the next build.
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}
         ${PROJECT_SOURCE_DIR}/${folder}/*)
    list(REMOVE_ITEM entries ${nested})
  else()
    set(entries ${folder})
  endif()
  foreach(entry IN LISTS entries)
    fsv_symlink(${PROJECT_SOURCE_DIR}/${entry} ${root}/${entry})
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# fsv_target(target LAYER layer): the project's warnings, and the include roots of `layer`
# for the target and for everything that links it; its links are checked against the
# layer table.
function(fsv_target target)
  cmake_parse_arguments(arg "" "LAYER" "" ${ARGN})
  get_property(folders GLOBAL PROPERTY FSV_LAYER_FOLDERS_${arg_LAYER})
  if(NOT folders)
    message(FATAL_ERROR "fsv_target(${target}) names no layer of cmake/Layers.cmake")
  endif()
  set_target_properties(${target} PROPERTIES FSV_LAYER ${arg_LAYER})
  set_property(GLOBAL APPEND PROPERTY FSV_TARGETS ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
    target_link_libraries(${target} PRIVATE fsv_warnings)
  endif()
  foreach(folder IN LISTS folders)
    fsv_include_root(${folder} root)
    target_include_directories(${target} ${scope} ${root})
  endforeach()
endfunction()

# The project's libraries and programs in `dir` and below that no fsv_target made.
function(fsv_unlayered_targets dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(layer ${target} FSV_LAYER)
    if(NOT layer AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  list(FILTER subdirs INCLUDE REGEX "^${PROJECT_SOURCE_DIR}/")
  foreach(subdir IN LISTS subdirs)
    fsv_unlayered_targets(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every target's links (its own and those it passes on) against the layer table.
function(fsv_check_layers)
  set(errors)
  fsv_unlayered_targets(${PROJECT_SOURCE_DIR} unlayered)
  foreach(target IN LISTS unlayered)
    string(APPEND errors "\n  ${target} has no layer: make it with fsv_target")
  endforeach()
  get_property(targets GLOBAL PROPERTY FSV_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} FSV_LAYER)
    get_property(uses GLOBAL PROPERTY FSV_LAYER_USES_${layer})
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(passed_on ${target} INTERFACE_LINK_LIBRARIES)
    list(APPEND links ${passed_on})
    # A static library's private links are passed on as $<LINK_ONLY:...>.
    list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
    list(REMOVE_DUPLICATES links)
    foreach(link IN LISTS links)
      if(NOT TARGET "${link}")
        continue()
      endif()
      get_target_property(other ${link} FSV_LAYER)
      if(other AND NOT other STREQUAL layer AND NOT other IN_LIST uses)
        string(APPEND errors
          "\n  ${target} (layer ${layer}) links ${link} (layer ${other}), which ${layer} may not use")
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Links against the layer table (cmake/Layers.cmake):${errors}")
  endif()
endfunction()
