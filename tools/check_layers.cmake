# The tree's layers point one way: a file of a folder in tools/layers.txt
# includes only headers of its own folder and of the folders its row names.
# An include of any other folder of the tree, a relative path out of the
# file's own folder, and a source file in a folder the table does not name
# are named here and fail the run.
#
#   cmake -DSOURCE_DIR=<top of the tree> [-DTABLE=<table>] [-DSTAMP=<file>]
#         -P tools/check_layers.cmake
#   cmake -DSOURCE_DIR=<top of the tree> -DREADME=<README.md> [-DTABLE=<table>]
#         -P tools/check_layers.cmake
#
# TABLE is tools/layers.txt unless given. STAMP, when given, is touched after
# a clean run (the build's step). With README, the run checks instead that
# the table the README's Layout shows is the table's.
#
# An include is named by its path from the tree's top ("runtime/core/types.h",
# "ipc/ipc_packet.h"), or by a bare name for a header beside the file. A
# folder's own headers may also be named from the folder itself (the tests'
# "support/test_env.h").

cmake_minimum_required(VERSION 3.16)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is needed")
endif()
if(NOT TABLE)
  set(TABLE ${CMAKE_CURRENT_LIST_DIR}/layers.txt)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
read_layer_table(${TABLE})

# The README's rows: "| `folder` | `a` `b` |", "nothing" for an empty list.
function(readme_row index out)
  set(cells "")
  foreach(word ${LAYER_LISTED_${index}})
    string(APPEND cells " `${word}`")
  endforeach()
  if(cells STREQUAL "")
    set(cells " nothing")
  endif()
  list(GET LAYER_ROWS ${index} folder)
  set(${out} "| `${folder}` |${cells} |" PARENT_SCOPE)
endfunction()

if(README)
  set(expected "")
  set(i 0)
  foreach(folder ${LAYER_ROWS})
    readme_row(${i} row)
    list(APPEND expected "${row}")
    math(EXPR i "${i} + 1")
  endforeach()
  file(STRINGS ${README} shown REGEX "^\\| `[^`]+` \\|")
  if(NOT shown STREQUAL expected)
    string(REPLACE ";" "\n" want "${expected}")
    string(REPLACE ";" "\n" have "${shown}")
    message(FATAL_ERROR "check_layers: the README's layer table is not ${TABLE}'s; it should read\n${want}\nbut reads\n${have}")
  endif()
  return()
endif()

set(faults 0)
function(fault text)
  message("${text}")
  math(EXPR n "${faults} + 1")
  set(faults ${n} PARENT_SCOPE)
endfunction()

# Source files outside every row: in a top folder the table does not name,
# or in a runtime folder without a row. A build folder inside the tree is
# left out.
file(GLOB tops RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
list(SORT tops)
foreach(top ${tops})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${top} OR top MATCHES "^\\." OR EXISTS ${SOURCE_DIR}/${top}/CMakeCache.txt)
    continue()
  endif()
  set(outside "")
  if(top STREQUAL "runtime")
    file(GLOB outside RELATIVE ${SOURCE_DIR}
      ${SOURCE_DIR}/runtime/*.h ${SOURCE_DIR}/runtime/*.cpp ${SOURCE_DIR}/runtime/*.c)
    file(GLOB subs RELATIVE ${SOURCE_DIR}/runtime ${SOURCE_DIR}/runtime/*)
    foreach(sub ${subs})
      list(FIND LAYER_ROWS "runtime/${sub}" known)
      if(IS_DIRECTORY ${SOURCE_DIR}/runtime/${sub} AND known EQUAL -1)
        file(GLOB_RECURSE more RELATIVE ${SOURCE_DIR}
          ${SOURCE_DIR}/runtime/${sub}/*.h ${SOURCE_DIR}/runtime/${sub}/*.cpp ${SOURCE_DIR}/runtime/${sub}/*.c)
        list(APPEND outside ${more})
      endif()
    endforeach()
  else()
    list(FIND LAYER_ROWS "${top}" known)
    if(known EQUAL -1)
      file(GLOB_RECURSE outside RELATIVE ${SOURCE_DIR}
        ${SOURCE_DIR}/${top}/*.h ${SOURCE_DIR}/${top}/*.cpp ${SOURCE_DIR}/${top}/*.c)
    endif()
  endif()
  list(SORT outside)
  foreach(file ${outside})
    fault("${file}: in a folder without a row in tools/layers.txt")
  endforeach()
endforeach()

set(i 0)
foreach(row ${LAYER_ROWS})
  set(allowed ${LAYER_USES_${i}})
  string(REPLACE ";" ", " uses "${LAYER_LISTED_${i}}")
  if(uses STREQUAL "")
    set(uses "nothing else")
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${row}/*.h ${SOURCE_DIR}/${row}/*.cpp ${SOURCE_DIR}/${row}/*.c)
  list(SORT files)
  foreach(file ${files})
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${lines})
      if(NOT line MATCHES "#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
        continue()
      endif()
      set(quoted "${CMAKE_MATCH_1}")
      set(target "${CMAKE_MATCH_2}")
      string(REGEX MATCH "^[^/]+" top "${target}")
      list(FIND LAYER_TOPS "${top}" in_tree)
      set(why "")
      if(target MATCHES "(^|/)\\.\\.(/|$)")
        set(why "a relative path: name the header from the tree's top")
      elseif(NOT target MATCHES "/")
        # A system header, or a bare name beside the file.
      elseif(NOT in_tree EQUAL -1)
        set(to "${top}")
        if(top STREQUAL "runtime")
          string(REGEX MATCH "^runtime/[^/]+" to "${target}")
        endif()
        list(FIND allowed "${to}" ok)
        if(NOT to STREQUAL row AND ok EQUAL -1)
          set(why "${to}/ is not a layer ${row}/ may use")
        endif()
      elseif(quoted STREQUAL "\"" AND NOT EXISTS ${SOURCE_DIR}/${row}/${target})
        set(why "a relative path: name the header from the tree's top")
      endif()
      if(why)
        fault("${file}: includes ${target}: ${why} (${row} may use ${uses})")
      endif()
    endforeach()
  endforeach()
  math(EXPR i "${i} + 1")
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "check_layers: ${faults} include(s) or file(s) run against the layers")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
