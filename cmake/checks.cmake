# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of the project as a whole, run by ctest beside the unit tests: the
# licence lines, the links of the Markdown files, the tools that make the
# font tables, the check of the stages, the manual pages, and what an
# install and the .deb hold.

add_test(NAME spdx_test COMMAND bash ${PROJECT_SOURCE_DIR}/tests/spdx_test ${PROJECT_SOURCE_DIR})
add_test(NAME links_test COMMAND bash ${PROJECT_SOURCE_DIR}/tests/links_test ${PROJECT_SOURCE_DIR})

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME measure_glyphs_test COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/measure_glyphs_test.py)
else()
  message(STATUS "python3 not found: the glyph measuring tool goes untested")
endif()

if(TARGET ripplay)
  add_test(NAME layers_test
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/layers_test ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
  find_program(GLIDEBAR_GROFF groff)
  if(GLIDEBAR_GROFF)
    add_test(NAME man_test
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/man_test ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  else()
    message(STATUS "groff not found (groff-base): the manual pages go unchecked")
  endif()
  add_test(NAME install_test
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install_test ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(install_test PROPERTIES TIMEOUT 300)
endif()
