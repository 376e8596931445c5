# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that a group's stages (glidebar/, player/) depend on each other
# one way only.
#
#   cmake -DROOT=player -DTABLE=layers.cmake -P check_layers.cmake
#
# TABLE sets layers_stages (the stages, bottom up) and, for each stage S,
# layers_uses_S (the stages S may use). Every source file under ROOT must
# lie in a stage's folder, and each of its includes of the group's own
# headers must name a header of a stage: its own, or one it uses. Tests
# (`*_test.cc`) and their helpers (`test_*`) may include any stage, as they
# play whole scripts; the stages' own code includes no headers of the
# project's other folders. Every fault is printed, then the check fails.
cmake_minimum_required(VERSION 3.21)

if(NOT DEFINED ROOT OR NOT DEFINED TABLE)
  message(FATAL_ERROR "usage: cmake -DROOT=DIR -DTABLE=FILE -P check_layers.cmake")
endif()
include(${TABLE})

set(faults "")
get_filename_component(root_name ${ROOT} NAME)

file(GLOB entries RELATIVE ${ROOT} ${ROOT}/*)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${ROOT}/${entry})
    if(NOT entry IN_LIST layers_stages)
      list(APPEND faults "${root_name}/${entry}/ is not a stage: add it to the table or move its files into one")
    endif()
  elseif(entry MATCHES "\\.(h|cc|inc)$")
    list(APPEND faults "${root_name}/${entry} lies outside every stage")
  endif()
endforeach()

foreach(stage IN LISTS layers_stages)
  set(allowed ${stage} ${layers_uses_${stage}})
  file(GLOB sources RELATIVE ${ROOT}/${stage} ${ROOT}/${stage}/*.h ${ROOT}/${stage}/*.cc ${ROOT}/${stage}/*.inc)
  foreach(source IN LISTS sources)
    set(where "${root_name}/${stage}/${source}")
    set(is_test FALSE)
    if(source MATCHES "_test\\.cc$" OR source MATCHES "^test_")
      set(is_test TRUE)
    endif()
    file(STRINGS ${ROOT}/${stage}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(header MATCHES "^${root_name}/([^/]+)/[^/]+$")
        set(used ${CMAKE_MATCH_1})
        if(NOT used IN_LIST layers_stages)
          list(APPEND faults "${where} includes ${header}, which is in no stage")
        elseif(NOT is_test AND NOT used IN_LIST allowed)
          string(REPLACE ";" ", " may "${allowed}")
          list(APPEND faults "${where} includes ${header}: ${stage} may use only ${may}")
        endif()
      elseif(header MATCHES "^${root_name}/")
        list(APPEND faults "${where} includes ${header}, which is in no stage")
      elseif(NOT is_test AND header MATCHES "/")
        list(APPEND faults "${where} includes ${header}, from outside ${root_name}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  foreach(fault IN LISTS faults)
    message("${fault}")
  endforeach()
  message(FATAL_ERROR "${count} include(s) against the stages of ${root_name}/")
endif()
