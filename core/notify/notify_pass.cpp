#include "core/notify/notify_pass.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "core/errors/exit_status.h"
#include "core/errors/runtime_error.h"
#include "core/files/descriptors.h"
#include "core/files/file_lock.h"
#include "core/files/rewrites.h"
#include "core/files/text_file.h"
#include "core/notify/occurrences.h"
#include "core/text/text.h"

namespace pel::notify {
namespace {

// A record holds two or three days' notifications; one larger than this was not written by a
// pass and is not read.
constexpr off_t kLargestRecord = off_t{16} << 20;

// The record as the file holds it; nothing for a record that cannot be read at all.
std::optional<ToldRecord> readRecord(const std::string& path, std::string& failure) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return ToldRecord{};
    failure = text::shownSafely(path) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    failure = text::shownSafely(path) + " is not a regular file";
    return std::nullopt;
  }
  if (status.st_size > kLargestRecord) return ToldRecord{};  // damaged: start again
  try {
    return readRecordLines(readAllLines(path));
  } catch (const RuntimeError& error) {
    failure = text::shownSafely(error.what());
    return std::nullopt;
  }
}

// Why the record at `path` could not be written now, or "" when it could: an existing one as
// any rewrite asks (requireReplaceable), a new one by its folder.
std::string recordUnwritable(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) {
    try {
      requireReplaceable(path);
    } catch (const RuntimeError& error) {
      return text::shownSafely(error.what());
    }
    return {};
  }
  const std::string folder = files::directoryOf(path);
  if (::access(folder.c_str(), W_OK) != 0) {
    return text::shownSafely(path) + ": the folder " + text::shownSafely(folder) + " is not writable (" +
           std::strerror(errno) + ")";
  }
  return {};
}

}  // namespace

WallMinute wallMinuteNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const long long day = daysFromCivil({local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday});
  return wallMinute(day, local.tm_hour * 60 + local.tm_min);
}

std::string recordFileFor(const std::string& reminderFile) {
  return hiddenFileBeside(reminderFile, ".notified");
}

int runPass(const PassRequest& request, WallMinute now, const OpenTelling& open, std::ostream& err) {
  const std::string& name = request.program.name;
  const std::string path = request.program.fileName;
  const Telling telling = open();
  if (!telling.unavailable.empty()) {
    err << name << ": " << telling.unavailable << "; nothing was told\n";
    return exit_status::kFailed;
  }
  try {
    // Two passes at once, or a pass and an edit, take turns: what one tells, the other sees told.
    const FileLock lock(path, request.lockWait);
    if (lock.busy()) {
      err << name << ": another program holds " << text::shownSafely(path)
          << " for too long; nothing was told, the next pass tells what is due\n";
      return exit_status::kFailed;
    }
    const std::string recordPath = recordFileFor(path);
    std::string failure;
    const std::optional<ToldRecord> record = readRecord(recordPath, failure);
    if (!record) {
      err << name << ": cannot read the notification record " << failure << "; nothing was told\n";
      return exit_status::kFailed;
    }
    // What is told must be kept, or the next passes would tell it again: a record that could
    // not be written is found out before anything is told.
    if (const std::string why = recordUnwritable(recordPath); !why.empty()) {
      err << name << ": cannot keep the notification record " << why << "; nothing was told\n";
      return exit_status::kFailed;
    }
    const long long today = dayOf(now);
    const std::vector<agenda::Day> days{agendaDayOf(today), agendaDayOf(today + 1)};
    const std::vector<Occurrence> occurrences =
        occurrencesOn(path, days, request.rules, request.program.keepsDailyLines);
    const std::vector<Due> due = dueAt(occurrences, *record, now, request.settings);
    std::vector<OccurrenceKey> told;
    int status = exit_status::kSucceeded;
    for (const Due& one : due) {
      const std::string reason = telling.tell(notificationOf(one, now));
      if (reason.empty()) {
        told.push_back(one.occurrence->key);
      } else {
        err << name << ": could not tell \"" << text::shownSafely(one.occurrence->text) << "\": " << reason
            << "; it is tried again at the next pass\n";
        status = exit_status::kFailed;
      }
    }
    // A pass that told nothing leaves a trusted record of its day as it is: no write a minute.
    if (!told.empty() || !trusted(*record, now) || dayOf(record->latestPass) < today) {
      rewriteLinesHeld(recordPath, recordLines(recordAfter(*record, now, request.settings, told)), path);
    }
    return status;
  } catch (const RuntimeError& error) {
    err << name << ": " << text::shownSafely(error.what()) << '\n';
    return exit_status::kFailed;
  }
}

}  // namespace pel::notify
