#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The few file operations a sync does in its folder and beside the reminder file. Nothing is
// ever written through a name that was there before: a new file is created exclusively under a
// temporary name (never through a link) and renamed into place. Failures raise RuntimeError
// with the file name and the system's reason.
namespace pel::sync_files {

// Creates the folder when it is missing; anything else by that name is refused.
void ensureFolder(const std::string& folder);
// The names of the regular files in `folder` that end with `extension` and do not start with
// a dot, sorted.
std::vector<std::string> filesEndingWith(const std::string& folder, std::string_view extension);
// The same for the names that start with a dot (the sync's own files, which the folder's sync
// tool leaves alone).
std::vector<std::string> hiddenFilesEndingWith(const std::string& folder, std::string_view extension);
// The whole content of a regular file (anything else, a symbolic link included, is refused); a
// missing file is error 53.
std::string readWhole(const std::string& path);
// Replaces (or creates) `path` with `content`: a temporary file beside it, flushed to disk and
// renamed over it. On any failure `path` stays as it was. With FlushTime::later the file and
// its name reach the disk only with flushFileSystem: one flush for a batch of thousands of
// files instead of one each.
enum class FlushTime { now, later };
void writeAtomically(const std::string& path, std::string_view content, mode_t mode = 0644,
                     FlushTime flush = FlushTime::now);
// Flushes everything written to the file system that holds `folder` (syncfs).
void flushFileSystem(const std::string& folder);
// The mode for a file made from `path`: its read and write bits less the umask's, so that a copy
// is never more readable than its source; for a missing `path`, what the umask leaves of 0666.
mode_t modeNoWiderThan(const std::string& path);
// Removes a file; one that is already gone is no failure.
void removeIfThere(const std::string& path);
// Whether `name` is a temporary file writeAtomically makes for a file named `base` beside it:
// "." + base + "." and the six letters or digits mkostemp chose.
bool isTemporaryNameOf(std::string_view name, std::string_view base);
// Removes the regular files in `folder` whose names `leftOver` accepts (the link itself, never
// what it points to; nothing else that stands there). What a sync ended by a kill left behind
// is removed so by the next one, which holds the sync's lock and so knows that no sync of its
// file is writing there. Gives the names removed.
std::vector<std::string> removeLeftOvers(const std::string& folder,
                                         const std::function<bool(std::string_view)>& leftOver);

}  // namespace pel::sync_files
