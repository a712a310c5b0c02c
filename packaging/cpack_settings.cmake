# The Debian package "kestrix", built by scripts/package (cpack with the DEB generator).
# Its version is the program's version text in Debian's form (debian_version.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/debian_version.cmake")
kestrix_debian_version("${KESTRIX_VERSION_TEXT}" KESTRIX_DEBIAN_VERSION)
set(KESTRIX_DEBIAN_VERSION "${KESTRIX_DEBIAN_VERSION}" PARENT_SCOPE)

set(KESTRIX_PACKAGE_MAINTAINER "Kestrix maintainers <maintainers@users.noreply.c-seed-9b91b811.example>"
    CACHE STRING "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrix)
set(CPACK_PACKAGE_VENDOR "Kestrix")
set(CPACK_PACKAGE_VERSION "${KESTRIX_DEBIAN_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "system benchmark for the processor, disks and video")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The staged programs and library are stripped by strip_for_debian.cmake.
set(CPACK_KESTRIX_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/strip_for_debian.cmake")
# Directories the install creates get mode 755 whatever the umask of the packager.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME kestrix)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION "${KESTRIX_DEBIAN_VERSION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line of the Description field is the summary above; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrix measures a machine's processor (eleven computational tests, run
single- or multi-threaded, each repeated until its result is statistically
stable), its disks (cached and uncached throughput) and its video subsystem
(six 2-D and 3-D drawing tests), and scores each against a fixed reference
machine that scores 100.

The package holds the kestrix window, the batch runner kestrix-cli and the
video test program they start.")
# The libraries the programs link are found by dpkg-shlibdeps. What they load at run
# time is named here: the OpenGL and GLU libraries the 3-D test opens by name, the
# faces of the font test and the Qt SQL driver of the default results database (a
# SQLite file). The Qt X11 platform plugin is part of libqt6gui6, which the programs
# link. Mesa's drivers, the software renderer among them, draw where no other OpenGL
# driver is installed; the PostgreSQL driver serves only a shared results database.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libglu1-mesa | libglu1, fonts-dejavu-core, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libqt6sql6-psql")

include(CPack)
