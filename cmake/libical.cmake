# libical, the iCalendar library, found through pkg-config in this one place. It gives:
#
#   PEL_HAVE_LIBICAL           ON when libical (with its development files) was found, else OFF.
#   PEL_LIBICAL_INCLUDE_DIRS   its header folders.
#   PEL_LIBICAL_MAJOR          its major version: the import loads libical.so.<major> at run
#                              time, on the first import, so the programs do not link it and
#                              their start-up does not pay for loading it and ICU.
#
# The two programs still build without it (a fresh machine may not have libical-dev); the
# iCalendar options then say how to get it. PEL_REQUIRE_LIBICAL (on with the tests) makes its
# absence an error instead, naming the package.
option(PEL_REQUIRE_LIBICAL "Stop when libical is not found, instead of building without it" ${PEL_BUILD_TESTS})

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LIBICAL QUIET libical)
endif()

if(LIBICAL_FOUND)
  set(PEL_HAVE_LIBICAL ON)
  set(PEL_LIBICAL_INCLUDE_DIRS ${LIBICAL_INCLUDE_DIRS})
  string(REGEX MATCH "^[0-9]+" PEL_LIBICAL_MAJOR "${LIBICAL_VERSION}")
  message(STATUS "iCalendar import: libical ${LIBICAL_VERSION}")
else()
  set(PEL_HAVE_LIBICAL OFF)
  if(PEL_REQUIRE_LIBICAL)
    message(FATAL_ERROR "libical was not found (through pkg-config): install libical-dev, or run "
                        "tools/install-test-deps, which installs everything the tests need")
  endif()
  message(STATUS "libical not found: building without iCalendar support (install libical-dev to have it)")
endif()
