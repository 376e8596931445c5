# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts under the prefix: the tools (glidebar,
# ripplay, and ripview where it is built), their manual pages, the
# documentation and the folder where ripplay and ripview look for the
# stroked fonts, which the project does not ship.

install(TARGETS glidebar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages carry the version from project().
set(glidebar_pages glidebar.1)
if(TARGET ripplay)
  install(TARGETS ripplay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND glidebar_pages ripplay.1)
  # ripplay looks for this folder as ../share/ripplay/fonts from its own
  # bin/ (player/text/font_library.h).
  if(NOT CMAKE_INSTALL_DATADIR STREQUAL "share")
    message(WARNING "ripplay looks for its fonts in share/ripplay/fonts, not in "
                    "${CMAKE_INSTALL_DATADIR}/ripplay/fonts")
  endif()
  install(FILES player/text/fonts/README DESTINATION ${CMAKE_INSTALL_DATADIR}/ripplay/fonts)
endif()
if(TARGET ripview)
  install(TARGETS ripview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND glidebar_pages ripview.1)
endif()
foreach(page IN LISTS glidebar_pages)
  configure_file(man/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
