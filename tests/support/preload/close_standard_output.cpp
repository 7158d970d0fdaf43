// Preloaded into a program under test: closes standard output just before the program's own
// start, as `>&-` on its command line would, but after every preloaded library has set itself
// up. A shell's `>&-` does not reach the program under libfaketime: its set-up opens a shared
// memory file, which takes the lowest free descriptor, the closed 1, so that the program would
// find its standard output open (on that file).
#include <dlfcn.h>
#include <unistd.h>

namespace {

using MainFunction = int (*)(int, char**, char**);
using StartFunction = int (*)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(), void*);

}  // namespace

// NOLINTNEXTLINE(bugprone-reserved-identifier): the C library's own entry, taken over
extern "C" int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(), void (*fini)(),
                                 void (*rtldFini)(), void* stackEnd) {
  static const StartFunction next = reinterpret_cast<StartFunction>(dlsym(RTLD_NEXT, "__libc_start_main"));
  close(STDOUT_FILENO);
  return next(main, argc, argv, init, fini, rtldFini, stackEnd);
}
