#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/files/file_attributes.h"

// The one writer of a whole file, for everything the programs write whole: the rewrites of a
// reminder file, its backups and set-asides, an exported calendar or a printed page, a sync's
// event files and its state, the notification record. The file is written anew beside its
// target, under a name nobody can guess, created exclusively (never through a link, never over
// anything); it is registered for removal for as long as it exists, so that a signal that ends
// the program (INT, TERM, HUP, ... left at their default action) leaves nothing behind, and a
// file size limit fails the write (EFBIG, reported) instead of ending the program. Only once it
// is complete does it take the target's name, in one rename: whatever happens before, the
// target stays as it was. Failures raise RuntimeError with the system's reason.
namespace pel::files {

// Whether the file and its name are on disk when the writer is done: flushed (fsync of the
// file before it takes its name, of the folder after), or left to the caller (a sync flushes
// the whole file system once for thousands of files; an export is a copy of what lasts already).
enum class Flush { now, leftToCaller };
// Where a link at the target's name leads: the writer writes the one real file the name leads
// to (the reminder file through a link to it, with the temporary file beside that file), or
// puts the new file at the name itself, replacing whatever stands there (a link included)
// without following it.
enum class AtName { realFile, nameItself };

class WholeFileWriter {
 public:
  // Creates the temporary file beside `target` (or beside the file it leads to). The new file
  // will take `attributes` (owner, group, mode, ACL: see file_attributes.h); it is created
  // readable by its writer alone until then. `nameForErrors` names the file in failures (the
  // target when empty).
  WholeFileWriter(const std::string& target, FileAttributes attributes, Flush flush = Flush::now,
                  AtName atName = AtName::realFile, const std::string& nameForErrors = {});
  // Removes the temporary file unless it took a name.
  ~WholeFileWriter();
  WholeFileWriter(WholeFileWriter&&) noexcept;
  WholeFileWriter& operator=(WholeFileWriter&&) noexcept;

  // The file the new one replaces (the real file for AtName::realFile), and the temporary one.
  const std::string& target() const;
  const std::string& temporaryName() const;
  // The new file's descriptor, for a writer that copies into it directly.
  int fd() const;
  // Writes all of `data` at the end of what is written.
  void write(std::string_view data);

  // The new file complete: its attributes given, flushed to disk when asked, closed. After a
  // failure the temporary file goes with the writer.
  void complete();
  // After complete(): the new file replaces the target (or becomes it, where nothing has that
  // name yet).
  void replace();
  // After complete(): the new file takes the name `name` only where nothing has that name; never
  // replaces anything, never follows a link standing there. False when the name is taken.
  bool createAs(const std::string& name);
  // complete() and replace().
  void commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether `name` is a temporary file the writer makes for a file named `base` beside it:
// "." + base + "." and six letters or digits. What a program ended by a kill (which no handler
// sees) may leave behind, for the one who knows no writer of it runs to remove.
bool isTemporaryNameOf(std::string_view name, std::string_view base);

// Syncs the folder, best effort: what a rename was done in by now (some file systems refuse to
// sync a folder; the rename stands all the same).
void syncFolder(const std::string& folder);

}  // namespace pel::files
