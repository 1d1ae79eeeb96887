# The asset generator and the data of the runnable tree.

file(GLOB ASSETGEN_SRCS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/assetgen/*.cpp)
add_executable(assetgen ${ASSETGEN_SRCS})
target_link_libraries(assetgen PRIVATE platform)

set(ASSET_GEN_DIR ${CMAKE_BINARY_DIR}/assetgen-out)
set(ASSET_STAMP ${CMAKE_BINARY_DIR}/assets.stamp)
file(GLOB_RECURSE ASSET_TEXT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)

add_custom_command(
  OUTPUT ${ASSET_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ASSET_GEN_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ASSET_GEN_DIR}
  COMMAND $<TARGET_FILE:assetgen> ${ASSET_GEN_DIR}
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/pack_datafiles.sh ${ASSET_GEN_DIR} ${TREE_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/cfg ${TREE_DIR}/cfg
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/data ${TREE_DIR}/data
  COMMAND ${CMAKE_COMMAND} -E touch ${ASSET_STAMP}
  DEPENDS assetgen ${CMAKE_SOURCE_DIR}/tools/pack_datafiles.sh ${ASSET_TEXT}
  COMMENT "Generating and packing the game's data"
  VERBATIM)
add_custom_target(assets ALL DEPENDS ${ASSET_STAMP})
