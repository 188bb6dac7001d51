# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package: `cpack -G DEB` in the build folder (or the `package` target)
# packs the system-wide layout, the `system` component under /usr, into
# flickbin_VERSION_ARCH.deb. Its run-time dependencies come from dpkg-shlibdeps,
# which reads the executable and the two modules, so the package needs dpkg-dev
# (and file) where it is made.
set(FLICKBIN_MAINTAINER "Flickbin maintainers <maintainers@users.noreply.c-seed-81a2069a.example>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

# The files Debian wants beside every package's documents: its copyright and, for a
# package made by its own authors, changelog.gz.
set(deb_dir ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${deb_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${deb_dir}/changelog @ONLY)
# The manual page goes with them. Debian wants each gzipped at the best compression
# and without a time stamp.
configure_file(${CMAKE_CURRENT_LIST_DIR}/flickbin.1 ${deb_dir}/flickbin.1 @ONLY)
foreach(f IN ITEMS changelog flickbin.1)
  add_custom_command(
    OUTPUT ${deb_dir}/${f}.gz
    COMMAND gzip -9 -n -k -f ${f}
    WORKING_DIRECTORY ${deb_dir}
    DEPENDS ${deb_dir}/${f}
    VERBATIM)
endforeach()
add_custom_target(flickbin-package-docs ALL DEPENDS ${deb_dir}/changelog.gz ${deb_dir}/flickbin.1.gz)
install(FILES ${deb_dir}/copyright ${deb_dir}/changelog.gz DESTINATION share/doc/flickbin
        COMPONENT system EXCLUDE_FROM_ALL)
install(FILES ${deb_dir}/flickbin.1.gz DESTINATION share/man/man1 COMPONENT system EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
# Only the system-wide layout goes in; the portable folder is the default component.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Flickbin;system;/")
# CPack stages the install with DESTDIR under this prefix, so what the install
# writes in files (the desktop entry's Exec) names /usr, not the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_NAME flickbin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FLICKBIN_MAINTAINER})
set(CPACK_PACKAGE_VENDOR "Flickbin maintainers")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt opens no window without its platform plugins, which Qt's libraries only
# recommend (X11's, and Wayland's, without which a Wayland desktop gets no idle
# inhibitor); the user guide opens in the desktop's browser through xdg-open. The X
# screen saver's library is loaded when playback starts, where dpkg-shlibdeps cannot
# see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, libxss1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# No Homepage field: FLICKBIN_WEB_URL is a placeholder until the project has a web home.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video player that keeps a movie book")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Flickbin plays video files and keeps a movie book: your own catalogue of movie
titles, each with the video file that belongs to it. You type a title, pick its
file once, and from then on play it from the book with two clicks. The book
prints on the default printer.

The player window is a row of tool buttons over the video window, which brings
its own play bar: a play and stop arrow, a position bar that seeks, and a menu
for volume, speed and zoom. Videos are played by libmpv.")
include(CPack)
