# Runs VDRUN on UNIT in the folder WORKDIR and checks what the run's end leaves: every line the
# script showed reached standard output (a pipe here, so stdio buffers it), and the file the
# script wrote and never closed holds all its lines.
#   cmake -DVDRUN=vdrun -DUNIT=LeftOpen.pas -DWORKDIR=dir -P CheckRunEnd.cmake
file(REMOVE "${WORKDIR}/left-open.txt")
execute_process(COMMAND "${VDRUN}" "${UNIT}" WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE shown ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vdrun ${UNIT} ended with ${status}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]*\n" lines "${shown}")
list(LENGTH lines count)
if(NOT count EQUAL 3000 OR NOT shown MATCHES "\n3000\n$")
  message(FATAL_ERROR "standard output has ${count} lines, not the 3000 shown")
endif()
file(STRINGS "${WORKDIR}/left-open.txt" written)
list(LENGTH written count)
list(GET written -1 last)
if(NOT count EQUAL 300 OR NOT last STREQUAL "line 300")
  message(FATAL_ERROR "the file left open has ${count} lines (last '${last}'), not 300")
endif()
