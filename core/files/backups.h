#pragma once

#include <future>
#include <memory>
#include <string>
#include <string_view>

namespace pel {

namespace concurrency {
class BackgroundTask;
}

// The backups of a file are generations: `backupPath` ("tolva.bak") is always the newest, and
// each new backup first moves the earlier ones one number up ("tolva.bak" to "tolva.bak.1",
// "tolva.bak.1" to "tolva.bak.2", ...), so that no rewrite ever replaces the only copy of what
// an earlier rewrite removed. The newest kBackupsAlwaysKept are kept whatever their age; older
// ones as long as they are less than kBackupDaysKept days older than the new one, up to
// kMostBackups in all. The move is made under the file's writers' lock when it can be had
// within its wait, by renaming names, never over a name taken (a link at a name is moved or
// removed, never followed); each generation keeps the bytes and the attributes the file had
// when it was made. Anything but a regular file at `backupPath` is
// replaced rather than kept as a generation.
inline constexpr int kBackupsAlwaysKept = 10;
inline constexpr int kBackupDaysKept = 14;
inline constexpr int kMostBackups = 50;
// "tolva.bak" for 0, "tolva.bak.1" for 1, ...
std::string backupGenerationName(const std::string& backupPath, int generation);

// Copies the file to `backupPath`: its exact bytes and mode into a new temporary file beside
// the backup, flushed to disk and renamed over it once the earlier generations moved up, so
// whatever else stands at that name (a link, a named pipe) is replaced, never followed or
// opened. On any failure (disk full, a file size limit: 61) the earlier backups stay whole and
// the temporary file goes.
// A missing file is 53, anything but a regular file 75. The caller must not hold the file's
// lock: the move of the generations takes it.
void backUpFile(const std::string& path, const std::string& backupPath);
// As backUpFile, for a caller that holds the file's writers' lock itself (an edit that keeps
// every writer out while it lasts).
void backUpFileUnderLock(const std::string& path, const std::string& backupPath);
// backUpFile in the background, for a caller with other work meanwhile: the constructor opens
// the file (a missing or odd one raises 53 or 75 at once) and starts one background task that
// copies it into a new temporary file beside the backup and then gives that the file's owner,
// group, mode and ACL and flushes it to disk.
// copied() waits for the copy alone and raises what backUpFile raises for it (a full disk, a
// size limit), with nothing left behind; a caller that keeps writers out while the copy is made
// waits for it before letting them in. finish() waits for the flush too, moves the earlier
// generations up and renames the new one into place (under the writers' lock, which the caller
// must not hold then), and raises any failure of these. Whatever is to rely on the backup (a
// rewrite of the file) calls finish() first; a backup never finished is removed again.
class BackupInProgress {
 public:
  BackupInProgress(const std::string& path, const std::string& backupPath);
  ~BackupInProgress();
  BackupInProgress(const BackupInProgress&) = delete;
  BackupInProgress& operator=(const BackupInProgress&) = delete;

  void copied();
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::future<void> copyMade_;
  std::unique_ptr<concurrency::BackgroundTask> finishing_;
};

}  // namespace pel
