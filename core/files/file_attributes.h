#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// What a file is besides its bytes, as the whole-file writer carries it from a file to the new
// file that replaces or copies it: its owner, group, permission bits and extended attributes,
// its POSIX ACL (system.posix_acl_access) among them. Nothing written is more readable than the
// file it came from.
namespace pel::files {

struct FileAttributes {
  bool fromFile = false;  // false: a new file with `mode` alone, as the system makes one
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  // the permission bits, set-id and sticky bits included
  std::vector<std::pair<std::string, std::string>> extended;  // name, value
};

// What the umask leaves of 0666: the mode the system gives a new file.
mode_t creationMode();
// A new file's: `mode` alone.
FileAttributes newFileAttributes(mode_t mode);
// Read by descriptor from the open file `fd`; `path` names it for errors and for a file that
// cannot list its attributes by descriptor.
FileAttributes attributesOf(int fd, const std::string& path);
// Of the existing regular file `path`, opened without following a link at its name (by name,
// where the user may not read it).
FileAttributes attributesOfFile(const std::string& path);
// What a copy made from the file open on `sourceFd` takes (a calendar exported from the
// reminder file, a printed page, an event file of a sync): the source's group, its read and
// write bits less the umask's, and its ACL, so that the copy is never more readable than the
// source; not its owner (the copy is the writer's) nor its other extended attributes.
FileAttributes copyAttributesOf(int sourceFd, const std::string& sourcePath);
// The same by name; a source that is missing gives a new file's `ifMissing` less the umask.
FileAttributes copyAttributesOfFile(const std::string& sourcePath, mode_t ifMissing);
// `attributes` with permission bits no wider than `mode` as well.
FileAttributes narrowedTo(FileAttributes attributes, mode_t mode);

// Gives the new file open on `fd` what `attributes` hold, so that it is no more readable than
// the file they came from: the owner (for the superuser) and the group (where the user may
// give it; otherwise the group's bits are dropped), every extended attribute, and any
// inherited from the folder that the source lacks removed; the permission bits last, since a
// change of owner clears the set-id bits. An ACL that cannot be given or removed raises its
// reason, naming `nameForErrors`: the new file would otherwise open to those the ACL shut out.
void giveAttributes(int fd, const FileAttributes& attributes, const std::string& nameForErrors);

}  // namespace pel::files

// The files module's own sources name these as their internals.
namespace pel::detail {
using files::attributesOf;
using files::attributesOfFile;
using files::creationMode;
using files::FileAttributes;
using files::giveAttributes;
using files::newFileAttributes;
}  // namespace pel::detail
