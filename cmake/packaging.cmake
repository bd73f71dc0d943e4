# The manual page, the bash completion, and the Debian package that `cpack -G DEB` builds from the install rules.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/docs/ostrabel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/completion/ostrabel
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_PACKAGE_NAME ostrabel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostrabel developers")
set(CPACK_PACKAGE_CONTACT "Ostrabel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "complete the IMG tags of HTML pages with picture sizes")
set(CPACK_PACKAGE_DESCRIPTION
    "Ostrabel rewrites the <IMG> tags of hand-made HTML documents in place so that each one
carries src, width, height, alt and border in this order. It measures the GIF, PNG, JPEG and
BMP pictures and the Windows metafiles (placeable or enhanced) whose size is missing, and
reports the total size of the pictures that each document names. A document is replaced
only once its new content is complete.")
set(CPACK_STRIP_FILES ON)
if(NOT CPACK_GENERATOR AND UNIX)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_PACKAGE_NAME ostrabel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ostrabel developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (package dpkg-dev) finds the runtime libraries the binary links: libjpeg's
# runtime package, libstdc++6, libgcc-s1 and libc6, with the versions the build needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

include(CPack)
