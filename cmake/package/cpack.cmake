# The distribution images of the installed tree: a Debian package (installed under
# /usr) and a tar archive of the tree itself. The package has no maintainer scripts:
# registering the product belongs to each machine root (the setup program), not to
# the system's package manager.
set(CPACK_PACKAGE_NAME qrvlx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvel")
set(CPACK_PACKAGE_CONTACT "Quorvel <qrvlx@quorvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Voice-processing line controls for telephone applications")
set(CPACK_PACKAGE_DESCRIPTION "Line controls that play and record voice files, speak phrases, collect digits and dial with call-progress analysis on a simulated telephony board, with its tools, prompts and an example IVR.")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CMAKE_SYSTEM_NAME})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# Depends: what dpkg-shlibdeps finds the programs and libraries linking. The product's
# own libraries are in the package: dpkg-shlibdeps looks for them in its public and
# private folders (relative to the staging folder it runs in).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${CMAKE_INSTALL_LIBDIR} usr/${QRVLX_PRIVATE_LIBDIR})
# ALSA is loaded when a sound card is first used, so no file links it; sound cards
# are part of the product, so the package still depends on it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libasound2)
# The loader's cache is refreshed by dpkg's ldconfig trigger, not by scripts.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/triggers)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/deb_without_scripts.cmake)
include(CPack)
