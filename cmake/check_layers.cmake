# Fails when a file of src/ includes a header that its layer may not use.
#
#   cmake -DROOT=<src folder> -DLINKS=<file> -P check_layers.cmake
#
# LINKS is a CMake script that sets `layers` (the folders below ROOT) and,
# for each layer, `links_<layer>` (its library's link libraries). A file of
# layer L may include the headers of L and of every layer whose library
# strforge_<layer> L's library links directly. A header of ours is named by
# its path below src/ ("tbl/codec.h"): a bare name or a path through ".."
# would slip past the rule, so both are refused. Every file of src/ must
# belong to a layer.
cmake_minimum_required(VERSION 3.20)
include(${LINKS})

foreach(layer ${layers})
  set(allowed_${layer} ${layer})
  foreach(link ${links_${layer}})
    if(link MATCHES "^strforge_(.+)$" AND CMAKE_MATCH_1 IN_LIST layers)
      list(APPEND allowed_${layer} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()

set(faults "")
file(GLOB_RECURSE files RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.cpp)
list(SORT files)
foreach(file ${files})
  string(REGEX MATCH "^[^/]+" layer "${file}")
  if(NOT layer IN_LIST layers)
    string(APPEND faults "  ${file}: belongs to no layer\n")
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(quoted TRUE)
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
      set(quoted FALSE)
    else()
      string(APPEND faults "  ${file}: an include the check cannot read: ${line}\n")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    string(REGEX MATCH "^[^/]*" first "${header}")
    if(header MATCHES "(^|/)\\.\\.(/|$)" OR (quoted AND NOT header MATCHES "/"))
      string(APPEND faults "  ${file}: \"${header}\" is not named by its path below src/\n")
    elseif(header MATCHES "/" AND first IN_LIST layers)
      if(NOT first IN_LIST allowed_${layer})
        string(APPEND faults "  ${file}: includes \"${header}\", but ${layer} does not link ${first}\n")
      endif()
    elseif(quoted)
      string(APPEND faults "  ${file}: \"${header}\" is in no layer\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that break the layers:\n${faults}"
                      "A file may include the headers of its own layer and of the layers that "
                      "its layer's library strforge_<layer> links, each by its path below src/.")
endif()
