# Builds one dictionary file from SQL sources:
#   cmake -DSQLITE3=<sqlite3> -DOUTPUT=<file.dat3> -DSOURCES=<a.sql|b.sql|...> -P build_dat3.cmake
# The sources run in one sqlite3 session and one transaction, in the order given.
# The file is built aside and moved into place only when every statement succeeded,
# so a failed build never leaves a partial dictionary and a rebuild never appends.

foreach(var SQLITE3 OUTPUT SOURCES)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "build_dat3.cmake: ${var} is not set")
  endif()
endforeach()

string(REPLACE "|" ";" source_list "${SOURCES}")
set(script "${OUTPUT}.sql")
set(partial "${OUTPUT}.partial")
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")

file(WRITE "${script}" ".bail on\nBEGIN;\n")
foreach(src IN LISTS source_list)
  if(NOT EXISTS "${src}")
    message(FATAL_ERROR "build_dat3.cmake: source ${src} not found")
  endif()
  file(READ "${src}" text)
  file(APPEND "${script}" "-- from ${src}\n${text}\n")
endforeach()
file(APPEND "${script}" "COMMIT;\n")

file(REMOVE "${partial}")
execute_process(
  COMMAND "${SQLITE3}" -bail "${partial}"
  INPUT_FILE "${script}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT "${err}" STREQUAL "")
  file(REMOVE "${partial}")
  message(FATAL_ERROR "build_dat3.cmake: sqlite3 failed building ${OUTPUT} (${result}):\n${err}${out}\n"
                      "Statements: ${script}")
endif()

file(REMOVE "${OUTPUT}")
file(RENAME "${partial}" "${OUTPUT}")
file(REMOVE "${script}")
