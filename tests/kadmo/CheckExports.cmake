# Checks that LIBRARY's dynamic symbol table defines exactly the cp210x_
# functions of kadmo.h (version nodes aside).
set(expected
  cp210x_close cp210x_dtr_rts cp210x_enumerate cp210x_exit cp210x_free_enumeration
  cp210x_get_termios cp210x_init cp210x_open cp210x_open_path cp210x_read
  cp210x_read_timeout cp210x_set_IFC cp210x_set_nonblocking cp210x_set_termios
  cp210x_tiocmset_port cp210x_write)
if(NOT NM)
  set(NM nm)
endif()
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(found)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* +([A-Za-z]) +([^ @]+)")
    # Type A: the version node itself, not a symbol of the code.
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND found ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${expected}")
endif()
message(STATUS "exports: ${found}")
