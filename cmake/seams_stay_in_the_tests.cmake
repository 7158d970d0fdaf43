# Fails when a source of the programs includes a module's seam for the tests
# (core/<module>/testing_seam.h) outside that module's own folder, which defines what the
# seam declares (see core/CMakeLists.txt). Run with -DROOT=<the source tree>.
file(GLOB_RECURSE sources ${ROOT}/core/*.cpp ${ROOT}/core/*.h ${ROOT}/pelmark/*.cpp ${ROOT}/pelmark/*.h
     ${ROOT}/tavrin/*.cpp ${ROOT}/tavrin/*.h)
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"core/[a-z_]+/testing_seam\\.h\"")
  foreach(included IN LISTS includes)
    string(REGEX MATCH "core/([a-z_]+)/" found "${included}")
    if(NOT source MATCHES "/core/${CMAKE_MATCH_1}/")
      list(APPEND offenders "${source}: ${included}")
    endif()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " shown)
  message(FATAL_ERROR "a seam for the tests is the tests' alone; included by:\n  ${shown}")
endif()
