#pragma once

// The files module's own pieces for writing a reminder file anew through the whole-file writer
// (whole_file.h): the writer that gathers what goes into it, the rewrite that replaces it and
// the set-aside that goes beside it. Internal to the files module: appends.cpp, rewrites.cpp
// and backups.cpp write through these.

#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/runtime_error.h"
#include "core/files/detail.h"
#include "core/files/file_attributes.h"
#include "core/files/text_file.h"
#include "core/files/whole_file.h"

namespace pel::detail {

inline constexpr std::string_view kLineEnd = "\r\n";
// What the merging rewrite reads of the file at a time to compare it with what was loaded:
// small enough to stay in the processor's cache between the read and the compare.
inline constexpr std::size_t kCompareChunk = std::size_t{64} << 10;
// How many other names a set-aside tries when its first name is taken.
inline constexpr int kMaxSetAsideNames = 1000;

using files::writeAll;

[[noreturn]] inline void throwBusy(const std::string& path) {
  throw RuntimeError(error_number::kPathFileAccessError,
                     path + " is being rewritten by another program; try again in a moment", EWOULDBLOCK);
}

inline void closeChecked(int fd, const std::string& path) {
  // After a failed close the descriptor is gone on Linux, so it is never closed twice.
  if (::close(fd) != 0 && errno != EINTR) throwSystemError(errno, path);
}

// How much longer than the reminder file's name the longest name made beside it is: the
// temporary file of its backup or of a set-aside (".tolva.bak.XXXXXX", ".tolva.new.XXXXXX").
inline constexpr std::size_t kLongestCompanionExtra =
    std::string_view(".").size() + std::string_view(".bak").size() + std::string_view(".XXXXXX").size();

using files::AtName;
using files::Flush;
using files::WholeFileWriter;

// Gathers what a rewrite writes into few system calls: each piece is written from where it
// lies (the loaded block, a changed line's text, the line end), many in one writev, so nothing
// is copied on the way. The pieces must stay in place until they are flushed. Each writev
// carries at most a megabyte: the kernel takes a file's pages in far faster in such steps than
// in one call of many megabytes.
class GatherWriter {
 public:
  GatherWriter(int fd, const std::string& path) : fd_(fd), path_(path) { pieces_.reserve(kMaxPieces); }

  // For a writer that copies straight into the file: anything gathered must be flushed first.
  int fd() const { return fd_; }

  void add(std::string_view piece) {
    while (!piece.empty()) {
      const std::size_t part = std::min(piece.size(), kWriteSize - gathered_);
      // writev only reads the pieces; its iovec just has no const.
      pieces_.push_back({const_cast<char*>(piece.data()), part});
      gathered_ += part;
      piece.remove_prefix(part);
      if (gathered_ == kWriteSize || pieces_.size() == kMaxPieces) flush();
    }
  }
  void addLine(std::string_view line) {
    add(line);
    add(kLineEnd);
  }
  // Writes everything gathered or raises the system's reason; a short write is followed by
  // another, which then reports why the first one stopped.
  void flush() {
    std::size_t first = 0;
    while (first < pieces_.size()) {
      const ssize_t count = ::writev(fd_, pieces_.data() + first, static_cast<int>(pieces_.size() - first));
      if (count < 0) {
        if (errno == EINTR) continue;
        throwSystemError(errno, path_);
      }
      if (count == 0) throwSystemError(ENOSPC, path_);
      auto written = static_cast<std::size_t>(count);
      while (first < pieces_.size() && written >= pieces_[first].iov_len) {
        written -= pieces_[first].iov_len;
        ++first;
      }
      if (written > 0) {
        pieces_[first].iov_base = static_cast<char*>(pieces_[first].iov_base) + written;
        pieces_[first].iov_len -= written;
      }
    }
    pieces_.clear();
    gathered_ = 0;
  }

 private:
  static constexpr std::size_t kMaxPieces = IOV_MAX;
  static constexpr std::size_t kWriteSize = std::size_t{1} << 20;

  int fd_;
  const std::string& path_;
  std::vector<iovec> pieces_;
  std::size_t gathered_ = 0;
};

inline void writeLines(GatherWriter& out, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) out.addLine(line);
}

