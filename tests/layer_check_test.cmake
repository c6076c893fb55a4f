# The layer check of the build (cmake/check_layers.cmake) on trees of one
# file each, with the build's own links: so the layers drawn in the README
# are pinned here, and a check that lets everything through fails.
#
#   cmake -DCHECK=<check_layers.cmake> -DLINKS=<layer_links.cmake>
#         -DWORK=<scratch folder> -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.20)

# file | its include line | what the check says about it ("" for nothing)
set(cases
  "fsutil/a.h|#include \"fsutil/paths.h\"|"
  "fsutil/a.h|#include \"cli/batch.h\"|fsutil does not link cli"
  "fsutil/a.cpp|#include \"tbl/codec.h\"|fsutil does not link tbl"
  "fsutil/a_win32.cpp|#include \"base/write_all.h\"|"
  "base/a_posix.cpp|#include \"fsutil/disk.h\"|base does not link fsutil"
  "base/a.h|#include \"tbl/tbl_file.h\"|base does not link tbl"
  "tbl/a.cpp|#include \"fsutil/disk.h\"|"
  "tbl/a.h|#include \"base/exception.h\"|"
  "tbl/a.cpp|#include \"console/console.h\"|tbl does not link console"
  "tbl/a.cpp|#include \"cli/convert.h\"|tbl does not link cli"
  "console/a_posix.cpp|#include \"base/exception.h\"|"
  "console/a.h|#include \"tbl/tbl_file.h\"|console does not link tbl"
  "console/a.cpp|#include \"fsutil/disk.h\"|console does not link fsutil"
  "cli/a.cpp|#include \"console/terminal.h\"|"
  "cli/a.cpp|#include \"tbl/tbl_file.h\"|"
  "cli/a.cpp|#include \"fsutil/search.h\"|"
  "cli/a.cpp|#include \"base/exception.h\"|"
  # Other spellings of an include.
  "fsutil/a.cpp|  #  include   \"cli/batch.h\"  // why|fsutil does not link cli"
  "fsutil/a.cpp|#include <cli/batch.h>|fsutil does not link cli"
  "fsutil/a.cpp|#include <sys/stat.h>|"
  "fsutil/a.cpp|#include <vector>|"
  "fsutil/a.cpp|// #include \"cli/batch.h\"|"
  # Names that would slip past the rule.
  "fsutil/a.cpp|#include \"../cli/batch.h\"|\"../cli/batch.h\" is not named by its path below src/"
  "fsutil/a.cpp|#include \"fsutil/../cli/batch.h\"|is not named by its path below src/"
  "fsutil/a.cpp|#include \"paths.h\"|\"paths.h\" is not named by its path below src/"
  "fsutil/a.cpp|#include \"tests/x.h\"|\"tests/x.h\" is in no layer"
  "fsutil/a.cpp|#include HEADER|an include the check cannot read"
  "a.cpp|#include <vector>|belongs to no layer"
  "extra/a.cpp|#include <vector>|belongs to no layer"
)

set(failures "")
set(index 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(LENGTH fields count)
  set(expected "")
  if(count GREATER 2)
    list(GET fields 2 expected)
  endif()
  math(EXPR index "${index} + 1")
  set(root ${WORK}/${index})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "// A file of the test tree.\n${line}\nint x;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLINKS=${LINKS} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  set(case "${file}: ${line}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      string(APPEND failures "${case}\n  refused, but it may: ${output}\n")
    endif()
  elseif(result EQUAL 0)
    string(APPEND failures "${case}\n  let through, expected: ${expected}\n")
  else()
    string(FIND "${output}" "${file}: " at_file)
    string(FIND "${output}" "${expected}" at_reason)
    if(at_file LESS 0 OR at_reason LESS 0)
      string(APPEND failures "${case}\n  expected: ${expected}\n  got: ${output}\n")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "The layer check is wrong on:\n${failures}")
endif()
