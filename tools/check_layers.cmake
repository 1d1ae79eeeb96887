# The runtime's layers point one way: a file in runtime/<layer>/ includes only
# headers of its own layer, of the layers below it and of platform/. An
# include of a higher layer, of editor/, ipc/, app/ or any other folder, or a
# relative path out of the file's own folder, is named here and fails the run.
#
#   cmake -DSOURCE_DIR=<top of the tree> -DLAYERS=core,scene,... [-DSTAMP=<file>]
#         -P tools/check_layers.cmake
#
# LAYERS lists the runtime's folders from the bottom up, as the build links
# them. STAMP, when given, is touched after a clean run (the build's step).

if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "check_layers: SOURCE_DIR and LAYERS are needed")
endif()
string(REPLACE "," ";" LAYERS "${LAYERS}")

# Top folders of the tree whose headers a quoted include may name by path.
set(tree_folders runtime editor ipc propdesk platform app tools tests bench fuzz)

set(faults 0)
set(below "")
foreach(layer ${LAYERS})
  set(allowed ${below} ${layer})
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/runtime/${layer}/*.h ${SOURCE_DIR}/runtime/${layer}/*.cpp)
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
      list(FIND tree_folders "${top}" in_tree)
      set(fault "")
      if(in_tree EQUAL -1 OR NOT target MATCHES "/")
        # A system header, or a bare name beside the file.
        if(quoted STREQUAL "\"" AND target MATCHES "/")
          set(fault "a relative path: name the header from the tree's top")
        endif()
      elseif(top STREQUAL "runtime")
        string(REGEX MATCH "^runtime/([^/]+)/" _ "${target}")
        set(to "${CMAKE_MATCH_1}")
        list(FIND allowed "${to}" ok)
        if(ok EQUAL -1)
          set(fault "runtime/${to} is not below ${layer}")
        endif()
      elseif(NOT top STREQUAL "platform")
        set(fault "${top}/ is outside the runtime")
      endif()
      if(fault)
        string(REPLACE ";" ", " uses "${below}")
        if(uses)
          set(uses "${uses} and platform/")
        else()
          set(uses "platform/ only")
        endif()
        message("${file}: includes ${target}: ${fault} (${layer} may use ${uses})")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
  list(APPEND below ${layer})
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "check_layers: ${faults} include(s) run against the layers")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
