# cmake -DPROGRAM=h4text-cli -P no_shared_cxx_runtime.cmake
#
# Fails when PROGRAM names libstdc++ or libgcc_s among the shared libraries
# it needs (readelf's NEEDED entries), or when it cannot be read.

find_program(READELF readelf REQUIRED)
execute_process(COMMAND "${READELF}" --dynamic "${PROGRAM}"
  RESULT_VARIABLE result OUTPUT_VARIABLE dynamic ERROR_VARIABLE dynamic)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf could not read ${PROGRAM}:\n${dynamic}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "${PROGRAM} lists no shared library at all:\n${dynamic}")
endif()
foreach(line IN LISTS needed)
  if(line MATCHES "libstdc\\+\\+|libgcc_s")
    message(FATAL_ERROR "${PROGRAM} loads the shared C++ runtime: ${line}")
  endif()
endforeach()
list(JOIN needed "\n" lines)
message("${lines}")
