# A Debian package from a build folder: cpack -G DEB. Its Depends come from dpkg-shlibdeps over
# the installed programs. The package activates the triggers that the desktop database, the
# shared MIME database and the icon theme's cache watch their folders with, so the launcher, the
# file type and the icons are known as soon as it is installed or removed.
set(CPACK_PACKAGE_NAME brenlow-pptm-repair)
set(CPACK_PACKAGE_VENDOR "Brenlow Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repair tool for damaged macro-enabled presentations")
set(CPACK_PACKAGE_DESCRIPTION
    "Salvages every part that can be found in a damaged .zizo presentation and
saves a repaired copy that opens again. The desktop program
brenlow-pptm-repair shows a coloured log, progress and a preview;
zizo-repair does the same from the command line.")
set(CPACK_PACKAGE_CONTACT "Brenlow Software <support@brenlow.example.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://brenlow.example.com/pptm-repair/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The help opens through the desktop's handlers, which every desktop has; only a bare system
# without one may want xdg-utils (and the Perl it pulls in).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
