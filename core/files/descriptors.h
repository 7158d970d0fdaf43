#pragma once

#include <string>
#include <string_view>

// The plain file operations beneath the reader and the writer, for the modules that keep
// files of their own (the sync's folder of event files).
namespace pel::files {

// Paths of names: the folder that holds a path ("." for a bare name, "/" at the root) and the
// last part.
std::string directoryOf(const std::string& path);
std::string baseNameOf(const std::string& path);

// "a named pipe", "a character device", ... for the messages that refuse such a file.
std::string fileKindName(unsigned mode);

// The one real file `path` names: `path` itself unless its last part is a symbolic link; then
// the whole path of the file the link leads to, as the kernel's own lookup finds it, once (so
// its protections against following another user's link in a sticky folder apply). A link
// that leads nowhere is refused (error 75, saying so): nothing is ever created through one.
// Every companion file (lock, backup, set-aside, temporary file) lies beside that file and is
// named after it.
std::string realFileOf(const std::string& path);

// A descriptor for reading the whole file; a missing file is error 53, anything but a regular
// file (a device, a named pipe, a folder) is refused with error 75 naming what it is, any other
// failure a RuntimeError with the system's reason. The open never blocks: a named pipe without
// a writer would otherwise hold the program in open() for good.
int openForReading(const std::string& path);

// A descriptor only read from, closed when the object goes: nothing was written through it,
// so closing cannot lose anything and its result does not matter.
class ReadDescriptor {
 public:
  explicit ReadDescriptor(int fd) : fd_(fd) {}
  ~ReadDescriptor();
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

// Whether two paths name one file: one existing file (through links, or as hard links of each
// other), or one name in one folder while nothing has that name yet.
bool sameFile(const std::string& one, const std::string& other);
// Whether the open descriptor `fd` is the existing file `path` names.
bool isOpenOn(int fd, const std::string& path);

// Writes all of `data` or raises the system's reason, naming `path`; a short write is
// followed by another write, which then reports why the first one stopped.
void writeAll(int fd, std::string_view data, const std::string& path);

}  // namespace pel::files
