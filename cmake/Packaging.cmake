# The Debian package `./dev package` builds with CPack from the install
# rules in packaging/, and the settings of that build.

# The maintainer the package names in its control file and its changelog.
# Debian's own tools (dch, dh_make) take who builds a package from
# DEBFULLNAME and DEBEMAIL; so does the default here, when they are set.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(default_maintainer "The basestation authors <basestation@example.org>")
endif()
set(BASESTATION_MAINTAINER "${default_maintainer}" CACHE STRING "Maintainer of the Debian package: Name <address>")

# The project's web page: the package and the AppStream data name it, and
# software centres fetch the screenshot (docs/screenshot.png) from it.
set(BASESTATION_HOMEPAGE "https://basestation.example.org" CACHE STRING "The project's web page")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME basestation)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The basestation authors")
set(CPACK_PACKAGE_CONTACT "${BASESTATION_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control station for a robot base on the parallel port")
set(CPACK_PACKAGE_DESCRIPTION "A desktop window that drives a small wheeled robot base wired to the PC's
parallel port (ppdev or direct I/O), from this station or from another one
over TCP, with basestation-msg to send and receive the stations' messages
from a shell, and basestation-sim, a simulated base for practice and tests.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree; the package gets what runs.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${BASESTATION_HOMEPAGE}")
# The libraries the programs link come from dpkg-shlibdeps. Qt loads its
# platform plugin at run time, so no linked library names the package that
# carries the xcb plugin: it is declared here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The version as dpkg sees it, for the changelog in packaging/.
set(BASESTATION_DEBIAN_VERSION "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

include(CPack)
