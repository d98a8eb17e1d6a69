# Writes the error-code document from a built dictionary: every bit that the comments of the
# error-state objects (2601h, 2602h) describe, in English and Chinese, as a spreadsheet in
# the XML format that common office programs open (SpreadsheetML 2003).
#   cmake -DSQLITE3=<sqlite3> -DDAT3=<vorin.dat3> -DOUTPUT=<Errors.xls> -P build_errors_xls.cmake

function(xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(cell out text)
  xml_escape(text "${text}")
  set(${out} "<Cell><Data ss:Type=\"String\">${text}</Data></Cell>" PARENT_SCOPE)
endfunction()

# One line of a comment, "BitN:Description(Code):Details", split; ok false for a heading.
function(split_bit_line line bit desc code details ok)
  set(${ok} FALSE PARENT_SCOPE)
  if(NOT line MATCHES "^[^:0-9]*([0-9]+)[^:]*:([^:]*)(:(.*))?$")
    return()
  endif()
  set(b "${CMAKE_MATCH_1}")
  set(d "${CMAKE_MATCH_2}")
  set(rest "${CMAKE_MATCH_4}")
  set(c "")
  if(d MATCHES "^([^(]*)\\(([^)]*)\\)")
    set(d "${CMAKE_MATCH_1}")
    set(c "${CMAKE_MATCH_2}")
  endif()
  string(STRIP "${d}" d)
  string(STRIP "${rest}" rest)
  set(${bit} "${b}" PARENT_SCOPE)
  set(${desc} "${d}" PARENT_SCOPE)
  set(${code} "${c}" PARENT_SCOPE)
  set(${details} "${rest}" PARENT_SCOPE)
  set(${ok} TRUE PARENT_SCOPE)
endfunction()

# Comment lines joined by "|" (line feeds replaced in the query), fields by a tab.
execute_process(
  COMMAND ${SQLITE3} -separator "\t" ${DAT3}
          "SELECT \"Index\", SubIndex, ObjectName, replace(Comment, char(10), '|'), replace(CommentCh, char(10), '|') FROM Sheet1 WHERE \"Index\" IN ('2601', '2602') ORDER BY \"Index\", SubIndex"
  OUTPUT_VARIABLE rows RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "build_errors_xls: cannot read ${DAT3}")
endif()

set(table "")
set(header "")
foreach(title "Object" "Object name" "Bit" "Mask" "Code" "Error" "Details" "错误" "说明")
  cell(c "${title}")
  string(APPEND header "${c}")
endforeach()
string(APPEND table "   <Row>${header}</Row>\n")

string(REPLACE ";" "," rows "${rows}")
string(REPLACE "\n" ";" rows "${rows}")
set(count 0)
foreach(row IN LISTS rows)
  if(row STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 0 index)
  list(GET fields 1 sub)
  list(GET fields 2 name)
  list(GET fields 3 en)
  list(GET fields 4 cn)
  string(REPLACE "|" ";" en_lines "${en}")
  string(REPLACE "|" ";" cn_lines "${cn}")
  # Chinese texts by bit.
  foreach(line IN LISTS cn_lines)
    split_bit_line("${line}" b d c x ok)
    if(ok)
      set(cn_desc_${b} "${d}")
      set(cn_details_${b} "${x}")
    endif()
  endforeach()
  foreach(line IN LISTS en_lines)
    split_bit_line("${line}" b d c x ok)
    if(NOT ok)
      continue()
    endif()
    math(EXPR mask "1 << ${b}" OUTPUT_FORMAT HEXADECIMAL)
    set(r "")
    foreach(v "${index}${sub}" "${name}" "${b}" "${mask}" "${c}" "${d}" "${x}" "${cn_desc_${b}}" "${cn_details_${b}}")
      cell(cv "${v}")
      string(APPEND r "${cv}")
    endforeach()
    string(APPEND table "   <Row>${r}</Row>\n")
    math(EXPR count "${count} + 1")
  endforeach()
  foreach(line IN LISTS cn_lines)
    split_bit_line("${line}" b d c x ok)
    if(ok)
      unset(cn_desc_${b})
      unset(cn_details_${b})
    endif()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "build_errors_xls: no error bits described in ${DAT3}")
endif()

file(WRITE ${OUTPUT}.tmp
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<?mso-application progid=\"Excel.Sheet\"?>
<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"
 xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">
 <Worksheet ss:Name=\"Error codes\">
  <Table>
${table}  </Table>
 </Worksheet>
</Workbook>
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
