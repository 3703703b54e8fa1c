# cmake -DPROGRAM=BENCHMARK -DOUT=REPORT.json -P run_once.cmake
#
# Runs every benchmark of one program once (one iteration each) and fails
# when the program fails, or when its JSON report shows a benchmark that
# stopped with an error, reports no counter, or reports a counter of 0: a
# benchmark that did none of the work it names. Times are not looked at.

cmake_minimum_required(VERSION 3.25)

foreach(variable PROGRAM OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_once.cmake: -D${variable}=... is missing")
  endif()
endforeach()

file(REMOVE "${OUT}")
execute_process(
  COMMAND "${PROGRAM}" --benchmark_min_time=0 "--benchmark_out=${OUT}"
          --benchmark_out_format=json
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${result}")
endif()
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "${PROGRAM} wrote no report ${OUT}")
endif()
file(READ "${OUT}" report)

# The members of a run that are not counters.
set(fields name family_index per_family_instance_index run_name run_type repetitions
    repetition_index threads iterations real_time cpu_time time_unit label error_occurred
    error_message aggregate_name aggregate_unit big_o rms)

string(JSON runs LENGTH "${report}" benchmarks)
if(runs EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ran no benchmark")
endif()
set(faults "")
set(measured 0)
math(EXPR last "${runs} - 1")
foreach(i RANGE ${last})
  string(JSON run GET "${report}" benchmarks ${i})
  string(JSON name GET "${run}" name)
  string(JSON type GET "${run}" run_type)
  if(NOT type STREQUAL "iteration")
    continue()
  endif()
  string(JSON failed ERROR_VARIABLE none GET "${run}" error_occurred)
  if(failed)
    string(JSON why ERROR_VARIABLE none GET "${run}" error_message)
    list(APPEND faults "${name}: ${why}")
    continue()
  endif()
  string(JSON members LENGTH "${run}")
  math(EXPR last_member "${members} - 1")
  set(counters 0)
  foreach(m RANGE ${last_member})
    string(JSON member MEMBER "${run}" ${m})
    if(member IN_LIST fields)
      continue()
    endif()
    math(EXPR counters "${counters} + 1")
    string(JSON value GET "${run}" "${member}")
    # CMake compares integers only; the report writes 0 as "0.0000e+00".
    if(value MATCHES "^-?0*(\\.0*)?([eE][-+]?[0-9]+)?$")
      list(APPEND faults "${name}: ${member} is 0")
    endif()
  endforeach()
  if(counters EQUAL 0)
    list(APPEND faults "${name}: no counter of the work done")
  endif()
  math(EXPR measured "${measured} + 1")
endforeach()

if(faults)
  list(JOIN faults "\n  " lines)
  message(FATAL_ERROR "${PROGRAM} measured nothing in:\n  ${lines}")
endif()
message("${measured} benchmarks did their work")