// Unchanged lines that already end with CR LF are written exactly as they were read, so a run
// of them goes out as one piece of the loaded block.
inline void writeLines(GatherWriter& out, const LineList& lines) {
  const std::string_view loaded = lines.loaded();
  const auto& changes = lines.changes();
  if (lines.allEndWithCrLf()) {
    // The usual file: only the changed lines need a look, and the loaded bytes between them
    // go out as they are.
    std::size_t written = 0;
    for (const auto& [index, text] : changes) {
      if (index >= lines.size()) break;  // no such line to change
      const std::string_view line = lines.loadedLine(index);
      const auto lineStart = static_cast<std::size_t>(line.data() - loaded.data());
      out.add(loaded.substr(written, lineStart - written));
      if (text) out.addLine(*text);
      written = lineStart + line.size() + kLineEnd.size();
    }
    out.add(loaded.substr(written));
    return;
  }
  auto nextChange = changes.begin();
  std::size_t runStart = 0;  // the loaded bytes not yet written, up to the current line
  std::size_t runStop = 0;
  const auto flushRun = [&] {
    if (runStop > runStart) out.add(loaded.substr(runStart, runStop - runStart));
  };
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string_view line = lines.loadedLine(index);
    const auto lineStart = static_cast<std::size_t>(line.data() - loaded.data());
    const bool changed = nextChange != changes.end() && nextChange->first == index;
    if (!changed && lines.endsWithCrLf(index)) {
      if (runStop != lineStart) {
        flushRun();
        runStart = lineStart;
      }
      runStop = lineStart + line.size() + kLineEnd.size();
      continue;
    }
    flushRun();
    runStart = runStop = 0;
    if (!changed) {
      out.addLine(line);  // a line feed alone, or no line end at all
    } else {
      if (nextChange->second) out.addLine(*nextChange->second);
      ++nextChange;
    }
  }
  flushRun();
}

enum class LockTaken { here, byCaller };

// Writes what `write` writes into a new temporary file beside `beside` (the name itself, as
// given), flushed to disk, with the owner, group, permission bits and extended attributes (ACL)
// `attributes` give it; `finish` then gives it its name.
template <typename Write, typename Finish>
void writeTemporary(const std::string& beside, const std::string& nameForErrors,
                    const FileAttributes& attributes, const Write& write, const Finish& finish) {
  WholeFileWriter temporary(beside, attributes, Flush::now, AtName::nameItself, nameForErrors);
  GatherWriter out(temporary.fd(), nameForErrors);
  write(out);
  out.flush();
  temporary.complete();
  finish(temporary);
}

// Replaces the file's content with what `write` writes, atomically: a temporary file beside
// it, flushed to disk, renamed over it, keeping its owner, group, mode and ACL. A new file
// takes `ifNew` (by default what the system gives one).
template <typename Write>
void replaceContent(const std::string& path, const Write& write, LockTaken lockTaken = LockTaken::here,
                    const std::optional<FileAttributes>& ifNew = std::nullopt) {
  const std::string target = resolveLinks(path);
  struct stat original {};
  bool exists = true;
  if (::stat(target.c_str(), &original) != 0) {
    if (errno != ENOENT) throwSystemError(errno, path);
    exists = false;
  }
  if (exists) requireReplaceable(path);
  // The new file is the old one's in all but its bytes: owner, group, mode and ACL.
  const FileAttributes attributes = exists  ? attributesOfFile(target)
                                    : ifNew ? *ifNew
                                            : newFileAttributes(creationMode());

  std::optional<FileLock> lock;
  if (lockTaken == LockTaken::here) {
    lock.emplace(target);
    if (lock->busy()) throwBusy(path);
  }
  writeTemporary(target, path, attributes, write, [](WholeFileWriter& temporary) { temporary.replace(); });
}

// The first of `asidePath`, `asidePath`.1, .2, ... that nothing has taken, filled with what
// `write` writes, with `attributes`.
template <typename Write>
std::string setAsideWith(const std::string& asidePath, const FileAttributes& attributes, const Write& write) {
  std::string taken;
  writeTemporary(asidePath, asidePath, attributes, write, [&](WholeFileWriter& temporary) {
    for (int number = 0; number <= kMaxSetAsideNames; ++number) {
      const std::string name = number == 0 ? asidePath : asidePath + "." + std::to_string(number);
      if (temporary.createAs(name)) {
        taken = name;
        return;
      }
    }
    throwSystemError(EEXIST, asidePath);
  });
  return taken;
}

}  // namespace pel::detail
