#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <string>

#include "core/files/descriptors.h"
#include "core/files/temporary_files.h"

// Internals shared by the files module's sources.
namespace pel::detail {

// open(2) with O_CLOEXEC, tried again when a signal interrupts it; -1 with errno on failure.
int openRetrying(const char* path, int flags, mode_t mode = 0);
// After a successful open with O_NONBLOCK of a descriptor: refuses anything but a regular file
// (closing the descriptor) and makes its reads blocking again.
void requireRegularFile(int fd, const std::string& path);

// The files module's own sources name these plain operations as its internals too.
using files::baseNameOf;
using files::directoryOf;
using files::fileKindName;
using files::openForReading;
using files::ReadDescriptor;

enum class Locking { locked, busy, unsupported };
// Waits at most `wait` for an exclusive flock. A file system that cannot lock at all gives
// `unsupported`; `busy` means another program still holds it.
Locking lockDescriptor(int fd, std::chrono::milliseconds wait);

// The one real file `path` names (files::realFileOf): a dangling link is refused.
std::string resolveLinks(const std::string& path);

// The temporary files' registration and the signal holds, public for writers outside the
// module (temporary_files.h), are the module's own internals too.
using files::EndingSignalsHeld;
using files::FileSizeSignalIgnored;
using files::forgetTemporaryFile;
using files::registerTemporaryFile;
using files::TemporaryFileGuard;

}  // namespace pel::detail
