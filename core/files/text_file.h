#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

// Sequential text files. Lines are written ending with CR LF; reading accepts CR LF and LF
// (a lone CR inside a line is data). NUL and bytes 128-255 are data and pass unchanged.
// Failures raise RuntimeError with the file name and the system's reason (53 for a missing
// file opened for reading).
namespace pel {

namespace concurrency {
class BackgroundTask;
}

class TextFileReader {
 public:
  explicit TextFileReader(std::string path);  // open for reading
  ~TextFileReader();
  TextFileReader(TextFileReader&&) noexcept;
  TextFileReader& operator=(TextFileReader&&) noexcept;

  bool atEnd();
  // The whole next line without its line end. Reading past the end is error 62.
  std::string readLine();
  // Skips leading blanks; a field that begins with a double quote runs to the next double
  // quote (or the line end), any other to the next comma or the line end, at most 255
  // characters. The next read starts after the comma (or the line end); what follows a
  // closing quote up to the next comma is dropped. A longer field is cut after 255
  // characters and the next read goes on from there. An empty line, or one of blanks only,
  // gives one empty field; leading blanks are never skipped across a line end, and trailing
  // blanks stay in the field. Reading past the end is error 62.
  std::string readField();
  // As readField, without a copy: the view lies in the reader's buffer and stays valid until
  // the next read or close. What a scan of a whole file uses.
  std::string_view readFieldView();
  // Once closed (also by closeAllFiles), every read is error 52.
  void close();
  const std::string& path() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The number of files open now, and closing them all: what a program calls after an
// abandoned operation left a file open.
int openFileCount();
void closeAllFiles();

// An exclusive advisory lock (flock) held for the object's life by everything that writes a
// reminder file, so that appends and rewrites by several running programs never interleave.
// The lock lies on a file of its own beside the reminder file (".tolva.lock" for "tolva",
// beside a link's target), which is never replaced, so a lock taken once a rewrite renamed a
// new file over the old one still keeps the next writer out. Only those who may write the
// reminder file may open the lock file, so a reader cannot hold the writers up. Where no lock
// file can be made (a folder the user may not write), the reminder file itself is locked, and
// only while it is still the file at its name. The wait is short: a lock still held after it is
// given up on, held() says so and busy() tells that another program holds it; a file system
// without locks gives an unheld lock that is not busy. A lock file that belongs to someone who
// may not write the reminder file (planted in a folder others may write) is no lock of the
// user's and is neither waited on nor trusted: the constructor raises error 75 naming its owner
// and what to do. The user's own, the superuser's, and those of the file's owner and of the
// members of its group (when the group may write it) count.
class FileLock {
 public:
  static constexpr std::chrono::milliseconds kDefaultWait{2000};

