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
set(ASSET_OUTPUTS ${ASSET_STAMP})

# ---- the patch set of Allegro's software MIDI player (DIGMID), made from
#      Debian's freepats with pat2dat and installed as <tree>/data/patches.dat.
#      pat2dat numbers the instruments of its index from 1 and cannot read the
#      freepats drum kit, so the index is rewritten: every melodic patch moves
#      up by one and the drum lines are left out. Naming the game's tunes on
#      the command line grabs only the instruments they use.
set(FREEPATS_DIR /usr/share/midi/freepats)
find_program(PAT2DAT pat2dat)
set(FREEPATS_CFG "")
foreach(candidate ${FREEPATS_DIR}/freepats.cfg /usr/share/doc/freepats/examples/freepats.cfg /etc/timidity/freepats.cfg)
  if(NOT FREEPATS_CFG AND EXISTS ${candidate})
    set(FREEPATS_CFG ${candidate})
  endif()
endforeach()
if(PAT2DAT AND FREEPATS_CFG AND EXISTS ${FREEPATS_DIR}/Tone_000)
  set(PATCHSET_DIR ${CMAKE_BINARY_DIR}/patchset)
  file(MAKE_DIRECTORY ${PATCHSET_DIR})
  foreach(bank Tone_000 Drum_000)
    if(EXISTS ${FREEPATS_DIR}/${bank} AND NOT EXISTS ${PATCHSET_DIR}/${bank})
      file(CREATE_LINK ${FREEPATS_DIR}/${bank} ${PATCHSET_DIR}/${bank} SYMBOLIC)
    endif()
  endforeach()
  file(STRINGS ${FREEPATS_CFG} cfg_lines)
  set(section "")
  set(index "")
  foreach(line IN LISTS cfg_lines)
    if(line MATCHES "^[ \t]*bank[ \t]")
      set(section tone)
    elseif(line MATCHES "^[ \t]*drumset[ \t]")
      set(section drum)
    elseif(section STREQUAL "tone" AND line MATCHES "^[ \t]*([0-9]+)[ \t]+([^ \t]+)")
      math(EXPR number "${CMAKE_MATCH_1} + 1")
      string(APPEND index "${number}\t${CMAKE_MATCH_2}\n")
    endif()
  endforeach()
  # Rewritten only when it changes, so the patch set is not made again for nothing.
  set(old_index "")
  if(EXISTS ${PATCHSET_DIR}/default.cfg)
    file(READ ${PATCHSET_DIR}/default.cfg old_index)
  endif()
  if(NOT old_index STREQUAL index)
    file(WRITE ${PATCHSET_DIR}/default.cfg "${index}")
  endif()
  set(PATCHES_DAT ${TREE_DIR}/data/patches.dat)
  add_custom_command(
    OUTPUT ${PATCHES_DAT}
    COMMAND bash -c "'${PAT2DAT}' -8 -o '${PATCHES_DAT}' '${PATCHSET_DIR}/default.cfg' '${ASSET_GEN_DIR}'/*.mid > '${PATCHSET_DIR}/pat2dat.log' 2>&1"
    DEPENDS ${ASSET_STAMP} ${PATCHSET_DIR}/default.cfg
    COMMENT "Making the MIDI patch set"
    VERBATIM)
  list(APPEND ASSET_OUTPUTS ${PATCHES_DAT})
else()
  message(STATUS "pat2dat or freepats not found: no MIDI patch set (music plays only on a MIDI synthesiser)")
endif()

# One target for all of it, so no step of it runs twice in a parallel build.
add_custom_target(assets ALL DEPENDS ${ASSET_OUTPUTS})
