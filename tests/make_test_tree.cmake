# Makes the tests' runnable tree afresh: TREE is emptied, then gets the
# packed data and text sources of DATA (cfg/, data/), the built GAME and the
# built PROPDESK as data/Propdesk.
# usage: cmake -DDATA=dir -DGAME=file -DPROPDESK=file -DTREE=dir -P make_test_tree.cmake
foreach(var DATA GAME PROPDESK TREE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "make_test_tree: ${var} is not given")
  endif()
endforeach()
foreach(path ${DATA}/cfg ${DATA}/data ${GAME} ${PROPDESK})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "make_test_tree: ${path} is missing (build the project first)")
  endif()
endforeach()
file(REMOVE_RECURSE ${TREE})
file(MAKE_DIRECTORY ${TREE})
file(COPY ${DATA}/cfg ${DATA}/data ${GAME} DESTINATION ${TREE})
file(COPY ${PROPDESK} DESTINATION ${TREE}/data)
