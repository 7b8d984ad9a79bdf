# Keeps the components apart at link level: no component library refers to a symbol that
# another component library defines (a global declared `extern` by hand would slip past the
# include check). Each component gets what it reads and writes as arguments of its entry
# function instead.
#
# Run with -DNM=<nm> -DFRONTEND=<lib> -DADAPTER=<lib> -DENGINE=<lib>; fails with the list of
# offending symbols.
cmake_minimum_required(VERSION 3.20)
set(components FRONTEND ADAPTER ENGINE)

foreach(component IN LISTS components)
  execute_process(COMMAND ${NM} -P -g ${${component}} OUTPUT_VARIABLE out RESULT_VARIABLE rc
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${${component}} failed: ${err}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(defined_${component} "")
  set(undefined_${component} "")
  foreach(line IN LISTS lines)
    # Strong definitions only: weak and unique symbols (inline functions, templates) may be
    # defined by several libraries at once.
    if(line MATCHES "^([^ ]+) ([TDBRC]) ")
      list(APPEND defined_${component} "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([^ ]+) U")
      list(APPEND undefined_${component} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES undefined_${component})
endforeach()

set(violations "")
foreach(user IN LISTS components)
  foreach(owner IN LISTS components)
    if(user STREQUAL owner)
      continue()
    endif()
    foreach(symbol IN LISTS undefined_${user})
      if(symbol IN_LIST defined_${owner})
        string(TOLOWER "  ${user} uses ${symbol}, defined by ${owner}\n" shown)
        string(APPEND violations "${shown}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "A component library uses another component's symbols (the "
                      "components meet only through the descriptors they are given):\n"
                      "${violations}")
endif()
