# SPDX-License-Identifier: GPL-3.0-or-later
# CPack: `cpack -G DEB` in the build folder makes glidebar_VERSION_ARCH.deb
# of what `cmake --install` installs. The package's dependencies are those
# of the binaries' shared libraries, as dpkg-shlibdeps (dpkg-dev) finds them.

set(CPACK_PACKAGE_NAME glidebar)
set(CPACK_PACKAGE_VENDOR "the glidebar developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "RIPscrip text crawls, and RIPscrip players to GIF and PNG and on screen")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "glidebar turns a text file into a RIPscrip script in which the text crawls "
  "from right to left through a white band, and runs a viewer on it. ripplay "
  "plays any RIPscrip 1.54 script as a 640 x 350, 16-colour terminal does and "
  "writes an animated GIF of the play and a PNG of its last frame; ripview "
  "shows the play live, in a window or inside the terminal, with its buttons.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY glidebar)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/OUT\\\\.(RIP|GIF|PNG)$")

set(GLIDEBAR_PACKAGE_MAINTAINER "glidebar developers" CACHE STRING
    "The Maintainer field of the .deb: NAME <ADDRESS>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GLIDEBAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(GLIDEBAR_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GLIDEBAR_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-dev the libraries are named as Debian 12 and 13 name them.
  message(STATUS "dpkg-shlibdeps not found (dpkg-dev): the .deb names its dependencies itself")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
  if(TARGET ripplay)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
           ", libgcc-s1, libstdc++6, libpng16-16t64 | libpng16-16")
  endif()
  if(TARGET ripview AND TARGET SDL2::SDL2)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsdl2-2.0-0")
  endif()
  if(TARGET ripview AND TARGET PkgConfig::CHAFA)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libchafa0t64 | libchafa0")
  endif()
endif()

include(CPack)