  explicit FileLock(const std::string& path, std::chrono::milliseconds wait = kDefaultWait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool held() const { return held_; }
  bool busy() const { return busy_; }

 private:
  void lockTheFileItself(const std::string& target, std::chrono::milliseconds wait);
  // Locks `fd`, open on the regular file `opened` describes, and holds it when that is still
  // the file at `name` (looked up by `lookUp`, stat or lstat); otherwise closes it. False when
  // another file took the name meanwhile, so that the caller tries again.
  bool settleOn(int fd, const struct stat& opened, const std::string& name,
                int (*lookUp)(const char*, struct stat*), std::chrono::milliseconds wait);

  int fd_ = -1;
  bool held_ = false;
  bool busy_ = false;
};

// The name of the lock file FileLock takes for `path`.
std::string lockFileFor(const std::string& path);

// Removes the temporary files of the writes in progress, with async-signal-safe calls only:
// what a handler of a signal that ends the program calls before it ends it. The writes
// themselves do the same for such signals while the program leaves them their default action.
void removeTemporaryFilesOnSignal() noexcept;

// Opens for appending (creating the file when missing), writes `line` and its line end in one
// write, and closes, under the file's lock. Anything but a regular file is refused (error 75
// naming what it is), and so is a file without write permission (error 70, also for the
// superuser, as rewriteLines does). On a failed write the file is cut back to its
// old length, so no partial line is left behind. A lock that another program still holds
// after the wait (a rewrite that takes unusually long) is error 75: the line would otherwise
// go into a file that is about to be replaced.
//
// Every write here reports a file size limit (ulimit -f) as error 61 instead of letting its
// signal end the program halfway.
void appendLine(const std::string& path, std::string_view line);
// As appendLine, for several lines in one write: all of them get in, or none.
void appendLines(const std::string& path, const std::vector<std::string>& lines);
// As appendLines, for the lines `choose` picks from the file's whole lines as they are under
// the lock (none for a missing file): two programs that each add what the file lacks add it
// once between them. Gives the lines appended.
std::vector<std::string> appendChosenLines(
    const std::string& path,
    const std::function<std::vector<std::string>(const std::vector<std::string>&)>& choose);
// Creates the file holding `line` alone; leaves an existing file untouched. Returns whether
// it created it.
bool createWithLine(const std::string& path, std::string_view line);
// Replaces the file's content with `lines` atomically: a temporary file beside it, flushed to
// disk, renamed over it, keeping its permissions (through a symbolic link to its target).
// On any failure the file stays exactly as it was. What requireReplaceable refuses is refused
// before anything is written. Holds the file's lock while it replaces the file.
void rewriteLines(const std::string& path, const std::vector<std::string>& lines);
// Whether the file can be replaced by a new one without losing anything of it; raises the
// reason when not, naming the real cause: anything but a regular file (75), no write
// permission (70, also for the superuser: the user made it read-only), a folder the user may
// not write ("cannot replace tolva: the folder . is not writable"), a file with more than one
// name (its hard links would keep the old content) or one that belongs to another user (the
// new file would be the user's own; the superuser keeps the owner). A missing file is 53.
// What the purge asks before its walk, so that a walk is not spent on a file it cannot write.
void requireReplaceable(const std::string& path);

// Copies the file to `backupPath`: its exact bytes and mode into a new temporary file beside
// the backup, flushed to disk and renamed over it, so whatever stands at that name (a link, a
// named pipe, an older backup) is replaced, never followed or opened. On any failure (disk
// full, a file size limit: 61) the earlier backup stays whole and the temporary file goes.
// A missing file is 53, anything but a regular file 75.
void backUpFile(const std::string& path, const std::string& backupPath);
// backUpFile in two steps, for a caller with other work meanwhile: the constructor copies the
// file into a new temporary file beside the backup (raising what backUpFile raises for the
// copy: a full disk, a size limit, a missing or odd file, with nothing left behind), then
// flushes it to disk and renames it over the backup in the background; finish() waits for that
// and raises its failure. Whatever is to rely on the backup (a rewrite of the file) calls
// finish() first.
class BackupInProgress {
 public:
  BackupInProgress(const std::string& path, const std::string& backupPath);
  ~BackupInProgress();
  BackupInProgress(const BackupInProgress&) = delete;
  BackupInProgress& operator=(const BackupInProgress&) = delete;

  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<concurrency::BackgroundTask> finishing_;
};
// As backUpFile, for bytes already read: what the purge uses, so that the backup holds exactly
// what its walk started from. `mode` is the file's permission bits.
void backUpContent(std::string_view content, unsigned mode, const std::string& backupPath);

// Writes `lines` (or a line list's result) to a new file named `asidePath`, or, when something
// already has that name, `asidePath` + ".1", ".2", ...: created exclusively, never through a
// link and never over an earlier file, with permission bits `mode`, complete and flushed before
// it appears under its name. Gives the name it took.
std::string writeSetAside(const std::string& asidePath, const std::vector<std::string>& lines, unsigned mode);

// Every whole line of the file.
std::vector<std::string> readAllLines(const std::string& path);

namespace detail {

// Memory for one large block, mapped straight from the system (in huge pages where it allows)
// and handed back as soon as the block goes: a large file is read into it with few page faults.
class LargeBlock {
 public:
  LargeBlock() = default;
  explicit LargeBlock(std::size_t bytes);
  ~LargeBlock();
  LargeBlock(LargeBlock&& other) noexcept;
  LargeBlock& operator=(LargeBlock&& other) noexcept;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace detail

// A whole file held as one block with the start of each line, split as readLine splits it:
// what the purge walks and rewrites. Holding a million lines costs the file's size and one
// offset each, not a string per line. A line can be replaced (an edit, a mark in front) or
// dropped; rewriteLines writes every other line back from the block.
class LineList {
 public:
  // Reads the whole file; a missing file is error 53.
  static LineList load(const std::string& path);

  std::size_t size() const { return lineCount_; }
  // Line `index` (from 0) without its line end, as it stands now; a dropped line gives the line
  // as it was read. The view stays valid until the line is next replaced.
  std::string_view operator[](std::size_t index) const {
    // Walks go forward and change few lines, so most lines lie beyond the last change.
    if (changes_.empty() || index > lastChange_) return loadedLine(index);
    return changedLine(index);
  }
  void replace(std::size_t index, std::string text);
  void drop(std::size_t index);
  bool dropped(std::size_t index) const;

  // The file's bytes as they were read, and its permission bits then.
  std::string_view loaded() const { return {content_.data(), contentSize_}; }
  unsigned loadedMode() const { return loadedMode_; }
  // Line `index` as it was read, without its line end, and whether that end was CR LF (the
  // last line may have no line end at all).
  std::string_view loadedLine(std::size_t index) const {
    const char* const begin = content_.data();
    const std::size_t lineStart = start(index);
    std::size_t stop = start(index + 1);
    // A line feed ends the line, and a carriage return just before it belongs to the line end;
    // a carriage return anywhere else is data.
    if (stop > lineStart && begin[stop - 1] == '\n') {
      --stop;
      if (stop > lineStart && begin[stop - 1] == '\r') --stop;
    }
    return {begin + lineStart, stop - lineStart};
  }
  bool endsWithCrLf(std::size_t index) const;
  // Whether every line as read ends with CR LF, so that the loaded bytes between two changed
  // lines are those lines exactly as a rewrite writes them.
  bool allEndWithCrLf() const { return allEndWithCrLf_; }
  // Replaced and dropped lines by index; a dropped line has no text.
  const std::map<std::size_t, std::optional<std::string>>& changes() const { return changes_; }

 private:
  LineList() = default;

  // Offsets take four bytes each while the file is below 4 GiB, eight beyond.
  std::size_t start(std::size_t index) const {
    if (wideStarts_) return reinterpret_cast<const std::uint64_t*>(starts_.data())[index];
    return reinterpret_cast<const std::uint32_t*>(starts_.data())[index];
  }
  std::string_view changedLine(std::size_t index) const;

  detail::LargeBlock content_;
  std::size_t contentSize_ = 0;
  unsigned loadedMode_ = 0600;
  detail::LargeBlock starts_;  // where each line starts, then the content's end
  bool wideStarts_ = false;
  bool allEndWithCrLf_ = true;
  std::size_t lineCount_ = 0;
  std::size_t lastChange_ = 0;  // the highest changed index, while there are changes
  std::map<std::size_t, std::optional<std::string>> changes_;
};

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
