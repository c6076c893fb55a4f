# Renders the manual page with every warning of groff on: a warning is a
# fault of the page, as groff itself still exits with 0.
#   cmake -DPAGE=strforge.1 -P man_page_test.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "rendering the manual page needs groff (Debian: groff-base)")
endif()
execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE}: groff exited with ${status}:\n${warnings}")
endif()
