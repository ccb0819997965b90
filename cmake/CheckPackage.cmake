# Checks the release package:
#   cmake -DPACKAGE=zip -DFILES=a.exe,b.txt,... -DOBJDUMP=tool -DSOURCE_DIR=root -DWORK=dir
#         -P CheckPackage.cmake
# It holds every file of FILES; its programs carry no debug sections (each one's size is
# printed); its guides (the .txt files) have Windows line ends and name no file that the
# package lacks.
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" expected "${FILES}")

# Files the guides name that are not meant to be in the package: what the programs
# write (the diagnostic log).
set(not_package_files FSXtoVesk.log)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${PACKAGE} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read ${PACKAGE}")
endif()
file(GLOB held LIST_DIRECTORIES true RELATIVE ${WORK} ${WORK}/*)

set(faults "")
foreach(name IN LISTS expected)
  if(NOT name IN_LIST held)
    string(APPEND faults "\n  it lacks ${name}")
  endif()
endforeach()

# A path into the source tree starts with one of its top folders.
file(GLOB top_entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(top_folders "")
foreach(entry IN LISTS top_entries)
  if(IS_DIRECTORY ${SOURCE_DIR}/${entry})
    list(APPEND top_folders ${entry})
  endif()
endforeach()
list(JOIN top_folders "|" top_folders)

foreach(name IN LISTS held)
  if(name MATCHES "\\.exe$")
    file(SIZE ${WORK}/${name} size)
    message(STATUS "${name}: ${size} bytes")
    execute_process(COMMAND ${OBJDUMP} -h ${WORK}/${name} OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
    if(failed OR sections MATCHES "\\.debug_")
      string(APPEND faults "\n  ${name} is not stripped")
    endif()
  elseif(name MATCHES "\\.txt$")
    # As bytes, since file(READ) drops the carriage returns.
    file(READ ${WORK}/${name} bytes HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${bytes}")
    string(REPLACE "0d 0a " "" bytes "${bytes}")
    if(bytes MATCHES "0a ")
      string(APPEND faults "\n  ${name} has a line without a Windows line end")
    endif()
    file(READ ${WORK}/${name} text)
    string(REGEX MATCHALL "[A-Za-z0-9_./-]*[A-Za-z0-9_-]\\.(txt|md|py|png|exe|log)([^A-Za-z0-9_]|$)"
           files "${text}")
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_.-])(${top_folders})/[A-Za-z0-9_./-]*" paths "${text}")
    set(references "")
    foreach(match IN LISTS files paths)
      string(REGEX REPLACE "^[^A-Za-z0-9_./-]|[^A-Za-z0-9_./-]$" "" match "${match}")
      string(REGEX REPLACE "\\.$" "" match "${match}")
      list(APPEND references ${match})
    endforeach()
    list(REMOVE_DUPLICATES references)
    foreach(reference IN LISTS references)
      if(NOT reference IN_LIST held AND NOT reference IN_LIST not_package_files)
        string(APPEND faults "\n  ${name} names ${reference}, which the package lacks")
      endif()
    endforeach()
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${PACKAGE}:${faults}\nIt holds: ${held}")
endif()
message(STATUS "${PACKAGE} holds every file, its programs stripped, its guides naming only what it holds")
