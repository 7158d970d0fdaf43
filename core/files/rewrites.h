#pragma once

#include <string>
#include <vector>

#include "core/files/line_list.h"

namespace pel {

// Replaces the file's content with `lines` atomically: a temporary file beside it, flushed to
// disk, renamed over it, keeping its permissions (through a symbolic link to its target).
// On any failure the file stays exactly as it was. What requireReplaceable refuses is refused
// before anything is written. Holds the file's lock while it replaces the file.
void rewriteLines(const std::string& path, const std::vector<std::string>& lines);
// As rewriteLines, for a file that only the holders of another file's lock write (the notes a
// program keeps beside its reminder file, under the reminder file's lock): the caller holds
// that lock, so none is taken here, and a new file is made like the file `companionOf` (its
// owner, group, read and write bits and ACL), never more readable than that one.
void rewriteLinesHeld(const std::string& path, const std::vector<std::string>& lines,
                      const std::string& companionOf);
// Whether the file can be replaced by a new one without losing anything of it; raises the
// reason when not, naming the real cause: anything but a regular file (75), no write
// permission (70, also for the superuser: the user made it read-only), a folder the user may
// not write ("cannot replace tolva: the folder . is not writable"), a file with more than one
// name (its hard links would keep the old content) or one that belongs to another user (the
// new file would be the user's own; the superuser keeps the owner), or a name so long that the
// files made beside it while it is replaced (its backup's temporary file, 12 bytes longer) would
// pass the folder's limit for a name (75). A missing file is 53.
// What the purge asks before its walk, so that a walk is not spent on a file it cannot write.
void requireReplaceable(const std::string& path);

// Writes `lines` (or a line list's result) to a new file named `asidePath`, or, when something
// already has that name, `asidePath` + ".1", ".2", ...: created exclusively, never through a
// link and never over an earlier file, with permission bits `mode`, complete and flushed before
// it appears under its name. Gives the name it took.
std::string writeSetAside(const std::string& asidePath, const std::vector<std::string>& lines, unsigned mode);

// As rewriteLines, for a line list: the lines not dropped, in order, each ended
// with CR LF. Unchanged lines that already end with CR LF go out straight from the loaded
// block.
void rewriteLineList(const std::string& path, const LineList& lines);

// What a merging rewrite found in the file.
struct MergedRewrite {
  enum class Aside { no, changed, busy, failed };
  std::size_t appendedLines = 0;  // lines another program appended meanwhile, kept at the end
  bool setAside = false;          // the result went aside, to `asidePath`
  Aside why = Aside::no;          // the file was changed otherwise, its lock stayed busy, or
                                  // its replacement failed (`failure` tells why)
  std::string asidePath;
  std::string failure;
};

// The rewrite of a line list that was loaded from `path` a while ago (a purge that waited for
// its user), without losing what another program did to the file meanwhile, nor the list's
// result. Under the file's lock, held from the look at the file to its replacement, the file
// is read again:
// - unchanged: rewritten as rewriteLineList does;
// - only lines appended at its end (another program's adds): rewritten with those lines kept
//   after the list's lines;
// - changed in any other way, or gone, or its lock still held by another program after the
//   wait, or its replacement failed: left exactly as it is, and the list's result is set aside
//   (writeSetAside, with `asidePath` as the first name tried and the file's mode), so both versions
//   survive. Only when the set-aside fails too is its failure raised.
MergedRewrite rewriteLineListMerging(const std::string& path, const LineList& lines,
                                     const std::string& asidePath);

}  // namespace pel
