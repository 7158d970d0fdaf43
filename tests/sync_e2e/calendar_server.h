#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace pel::testing {

// A Radicale CalDAV server on 127.0.0.1, on a free port, keeping its calendars in `folder`,
// without authentication (any user name and password are taken). The constructor returns once
// the server answers (or fails the test after a deadline); the destructor stops it and waits
// for its end.
class CalendarServer {
 public:
  explicit CalendarServer(const std::filesystem::path& folder);
  ~CalendarServer();
  CalendarServer(const CalendarServer&) = delete;
  CalendarServer& operator=(const CalendarServer&) = delete;

  bool running() const { return pid_ > 0; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // What the server logged, for a failure message.
  std::string log() const;

 private:
  bool start(const std::filesystem::path& folder);
  void stop();

  pid_t pid_ = -1;
  int port_ = 0;
  std::filesystem::path log_;
};

// Why the end-to-end sync cannot run here ("radicale not found ..."), or "".
std::string missingSyncTools();

}  // namespace pel::testing
