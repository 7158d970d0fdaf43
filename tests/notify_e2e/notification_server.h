#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_run.h"

namespace pel::testing {

// A session bus of the test's own: dbus-daemon --session listening on a socket in `folder`.
class SessionBus {
 public:
  explicit SessionBus(const std::filesystem::path& folder);
  ~SessionBus();
  // "unix:path=...", for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }
  bool running() const { return running_; }

 private:
  std::string address_;
  std::unique_ptr<BackgroundProgram> daemon_;
  bool running_ = false;
};

// What a Notify call carried.
struct ReceivedNotification {
  std::string appName;
  std::string summary;
  std::string body;
  std::int32_t expires = 0;
};

// A notification service on `bus`: owns org.freedesktop.Notifications, keeps every Notify call
// and answers it with an id; a call whose summary holds REFUSE is answered with an error.
class NotificationServer {
 public:
  explicit NotificationServer(const SessionBus& bus);
  ~NotificationServer();
  // Whether it owns the name (waited for, up to a deadline).
  bool ready() const { return ready_; }
  std::vector<ReceivedNotification> received() const;

 private:
  void serve(const std::string& address);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ReceivedNotification> received_;
  bool started_ = false;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pel::testing
