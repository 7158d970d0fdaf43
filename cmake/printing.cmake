# cairo and pango, which draw printed calendars, found through pkg-config in this one place. It
# gives:
#   PEL_HAVE_PRINTING             ON when their development files were found, else OFF.
#   PEL_PANGOCAIRO_INCLUDE_DIRS   their headers.
# The programs build without them (a fresh machine may lack libpango1.0-dev and
# libcairo2-dev), and --print then says what to install; the libraries are loaded at run time,
# so only a print pays for them.
find_package(PkgConfig QUIET)
set(PEL_HAVE_PRINTING OFF)
if(PkgConfig_FOUND)
  pkg_check_modules(PEL_PANGOCAIRO QUIET pangocairo cairo-pdf cairo-png)
  if(PEL_PANGOCAIRO_FOUND)
    set(PEL_HAVE_PRINTING ON)
  endif()
endif()
if(PEL_HAVE_PRINTING)
  message(STATUS "Printed calendars: cairo and pango found")
elseif(PEL_BUILD_TESTS)
  message(FATAL_ERROR "cairo and pango were not found (through pkg-config): install libcairo2-dev and "
                      "libpango1.0-dev, or run tools/install-test-deps")
else()
  message(STATUS "cairo and pango not found: building without printed calendars (install libcairo2-dev and "
                 "libpango1.0-dev to have them)")
endif()
