#pragma once

#include <chrono>
#include <string>
#include <string_view>

struct stat;

namespace pel {

// An exclusive advisory lock (flock) held for the object's life by everything that writes a
// reminder file, so that appends and rewrites by several running programs never interleave.
// The lock lies on a file of its own beside the reminder file (".tolva.lock" for tolva,
// beside a link's target and named after it), which is never replaced, so a lock taken once a
// rewrite renamed a new file over the old one still keeps the next writer out. The lock file
// has the reminder file's group (and, when the superuser makes it, its owner), and only those
// who may write the reminder file may open it, so a reader cannot hold the writers up; whoever
// makes or next opens a lock file of their own puts its group and mode right. A writer that
// cannot open or take the lock (a folder it may not write, a lock file it may not open, a file
// system without locks) raises error 75 with the system's reason: it never writes alone. The
// wait is short: a lock still held after it is given up on, held() says so and busy() tells
// that another program holds it. A lock file that belongs to someone who may not write the
// reminder file (planted in a folder others may write) is no lock of the user's and is neither
// waited on nor trusted: the constructor raises error 75 naming its owner and what to do. The
// user's own, the superuser's, and those of the file's owner and of the members of its group
// (when the group may write it) count. A file of several names (hard links) has a lock file
// beside each; writers through any of its names also lock the file itself, so that they keep
// each other out as well.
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
  // Locks `fd`, open on the lock file `opened` describes, and holds it when that is still the
  // file at `name`; otherwise closes it. False when another file took the name meanwhile, so
  // that the caller tries again.
  bool settleOn(int fd, const struct stat& opened, const std::string& name, std::chrono::milliseconds wait,
                const std::string& lockPath, const std::string& path);

  void holdTheFileItself(const std::string& target, const std::string& path,
                         std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  int fileFd_ = -1;  // the reminder file itself, for a file of several names
  bool held_ = false;
  bool busy_ = false;
};

// The name of the lock file FileLock takes for `path`.
std::string lockFileFor(const std::string& path);
// A hidden file beside `path` (beside a link's target), as the lock file is: "." + its name +
// `suffix` (".tolva.notified" for tolva and ".notified").
std::string hiddenFileBeside(const std::string& path, std::string_view suffix);

}  // namespace pel
