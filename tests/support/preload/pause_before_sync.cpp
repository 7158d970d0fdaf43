// Preloaded into a program under test: the writer stops itself (SIGSTOP) when it is about to
// flush the temporary file that will replace the file named by PEL_PAUSE_BEFORE_SYNC_OF, that
// is when all of the new content is written beside the old file and nothing is renamed yet.
// A test can then act while that short-lived state lasts, for as long as it likes (send a
// signal, kill, look), and let the program go on with SIGCONT, instead of hoping that a poll
// catches the moment.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using SyncFunction = int (*)(int);

// Whether `fd` is the writers' temporary file for `target`: "." target "." and the six
// characters mkostemp chose, in any folder. The backup's temporary (".tolva.bak.XXXXXX")
// is not.
bool isTemporaryFor(int fd, const char* target) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = readlink(link, path, sizeof path - 1);
  if (length <= 0) return false;
  path[length] = '\0';
  const char* slash = strrchr(path, '/');
  const char* name = slash == nullptr ? path : slash + 1;
  const size_t targetLength = strlen(target);
  return name[0] == '.' && strncmp(name + 1, target, targetLength) == 0 && name[1 + targetLength] == '.' &&
         strlen(name + 2 + targetLength) == 6;
}

void pauseIfAsked(int fd) {
  const char* target = getenv("PEL_PAUSE_BEFORE_SYNC_OF");
  if (target != nullptr && isTemporaryFor(fd, target)) raise(SIGSTOP);
}

}  // namespace

extern "C" int fsync(int fd) {
  static const SyncFunction next = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, "fsync"));
  pauseIfAsked(fd);
  return next(fd);
}

extern "C" int fdatasync(int fd) {
  static const SyncFunction next = reinterpret_cast<SyncFunction>(dlsym(RTLD_NEXT, "fdatasync"));
  pauseIfAsked(fd);
  return next(fd);
}
