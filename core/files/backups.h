#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pel {

namespace concurrency {
class BackgroundTask;
}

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

}  // namespace pel
