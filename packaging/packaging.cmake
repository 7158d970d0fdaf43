# Installation and the Debian package: both programs and the sync script pelmark-sync in bin/, their manual pages compressed in
# share/man/man1/, the licence and the changelog in share/doc/pelmark/, as Debian's policy
# wants them (and lintian checks: `lintian -EvIL +pedantic` on the package).
include(GNUInstallDirs)

# gzip -9n: the best compression, and no name or time stamp inside, so that the same page
# always gives the same bytes.
set(pel_doc_dir ${CMAKE_BINARY_DIR}/doc)
set(pel_compressed "")
function(pel_compress source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${pel_doc_dir}
                     COMMAND gzip -9n -c ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
  set(pel_compressed ${pel_compressed} ${output} PARENT_SCOPE)
endfunction()
pel_compress(${PROJECT_SOURCE_DIR}/man/pelmark.1 ${pel_doc_dir}/pelmark.1.gz)
pel_compress(${PROJECT_SOURCE_DIR}/man/tavrin.1 ${pel_doc_dir}/tavrin.1.gz)
pel_compress(${PROJECT_SOURCE_DIR}/man/pelmark-sync.1 ${pel_doc_dir}/pelmark-sync.1.gz)
pel_compress(${PROJECT_SOURCE_DIR}/packaging/changelog ${pel_doc_dir}/changelog.gz)
add_custom_target(pel_compressed_docs ALL DEPENDS ${pel_compressed})

install(FILES ${pel_doc_dir}/pelmark.1.gz ${pel_doc_dir}/tavrin.1.gz ${pel_doc_dir}/pelmark-sync.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Shell completion: bash finds a command's file by its name, so each command gets the same
# script; zsh reads the one function for all three.
foreach(command pelmark tavrin pelmark-sync)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/pelmark.bash
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ${command})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/_pelmark DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)

# The version has no Debian revision (the package is made here, not from a separate source),
# so its changelog is changelog.gz rather than changelog.Debian.gz.
install(FILES ${pel_doc_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/pelmark)

# A stripped install (`cmake --install --strip`, and the package) also drops the .comment
# section, the compilers' version notes that strip keeps and nothing reads.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP AND NOT \"${CMAKE_OBJCOPY}\" STREQUAL \"\")
    foreach(program pelmark tavrin)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# The systemd user units: the notification pass every minute and a sync every 15 minutes,
# each running the programs installed beside them. Written at install time, as the prefix of
# `cmake --install --prefix` is known only then.
set(pel_units ${PROJECT_SOURCE_DIR}/packaging/systemd)
install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
    set(bindir \"${CMAKE_INSTALL_BINDIR}\")
  endif()
  set(units \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
  file(MAKE_DIRECTORY \"\${units}\")
  foreach(unit pelmark-notify.service pelmark-sync@.service)
    file(READ \"${pel_units}/\${unit}.in\" text)
    string(REPLACE \"@BINDIR@\" \"\${bindir}\" text \"\${text}\")
    file(WRITE \"\${units}/\${unit}\" \"\${text}\")
    message(STATUS \"Installing: \${units}/\${unit}\")
  endforeach()
  # file(INSTALL) puts DESTDIR (the package's staging folder) in front itself.
  file(INSTALL ${pel_units}/pelmark-notify.timer ${pel_units}/pelmark-sync@.timer
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\")
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelmark)
set(CPACK_PACKAGE_VENDOR "the pelmark authors")
set(CPACK_PACKAGE_CONTACT "pelmark developers <maintainers@pelmark.invalid>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calendar tool and daily agenda for the text console")
# One string: CMake would join separate ones with semicolons. Lines stay within 80 columns
# with the blank that the control file puts before each.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "pelmark shows three months side by side with the reminders of the selected\n"
       "date, counts the days between two dates, and adds, purges and edits one-time,\n"
       "daily, weekly, monthly and yearly reminders. tavrin shows one day's agenda:\n"
       "the day of the year, the weekday and the reminders of the day and the two days\n"
       "after it, with a one-line menu.\n"
       "Both keep their reminders in plain text files in the current directory, and\n"
       "both run without a terminal too, reading keys from standard input and printing\n"
       "the last screen.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# pelmark-sync runs vdirsyncer; the programs themselves do without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS vdirsyncer)
# Printed calendars load cairo and pango at run time, like libical: every other mode works
# without them, and --print names them where they are missing.
if(PEL_HAVE_PRINTING)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcairo2, libpangocairo-1.0-0, fonts-dejavu-core")
endif()
# The shared libraries the programs link (libc6) are found by dpkg-shlibdeps where it is
# installed; the list below stands in where it is not. libical is loaded at run time (dlopen),
# so no tool sees it in the programs: the package names it itself, and dpkg-shlibdeps adds what
# it finds to that. libdbus-1, which the desktop notifications load the same way, and ncurses,
# which the screen loads when it first draws on a terminal, likewise.
find_program(PEL_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libdbus-1-3, libncursesw6 (>= 6), libtinfo6 (>= 6)")
if(PEL_HAVE_LIBICAL)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libical${PEL_LIBICAL_MAJOR}")
endif()
if(PEL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6 (>= 2.34)")
endif()

include(CPack)
