# Hardening of the optimised builds (Release, RelWithDebInfo, MinSizeRel), as Debian builds its
# own packages: checked string and memory functions (_FORTIFY_SOURCE=2, which needs the
# optimiser), a stack protector, position-independent executables, and relocations made
# read-only at start-up (-z relro -z now). Debug builds and the sanitizer and fuzzing builds go
# without: the sanitizers check more than fortify does, and the two get in each other's way.
option(PEL_HARDEN "Build the optimised programs with the usual hardening flags" ON)

if(PEL_HARDEN AND NOT PEL_SANITIZE AND PROJECT_IS_TOP_LEVEL)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  set(pel_optimised "$<NOT:$<CONFIG:Debug>>")
  # -U first: some compilers define their own level, and a second -D would only warn.
  add_compile_options("$<${pel_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      -fstack-protector-strong)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
