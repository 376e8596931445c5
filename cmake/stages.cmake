# SPDX-License-Identifier: GPL-3.0-or-later
# Folders built in stages: each folder of a group (glidebar/, player/) is
# one stage and one library, GROUP_NAME. A stage links, and its code
# includes, only the stages it names as USES, each declared before it, so
# the dependencies run one way. Every include is checked against the table
# as a build step before any of the group's code is compiled
# (cmake/check_layers.cmake).
#
#   stages_begin(GROUP)   in the group's folder, before its stages
#   stage(GROUP NAME [USES STAGE...] [LIBRARIES LIB...] SOURCES FILE...)
#   stages_end(GROUP)     after the last stage: writes the table and
#                         GROUP_core, an interface library of every stage

function(stages_begin group)
  set(table ${CMAKE_CURRENT_BINARY_DIR}/layers.cmake)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers.stamp)
  # Every stage's sources: the check reruns when any of them changes, and
  # the glob is looked at again on every build, so a new file is checked too.
  file(GLOB files CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cc ${CMAKE_CURRENT_SOURCE_DIR}/*/*.inc
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DTABLE=${table}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${table} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking the includes of ${group}/ against its stages"
    VERBATIM)
  add_custom_target(${group}_layers DEPENDS ${stamp})
  set_property(GLOBAL PROPERTY ${group}_STAGES "")
  set_property(GLOBAL PROPERTY ${group}_LAYER_TABLE "")
endfunction()

function(stage group name)
  cmake_parse_arguments(PARSE_ARGV 2 stage "" "" "USES;LIBRARIES;SOURCES")
  get_property(declared GLOBAL PROPERTY ${group}_STAGES)
  set(links "")
  foreach(used IN LISTS stage_USES)
    if(NOT used IN_LIST declared)
      message(FATAL_ERROR "${group} stage ${name} uses ${used}, which is not declared before it")
    endif()
    list(APPEND links ${group}_${used})
  endforeach()
  add_library(${group}_${name} STATIC ${stage_SOURCES})
  target_link_libraries(${group}_${name} PUBLIC ${links} ${stage_LIBRARIES})
  add_dependencies(${group}_${name} ${group}_layers)
  set_property(GLOBAL APPEND PROPERTY ${group}_STAGES ${name})
  set_property(GLOBAL APPEND_STRING PROPERTY ${group}_LAYER_TABLE
               "set(layers_uses_${name} \"${stage_USES}\")\n")
endfunction()

function(stages_end group)
  get_property(stages GLOBAL PROPERTY ${group}_STAGES)
  get_property(table_text GLOBAL PROPERTY ${group}_LAYER_TABLE)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/layers.cmake
    CONTENT "set(layers_stages \"${stages}\")\n${table_text}")
  add_library(${group}_core INTERFACE)
  foreach(name IN LISTS stages)
    target_link_libraries(${group}_core INTERFACE ${group}_${name})
  endforeach()
endfunction()
