# Packs the Windows release:
#   cmake -DPACKAGE=zip -DSTAGE=dir -DSTRIP=tool -DSOURCE_DIR=root
#         -DPROGRAMS=a.exe,b.exe -DFILES=docs/x.md=x.txt,... -P PackRelease.cmake
# Programs go in stripped: the build's own copies keep their debug sections for debugging.
# FILES maps files of the source tree to their names in the package. A guide (.md packed
# as .txt) is rewritten on the way so that it reads as plain text and names what the
# package holds; any other file goes in as it is.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" programs "${PROGRAMS}")
string(REPLACE "," ";" files "${FILES}")

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
set(names)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${STRIP} -o ${STAGE}/${name} ${program} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
  list(APPEND names ${name})
endforeach()

foreach(entry IN LISTS files)
  string(REGEX MATCH "^([^=]+)=(.+)$" entry "${entry}")
  set(package_name_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

# What a reader of the package finds for `target`, a reference from a guide in folder
# `dir` of the source tree (relative to that folder, or to the root): the file's name in
# the package; for a guide the package does not carry, its title and where it lives;
# empty for anything else.
function(package_reference target dir out)
  set(result "")
  foreach(candidate ${dir}/${target} ${target})
    cmake_path(NORMAL_PATH candidate)
    if(DEFINED package_name_of_${candidate})
      set(result ${package_name_of_${candidate}})
      break()
    elseif(candidate MATCHES "\\.md$" AND EXISTS ${SOURCE_DIR}/${candidate})
      file(STRINGS ${SOURCE_DIR}/${candidate} title LIMIT_COUNT 1 REGEX "^# ")
      string(REGEX REPLACE "^# *" "" title "${title}")
      set(result "the source tree's \"${title}\"")
      break()
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

set(file_name "[A-Za-z0-9_./-]*[A-Za-z0-9_-]\\.[A-Za-z0-9]+")

function(pack_guide source destination)
  get_filename_component(dir ${source} DIRECTORY)
  file(READ ${SOURCE_DIR}/${source} text)

  # "(in the source tree: docs/x.md)" speaks to a reader of the repository only.
  string(REGEX REPLACE " *\\(in the source tree: [^)]*\\)" "" text "${text}")

  # [words](target) reads as "words (reference)"; a link whose words are the file's own
  # name reads as the reference alone.
  string(REGEX MATCHALL "!?\\[[^]]*\\]\\([^)]*\\)" links "${text}")
  list(REMOVE_DUPLICATES links)
  foreach(link IN LISTS links)
    string(REGEX MATCH "\\[(.*)\\]\\(([^#)]*)" ignored "${link}")
    set(words "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    package_reference("${target}" "${dir}" reference)
    if(reference STREQUAL "")
      set(reference "${target}")
    endif()
    string(REPLACE "`" "" bare "${words}")
    if(bare MATCHES "^${file_name}$" OR bare STREQUAL target)
      string(REPLACE "${bare}" "${reference}" replacement "${words}")
    else()
      set(replacement "${words} (${reference})")
    endif()
    string(REPLACE "${link}" "${replacement}" text "${text}")
  endforeach()

  # Plain references, e.g. `docs/protocol.md` or capture.md.
  string(REGEX MATCHALL "${file_name}" tokens "${text}")
  list(REMOVE_DUPLICATES tokens)
  foreach(token IN LISTS tokens)
    package_reference("${token}" "${dir}" reference)
    if(NOT reference STREQUAL "")
      string(REPLACE "." "\\." pattern "${token}")
      string(REGEX REPLACE "([^A-Za-z0-9_./-])${pattern}" "\\1${reference}" text "${text}")
    endif()
  endforeach()

  # Windows line ends, for the editors of Windows 7.
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${STAGE}/${destination} "${text}")
endfunction()

foreach(entry IN LISTS files)
  string(REGEX MATCH "^([^=]+)=(.+)$" entry "${entry}")
  set(source ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  if(source MATCHES "\\.md$" AND name MATCHES "\\.txt$")
    pack_guide(${source} ${name})
  else()
    file(COPY_FILE ${SOURCE_DIR}/${source} ${STAGE}/${name})
  endif()
  list(APPEND names ${name})
endforeach()

file(REMOVE ${PACKAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${PACKAGE} --format=zip ${names}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot pack ${PACKAGE}")
endif()
