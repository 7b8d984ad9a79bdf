# Keeps the links between the three components one-way: no source of one component includes
# a header of another. The one exception is the front end's unit that starts the threads
# (frontend/components.cpp), which names each component's entry function. A component's own
# tests (tests/<component>/) include only that component; the end-to-end tests and their
# harness, which drive the real binary, include none. The bench and the fuzz targets may
# include all three.
#
# Run with -DSOURCE_DIR=<top of the source tree>; fails with the list of offending lines.
cmake_minimum_required(VERSION 3.20)
set(components frontend adapter engine)
set(allowed_crossings "frontend/components.cpp")
set(violations "")

# Checks every include line of `file` (relative to SOURCE_DIR) against `own`, the one
# component whose headers it may include (empty: none).
function(check_file file own)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[<\"](\\.\\./)*(frontend|adapter|engine)/")
      set(target "${CMAKE_MATCH_2}")
      if(NOT target STREQUAL own)
        string(STRIP "${line}" shown)
        set(violations "${violations}  ${file}: ${shown}\n" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
endfunction()

foreach(component IN LISTS components)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${component}/*.cpp"
       "${SOURCE_DIR}/${component}/*.h" "${SOURCE_DIR}/tests/${component}/*.cpp"
       "${SOURCE_DIR}/tests/${component}/*.h")
  foreach(file IN LISTS sources)
    if(NOT file IN_LIST allowed_crossings)
      check_file("${file}" "${component}")
    endif()
  endforeach()
endforeach()
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/tests/e2e/*.cpp"
     "${SOURCE_DIR}/tests/e2e/*.h" "${SOURCE_DIR}/tests/harness/*.cpp"
     "${SOURCE_DIR}/tests/harness/*.h")
foreach(file IN LISTS sources)
  check_file("${file}" "")
endforeach()

if(violations)
  message(FATAL_ERROR "A component includes another component's headers (only "
                      "frontend/components.cpp may; the components meet through pipes):\n"
                      "${violations}")
endif()
