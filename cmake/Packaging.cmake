# The Debian package `./dev package` builds with CPack from the install
# rules in packaging/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME basestation)
set(CPACK_PACKAGE_VENDOR "basestation developers")
set(CPACK_PACKAGE_CONTACT "basestation developers <basestation@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control station for a robot base on the parallel port")
set(CPACK_PACKAGE_DESCRIPTION "A desktop window that drives a small wheeled robot base wired to the PC's
parallel port (ppdev or direct I/O), from this station or from another one
over TCP, with basestation-msg to send and receive the stations' messages
from a shell.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays in the build tree; the package gets what runs.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps. Qt loads its
# platform plugin at run time, so no linked library names the package that
# carries the xcb plugin: it is declared here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")

include(CPack)
