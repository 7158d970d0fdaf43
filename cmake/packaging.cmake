# Installation and the Debian package: both programs and the sync script pelmark-sync in bin/,
# their manual pages in share/man/man1/.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/man/pelmark.1 ${PROJECT_SOURCE_DIR}/man/tavrin.1
              ${PROJECT_SOURCE_DIR}/man/pelmark-sync.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmark)
set(CPACK_PACKAGE_VENDOR "pelmark developers")
set(CPACK_PACKAGE_CONTACT "pelmark developers <maintainers@pelmark.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calendar tool and daily agenda for the text console")
# One string: CMake would join separate ones with semicolons.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "pelmark shows three months side by side with the reminders of the selected date, counts\n"
       "the days between two dates, and adds, purges and edits one-time, daily, weekly, monthly\n"
       "and yearly reminders. tavrin shows one day's agenda: the day of the year, the weekday\n"
       "and the reminders of the day and the two days after it, with a one-line menu.\n"
       "Both keep their reminders in plain text files in the current directory, and both run\n"
       "without a terminal too, reading keys from standard input and printing the last screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# pelmark-sync runs vdirsyncer; the programs themselves do without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS vdirsyncer)
# The shared libraries the programs link (libncursesw6, libtinfo6, libstdc++6, libc6) are
# found by dpkg-shlibdeps where it is installed; the list below stands in where it is not.
find_program(PEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libncursesw6 (>= 6), libtinfo6 (>= 6), libstdc++6 (>= 12)")
endif()

include(CPack)
