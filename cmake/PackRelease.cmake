# Packs the Windows release:
#   cmake -DPACKAGE=zip -DSTAGE=dir -DSTRIP=tool -DSOURCE_DIR=root
#         -DPROGRAMS=a.exe,b.exe -DFILES=docs/x.md=x.txt,... -P PackRelease.cmake
# Programs go in stripped: the build's own copies keep their debug sections for debugging.
# FILES maps files of the source tree to their names in the package.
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
  set(source ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  file(COPY_FILE ${SOURCE_DIR}/${source} ${STAGE}/${name})
  list(APPEND names ${name})
endforeach()

file(REMOVE ${PACKAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${PACKAGE} --format=zip ${names}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot pack ${PACKAGE}")
endif()
