#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_attributes.h"
#include "core/files/whole_file.h"

// The few file operations a sync does in its folder and beside the reminder file. Nothing is
// ever written through a name that was there before: a new file is written by the whole-file
// writer (core/files/whole_file.h) and renamed into place. Failures raise RuntimeError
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
// Replaces (or creates) `path` with `content` through the whole-file writer, with
// `attributes`: a temporary file beside it, renamed over it. On any failure, or a signal that
// ends the program meanwhile, `path` stays as it was and the temporary file goes. With
// Flush::leftToCaller the file and its name reach the disk only with flushFileSystem: one flush
// for a batch of thousands of files instead of one each.
void writeAtomically(const std::string& path, std::string_view content,
                     const files::FileAttributes& attributes, files::Flush flush = files::Flush::now);
// Flushes everything written to the file system that holds `folder` (syncfs).
void flushFileSystem(const std::string& folder);
// Removes a file; one that is already gone is no failure.
void removeIfThere(const std::string& path);
// Removes the regular files in `folder` whose names `leftOver` accepts (the link itself, never
// what it points to; nothing else that stands there). What a sync ended by a kill left behind
// is removed so by the next one, which holds the sync's lock and so knows that no sync of its
// file is writing there. Gives the names removed.
std::vector<std::string> removeLeftOvers(const std::string& folder,
                                         const std::function<bool(std::string_view)>& leftOver);

}  // namespace pel::sync_files
