# Runs the search bench at the signature depth and compares its node count with the number
# kept in bench/signature. Called by CTest with -DBENCH=<zelvanchess-bench> -DSIGNATURE=<file>.
file(READ "${SIGNATURE}" expected)
string(STRIP "${expected}" expected)
if(NOT expected MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${SIGNATURE} must hold one node count, not '${expected}'")
endif()
execute_process(COMMAND "${BENCH}" search 8
                OUTPUT_VARIABLE output
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zelvanchess-bench search 8 failed (${status}):\n${output}")
endif()
string(REGEX MATCH "nodes ([0-9]+) \\(signature\\)" found "${output}")
if(NOT found)
  message(FATAL_ERROR "no signature line in the bench output:\n${output}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL expected)
  message(FATAL_ERROR "search signature ${CMAKE_MATCH_1}, expected ${expected} (bench/signature). "
                      "A deliberate change of the search or the evaluation updates "
                      "bench/signature in the same commit and quotes the new number.")
endif()
message(STATUS "search signature ${CMAKE_MATCH_1}")
