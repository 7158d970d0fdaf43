// Preloaded into a program under test: the writer stops itself (SIGSTOP) when it closes the
// temporary file that is to replace the file named by PEL_PAUSE_AT_TEMPORARY_OF, that is when
// all of the new content is written beside the old file and nothing is renamed yet. A test
// can then act while that short-lived state lasts, for as long as it likes (send a signal,
// kill, look), and let the program go on with SIGCONT, instead of hoping that a poll catches
// the moment.
//
// The temporary files are the whole-file writer's (".tolva.XXXXXX", six letters or digits the
// writer chose; not the backup's ".tolva.bak.XXXXXX"; ".cal.ics.XXXXXX" for an exported
// calendar), in any folder. A name that begins with * stands for every name that ends with the
// rest ("*@pelmark.ics": any event file of a sync).
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using CloseFunction = int (*)(int);

bool isTemporaryName(const char* name, const char* target) {
  if (target[0] == '*') {
    // "." + a name ending with the rest + "." + six letters
    const size_t whole = strlen(name);
    const size_t ending = strlen(target + 1);
    return name[0] == '.' && whole >= 1 + ending + 7 && name[whole - 7] == '.' &&
           memcmp(name + whole - 7 - ending, target + 1, ending) == 0;
  }
  const size_t length = strlen(target);
  return name[0] == '.' && strncmp(name + 1, target, length) == 0 && name[1 + length] == '.' &&
         strlen(name + 2 + length) == 6;
}

bool isTemporaryFor(int fd, const char* target) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* slash = strrchr(path, '/');
  return isTemporaryName(slash == nullptr ? path : slash + 1, target);
}

}  // namespace

extern "C" int close(int fd) {
  static const CloseFunction next = reinterpret_cast<CloseFunction>(dlsym(RTLD_NEXT, "close"));
  const char* target = getenv("PEL_PAUSE_AT_TEMPORARY_OF");
  if (target != nullptr && *target != '\0' && isTemporaryFor(fd, target)) raise(SIGSTOP);
  return next(fd);
}
