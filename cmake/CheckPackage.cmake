# Checks the release package:
#   cmake -DPACKAGE=zip -DFILES=a.exe,b.txt,... -DOBJDUMP=tool -DWORK=dir -P CheckPackage.cmake
# It holds every file of FILES, and its programs carry no debug sections (each one's size
# is printed).
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" expected "${FILES}")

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

foreach(name IN LISTS held)
  if(name MATCHES "\\.exe$")
    file(SIZE ${WORK}/${name} size)
    message(STATUS "${name}: ${size} bytes")
    execute_process(COMMAND ${OBJDUMP} -h ${WORK}/${name} OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
    if(failed OR sections MATCHES "\\.debug_")
      string(APPEND faults "\n  ${name} is not stripped")
    endif()
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${PACKAGE}:${faults}\nIt holds: ${held}")
endif()
message(STATUS "${PACKAGE} holds every file, its programs stripped")
