# Compiles the default opening books at build time with the program's own book maker.
#
#   cmake -DZELVAN_BINARY=... -DPGN=... -DINI=... -DOUT_DIR=... -P compile_books.cmake
#
# Runs "zelvanchess -a PGN" in a scratch directory that holds the default configuration file
# (so the build also proves that file is read without complaint), checks that a book was
# really written, and puts it into OUT_DIR as book.bin (the adapter's book) and
# book_small.bin (the engine's own book; the same lines).

foreach(var ZELVAN_BINARY PGN INI OUT_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "compile_books.cmake: ${var} is not set")
  endif()
endforeach()

set(scratch "${OUT_DIR}/.book-build")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")
file(COPY "${INI}" DESTINATION "${scratch}")

# The data directory points at the scratch directory too: an installed configuration or book
# elsewhere on the machine must not take part in the build. In sanitizer builds a race or
# leak report is shown as a warning but does not fail the build of the books (the test suite
# is where such reports count); a memory error still stops the run and so the build.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ZELVANCHESS_PKGDATADIR=${scratch}
          "TSAN_OPTIONS=$ENV{TSAN_OPTIONS}:exitcode=0" "LSAN_OPTIONS=$ENV{LSAN_OPTIONS}:exitcode=0"
          "${ZELVAN_BINARY}" -q -a "${PGN}"
  WORKING_DIRECTORY "${scratch}"
  INPUT_FILE /dev/null
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 300)

set(book "${scratch}/book.bin")
set(size 0)
if(EXISTS "${book}")
  file(SIZE "${book}" size)
endif()
math(EXPR rest "${size} % 16")
if(NOT status EQUAL 0 OR NOT out MATCHES "all done!" OR size EQUAL 0 OR NOT rest EQUAL 0
   OR err MATCHES "\\(\\): |Can't open")
  message(FATAL_ERROR "The opening book was not built from ${PGN} (status ${status}, "
                      "${size} bytes).\nOutput:\n${out}\nErrors:\n${err}")
endif()

if(err MATCHES "Sanitizer")
  message(WARNING "The book maker's run gave sanitizer reports:\n${err}")
endif()

math(EXPR entries "${size} / 16")
foreach(name book.bin book_small.bin)
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy "${book}" "${OUT_DIR}/${name}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Cannot write ${OUT_DIR}/${name}")
  endif()
endforeach()
file(REMOVE_RECURSE "${scratch}")
message(STATUS "Opening books: ${entries} entries from ${PGN}")
