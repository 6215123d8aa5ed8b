# Installing and packaging the program as a desktop application.
#
#   cmake --install build --prefix /usr     # or DESTDIR=/some/stage cmake --install build
#   (cd build && cpack)                     # build/glimmerbox_<version>_<arch>.deb
#
# Only the program is installed: the binary in bin/, its login page module in
# lib/<multiarch>/glimmerbox/, its resources in share/glimmerbox/, the desktop entry, icons,
# AppStream metadata, manual page and the package's documents. The tests, the stand-in service
# and the tools are not. An installed program finds share/glimmerbox/ and its module from its
# own place and keeps its cache and settings in the user's folders (CCFileManager).
include(GNUInstallDirs)

# One name for the desktop entry, the icon and the AppStream component.
set(GLIMMERBOX_APP_ID org.glimmerbox.Glimmerbox)
target_compile_definitions(glimmerbox PRIVATE GLIMMERBOX_APP_ID="${GLIMMERBOX_APP_ID}")
set(GLIMMERBOX_MAINTAINER "Glimmerbox developers <glimmerbox@example.org>")
# The release the changelog and the metadata describe, in RFC 2822 and ISO 8601 form.
set(GLIMMERBOX_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")
set(GLIMMERBOX_RELEASE_DATE 2026-12-16)

set(PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_BINARY ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PACKAGING_SOURCE}/glimmerbox.desktop.in ${PACKAGING_BINARY}/${GLIMMERBOX_APP_ID}.desktop @ONLY)
configure_file(${PACKAGING_SOURCE}/glimmerbox.metainfo.xml.in ${PACKAGING_BINARY}/${GLIMMERBOX_APP_ID}.metainfo.xml @ONLY)
configure_file(${PACKAGING_SOURCE}/changelog.in ${PACKAGING_BINARY}/changelog @ONLY)

# The icons are drawn by the resource generator at the sizes desktops ask for.
set(ICON_SIZES 32 48 64 128 256 512)
set(ICON_FILES)
foreach(size ${ICON_SIZES})
    list(APPEND ICON_FILES ${PACKAGING_BINARY}/icons/${size}x${size}/apps/${GLIMMERBOX_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${ICON_FILES}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:resgen> --icons ${PACKAGING_BINARY}/icons ${GLIMMERBOX_APP_ID}
    DEPENDS resgen
    COMMENT "Drawing the icons")
# Compressed without names or times, so the same sources give the same package.
add_custom_command(OUTPUT ${PACKAGING_BINARY}/changelog.gz ${PACKAGING_BINARY}/glimmerbox.1.gz
    COMMAND gzip -9 -n -c ${PACKAGING_BINARY}/changelog > ${PACKAGING_BINARY}/changelog.gz
    COMMAND gzip -9 -n -c ${PACKAGING_SOURCE}/glimmerbox.1 > ${PACKAGING_BINARY}/glimmerbox.1.gz
    DEPENDS ${PACKAGING_BINARY}/changelog ${PACKAGING_SOURCE}/glimmerbox.1
    COMMENT "Compressing the changelog and the manual page")
add_custom_target(packaging_files ALL DEPENDS ${ICON_FILES} ${PACKAGING_BINARY}/changelog.gz ${PACKAGING_BINARY}/glimmerbox.1.gz)

install(TARGETS glimmerbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Loaded, never run: not executable, as Debian wants of a shared object.
install(TARGETS glimmerbox-login LIBRARY DESTINATION ${GLIMMERBOX_LOGIN_MODULE_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY ${CMAKE_BINARY_DIR}/Resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/glimmerbox
    PATTERN .keep EXCLUDE)
install(FILES ${PACKAGING_BINARY}/${GLIMMERBOX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_BINARY}/${GLIMMERBOX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${ICON_SIZES})
    install(FILES ${PACKAGING_BINARY}/icons/${size}x${size}/apps/${GLIMMERBOX_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PACKAGING_BINARY}/glimmerbox.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGING_SOURCE}/copyright ${PACKAGING_BINARY}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glimmerbox)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimmerbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${GLIMMERBOX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo browser for your friends on a social network")
set(CPACK_PACKAGE_DESCRIPTION
    "Glimmerbox shows you and every friend as animated 3D tiles, A to Z, opens a\n"
    "friend's albums and the photos they are tagged in, and shows photos in a\n"
    "scrolling grid and full size. Everything it fetches is cached, so a later\n"
    "start works offline.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the binary and the login page module link come from dpkg-shlibdeps. Through them
# come the pieces they load at run time, which dpkg-shlibdeps cannot see: the X platform plugin,
# the JPEG plugin and the GLX driver (libqt6gui6), the TLS backend with libssl3 (libqt6network6),
# the web engine's process and data (libqt6webenginewidgets6). The credential store's library (libsecret) is
# opened only when present, and without it the program just does not remember the password:
# recommended, not required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
include(CPack)
