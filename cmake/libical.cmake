# libical, the iCalendar library, found through pkg-config in this one place. It gives:
#
#   PEL_HAVE_LIBICAL  ON when libical (with its development files) was found, else OFF.
#   pel_libical       an INTERFACE target, always defined: it carries libical's include
#                     folders and libraries when found, and the compile definition
#                     PEL_HAVE_LIBICAL=1 or PEL_HAVE_LIBICAL=0 either way, so code can tell.
#
# The two programs still build without it (a fresh machine may not have libical-dev); what
# needs it is left out then. PEL_REQUIRE_LIBICAL (on with the tests) makes its absence an error
# instead, naming the package.
option(PEL_REQUIRE_LIBICAL "Stop when libical is not found, instead of building without it" ${PEL_BUILD_TESTS})

find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(LIBICAL QUIET IMPORTED_TARGET libical)
endif()

add_library(pel_libical INTERFACE)
if(LIBICAL_FOUND)
  set(PEL_HAVE_LIBICAL ON)
  target_link_libraries(pel_libical INTERFACE PkgConfig::LIBICAL)
  target_compile_definitions(pel_libical INTERFACE PEL_HAVE_LIBICAL=1)
else()
  set(PEL_HAVE_LIBICAL OFF)
  target_compile_definitions(pel_libical INTERFACE PEL_HAVE_LIBICAL=0)
  if(PEL_REQUIRE_LIBICAL)
    message(FATAL_ERROR "libical was not found (through pkg-config): install libical-dev, or run "
                        "tools/install-test-deps, which installs everything the tests need")
  endif()
  message(STATUS "libical not found: building without iCalendar support (install libical-dev to have it)")
endif()
